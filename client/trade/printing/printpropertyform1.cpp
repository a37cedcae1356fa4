/*
 * Dialog that edits the print properties. FormShow lists the printers and loads the registry
 * values into the controls, properties() reads the controls back, and OK writes them. The width
 * spin box is enabled only for the custom kind, and it shows a width hint while it has focus.
 */
#include "client/trade/printing/printpropertyform1.h"

#include "common/core/errorlog.h"
#include "ui_printpropertyform1.h"

#include <QPrinterInfo>
#include <exception>

namespace korvalis {

using namespace Qt::StringLiterals;

TPrintPropertyForm1::TPrintPropertyForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::PrintPropertyForm1>())
{
    ui->setupUi(this);
    for (QRadioButton *b : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3})
        connect(b, &QRadioButton::toggled, this, [this] { paperKindChanged(); });
    connect(ui->SpinEdit3, &QSpinBox::valueChanged, this, [this] { showWidthHint(); });
    // The filter watches focus entering and leaving the width box, to show and hide its hint.
    ui->SpinEdit3->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TPrintPropertyForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TPrintPropertyForm1::BitBtn2Click);
}

TPrintPropertyForm1::~TPrintPropertyForm1() = default;

int TPrintPropertyForm1::PaperKind() const
{
    if (ui->RadioButton1->isChecked())
        return PrintProperties::A4Roll;
    if (ui->RadioButton2->isChecked())
        return PrintProperties::A5;
    return PrintProperties::Custom;
}

void TPrintPropertyForm1::paperKindChanged()
{
    const bool custom = ui->RadioButton3->isChecked();
    ui->SpinEdit3->setEnabled(custom);
    ui->Label2->setEnabled(custom);
}

void TPrintPropertyForm1::showWidthHint()
{
    // Value changes made while the box lacks focus, such as FormShow loading the stored width,
    // show no hint.
    if (!ui->SpinEdit3->hasFocus())
        return;
    ui->HintLabel->setText(u"عرض كاغذ:"_s + QString::number(ui->SpinEdit3->value()) + u"ميليمتر"_s);
    ui->HintLabel->setVisible(true);
}

bool TPrintPropertyForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->SpinEdit3) {
        if (event->type() == QEvent::FocusIn) {
            // Queued so that the focus check in showWidthHint runs after the focus change has been
            // handled; the event itself is passed on, never consumed.
            QMetaObject::invokeMethod(
                this, [this] { showWidthHint(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::FocusOut) {
            ui->HintLabel->setVisible(false);
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void TPrintPropertyForm1::FormShow()
{
    try {
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(QPrinterInfo::availablePrinterNames());
        ui->ComboBox1->setCurrentIndex(-1);
        paperKindChanged();
        // Starting from the controls' values means that any value the registry cannot give keeps
        // what the control already shows.
        PrintProperties p = properties();
        if (readPrintProperties(p)) {
            // A stored index at or beyond the number of printers now found, for example 5 with 3
            // printers, falls back to -1, the default printer.
            ui->ComboBox1->setCurrentIndex(p.Index < ui->ComboBox1->count() ? p.Index : -1);
            QRadioButton *kinds[] = {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3};
            // A stored kind outside 0..2 leaves the radio buttons as they are.
            if (p.PaperKind >= 0 && p.PaperKind <= 2)
                kinds[p.PaperKind]->setChecked(true);
            ui->SpinEdit1->setValue(p.Top);
            ui->SpinEdit2->setValue(p.Copy);
            ui->SpinEdit3->setValue(p.PaperSize);
        }
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    ui->BitBtn1->setFocus();
}

PrintProperties TPrintPropertyForm1::properties() const
{
    PrintProperties p;
    p.Index = ui->ComboBox1->currentIndex();
    p.PaperKind = PaperKind();
    p.PaperSize = ui->SpinEdit3->value();
    p.Top = ui->SpinEdit1->value();
    p.Copy = ui->SpinEdit2->value();
    return p;
}

void TPrintPropertyForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TPrintPropertyForm1::BitBtn1Click()
{
    if (!writePrintProperties(properties()))
        AddException(u"The print properties cannot be stored under "_s + kPrintPropertyKey);
    accept();
}

void TPrintPropertyForm1::BitBtn2Click()
{
    reject();
}

} // namespace korvalis
