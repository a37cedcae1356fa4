/*
 * Dialog for the invoice print settings that the server keeps. FormShow loads the options and the
 * footer message into the controls, and options() reads them back. Each edit or toggle redraws a
 * sample image from the current options. OK stores the options first and then the footer.
 */
#include "client/trade/printing/setfactorform1.h"

#include "client/shell/dm1.h"
#include "client/trade/printing/invoicedata.h"
#include "common/core/errorlog.h"
#include "ui_setfactorform1.h"

#include <QPixmap>
#include <QScopeGuard>
#include <exception>

namespace korvalis {

using namespace Qt::StringLiterals;

TSetFactorForm1::TSetFactorForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::SetFactorForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        connect(e, &QLineEdit::textChanged, this, [this] { updateSample(); });
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(ui->CheckBox1), static_cast<QAbstractButton *>(ui->CheckBox2),
          static_cast<QAbstractButton *>(ui->CheckBox3), static_cast<QAbstractButton *>(ui->CheckBox4),
          static_cast<QAbstractButton *>(ui->CheckBox5), static_cast<QAbstractButton *>(ui->CheckBox6),
          static_cast<QAbstractButton *>(ui->CheckBox7), static_cast<QAbstractButton *>(ui->CheckBox8),
          static_cast<QAbstractButton *>(ui->RadioButton1)})
        connect(b, &QAbstractButton::toggled, this, [this] { updateSample(); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TSetFactorForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TSetFactorForm1::BitBtn3Click);
    // Drawn once here, so the sample shows the default options before the dialog is first shown.
    updateSample();
}

TSetFactorForm1::~TSetFactorForm1() = default;

InvoiceOptions TSetFactorForm1::options() const
{
    InvoiceOptions o;
    o.FirstRow = ui->Edit1->text();
    o.SecondRow = ui->Edit2->text();
    o.Eghtesadi = ui->Edit3->text();
    o.Hazineh = ui->Edit4->text();
    o.UnitPrice = ui->CheckBox1->isChecked();
    o.TotalPrice = ui->CheckBox2->isChecked();
    o.Takhfif = ui->CheckBox3->isChecked();
    o.Pardakhti = ui->CheckBox4->isChecked();
    o.Check = ui->CheckBox5->isChecked();
    o.Mandeh = ui->CheckBox6->isChecked();
    o.MandehTo = ui->CheckBox7->isChecked();
    o.Other = ui->CheckBox8->isChecked();
    o.Full = ui->RadioButton1->isChecked();
    return o;
}

void TSetFactorForm1::updateSample()
{
    ui->Sample->setPixmap(QPixmap::fromImage(invoiceSampleImage(options())));
}

void TSetFactorForm1::FormShow()
{
    try {
        // A failure here or in the footer call below jumps straight to the log, skipping every
        // control not yet set.
        const InvoiceOptions o = fetchInvoiceOptions();
        ui->Edit1->setText(o.FirstRow);
        ui->Edit2->setText(o.SecondRow);
        ui->Edit3->setText(o.Eghtesadi);
        ui->CheckBox1->setChecked(o.UnitPrice);
        ui->CheckBox2->setChecked(o.TotalPrice);
        ui->CheckBox3->setChecked(o.Takhfif);
        ui->CheckBox4->setChecked(o.Pardakhti);
        ui->CheckBox5->setChecked(o.Check);
        ui->CheckBox6->setChecked(o.Mandeh);
        ui->CheckBox7->setChecked(o.MandehTo);
        ui->CheckBox8->setChecked(o.Other);
        (o.Full ? ui->RadioButton1 : ui->RadioButton2)->setChecked(true);
        ui->Edit4->setText(o.Hazineh);
        // The footer message is read by its own server call, separate from the options.
        ui->Edit5->setText(DM1->call(u"GetFactMessage", {}).toString());
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    // Each setter above has already redrawn through the signals; this call covers a load that
    // changed nothing or failed.
    updateSample();
}

void TSetFactorForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TSetFactorForm1::BitBtn2Click()
{
    // The guard accepts the dialog even when a store below throws, while the exception still
    // propagates.
    const auto close = qScopeGuard([this] { accept(); });
    // The options are stored first, so if storing them fails, the footer message is not saved.
    storeInvoiceOptions(options());
    DM1->call(u"SaveFactMessage", {{u"Msg", ui->Edit5->text()}});
}

void TSetFactorForm1::BitBtn3Click()
{
    reject();
}

} // namespace korvalis
