/*
 * Form for entering a service. It shares the barcode suggestion and DM1->NewItem with the goods
 * form but stores fixed quantities. The revenue account in m_moien starts at 1601 and changes only
 * through SpeedButton1Click, which clicking either account label also triggers. prepare runs on
 * every show and after each successful save.
 */
#include "client/trade/items/newkhadamatform1.h"

#include "client/parts/edits/numberedits.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/trade/items/newitemform1.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "ui_newkhadamatform1.h"

namespace korvalis {

TNewKhadamatForm1::TNewKhadamatForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::newkhadamatform1>())
{
    ui->setupUi(this);
    // A price is never negative.
    ui->Edit3->limit(0, false);
    ui->ComboBox2->addItems({QStringLiteral("بسته"), QStringLiteral("عدد"), QStringLiteral("دستگاه"),
                             QStringLiteral("كارتن"), QStringLiteral("تخته")});
    ui->ComboBox2->setCurrentText(QStringLiteral("عدد"));
    ui->Edit9->setLayoutDirection(Qt::LeftToRight);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TNewKhadamatForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TNewKhadamatForm1::SpeedButton1Click);
    // Mouse releases on these labels are caught in eventFilter and open the account picker.
    ui->Label7->installEventFilter(this);
    ui->Label_Label7->installEventFilter(this);
    setEnterMovesFocus(true);
}

TNewKhadamatForm1::~TNewKhadamatForm1() = default;

ServiceEntry TNewKhadamatForm1::entry() const
{
    // Brace order must follow ServiceEntry's fields: name, description, unit, price, code.
    return {ui->Edit1->text(), ui->Edit8->text(), ui->ComboBox2->currentText(), ui->Edit3->value(),
            typedCode(ui->Edit9->text())};
}

void TNewKhadamatForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    prepare();
}

void TNewKhadamatForm1::prepare()
{
    // The name in Edit1 is kept; description and price are cleared and a fresh barcode is
    // suggested.
    ui->Edit9->setText(Tnewitemform1::nextSuggestedBarcode());
    ui->Edit8->clear();
    ui->Edit3->clear();
    ui->Edit1->setFocus();
}

// Another revenue account, of the one group kind services take.
void TNewKhadamatForm1::SpeedButton1Click()
{
    // The current account is offered as the start, with the same group kind as both bounds; the
    // label then shows the chosen account's name.
    m_moien = DM1->SelectMoien(m_moien, kRevenueGroupKind, kRevenueGroupKind);
    QString name;
    DM1->GetMoienName(m_moien, name);
    ui->Label7->setText(name);
    ui->BitBtn1->setFocus();
}

bool TNewKhadamatForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The click is consumed, so the label does nothing else.
    if ((watched == ui->Label7 || watched == ui->Label_Label7) &&
        event->type() == QEvent::MouseButtonRelease) {
        SpeedButton1Click();
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}

void TNewKhadamatForm1::BitBtn1Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    const ServiceEntry e = entry();
    const ItemCheck failed = firstFailingNewServiceCheck(
        e, [&] { return DM1->ItemNameExist({.Name1 = e.ItemName, .Model = e.Descr}); },
        [&] {
            // An empty code skips the server query and is never reported as taken.
            return !e.Code.isEmpty() && DM1->call(u"BarCodeExist", {{u"BarCode", e.Code}}).toBool();
        });
    if (failed) {
        AnyCreateError(*failed.message, failed.text);
        // Indexed by ItemField as in Tnewitemform1::focus; fields this form lacks are null and
        // leave the focus where it is.
        QWidget *const fields[] = {nullptr, ui->Edit1, ui->Edit8, ui->ComboBox2, nullptr,  nullptr,
                                   nullptr, ui->Edit3, nullptr,   nullptr,       ui->Edit9};
        if (QWidget *w = fields[int(failed.field)])
            w->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveNamedQuestion, e.ItemName))
        return;
    if (saveGuarded([&] {
            // One unit fills both unit slots with ratio 1, one price fills both prices, and min,
            // max and wholesale minimum are fixed; the item has kind 0, the chosen account and no
            // group.
            DM1->NewItem({.ItemName = e.ItemName,
                          .Model = e.Descr,
                          .Unit1 = e.Unit,
                          .Unit2 = e.Unit,
                          .Div1 = 1,
                          .Min = -1,
                          .Max = 1000000,
                          .SelPrice = e.Price,
                          .CollSelPrice = e.Price,
                          .MinColl = 1000000,
                          .BarCode = e.Code,
                          .Kind = 0,
                          .MoienNo = m_moien,
                          .TafziliNo = 0,
                          .NumForBarCode = 1});
        }))
        prepare();
}

} // namespace korvalis
