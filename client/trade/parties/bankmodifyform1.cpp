/*
 * Edits the bank accounts in DM1->Bank. A grid lists them, and the edits below follow the current
 * row through loadEdits. "ثبت" checks the entry, asks for confirmation, then sends every field,
 * the twelve cheque-layout figures and the row as read to UpdateBank. A context menu hides, shows
 * or deletes the current account; PopupMenu1Popup enables its items from the visibility mark, the
 * ledger balance and BankInUse just before the menu opens. Each successful write ends in reload,
 * which rereads the list. The bank list and DM1->Moien are opened on show and closed on close and
 * on destruction.
 */
#include "client/trade/parties/bankmodifyform1.h"

#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/trade/tradedata.h"
#include "client/trade/tradegrid.h"
#include "common/core/errorlog.h"
#include "common/ui/figureinput.h"
#include "platform/core/asread.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_bankmodifyform1.h"

#include <QAction>
#include <QMenu>
#include <stdexcept>

namespace korvalis {

namespace {

// The layout fields in the order UpdateBank takes them.
const char *const kLayoutFields[] = {"Length",    "Width",       "Date1Top",  "Date1Right",
                                     "Date2Top",  "Date2Right",  "Price1Top", "Price1Right",
                                     "Price2Top", "Price2Right", "CName1Top", "CName1Right"};

} // namespace

TBankModifyForm1::TBankModifyForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::BankModifyForm1>()), m_banks(DM1->Bank)
{
    ui->setupUi(this);
    new TradeGrid(ui->DBGrid1, m_banks,
                  {{"BankNo", u"كد حساب"},
                   {"BankName", u"نام بانك", 120},
                   {"ShobehName", u"نام شعبه", 120},
                   {"AccNum", u"شماره حساب", 120},
                   {"BankAddress", u"آدرس", 160},
                   {"ShobehNo", u"كد شعبه"}},
                  "Bvisible");
    // Each move in the list refills the edits, so unsaved typing is lost when the operator moves
    // to another row.
    connect(m_banks, &ClientDataSet::currentRowChanged, this, [this] { loadEdits(); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_hide = m_menu->addAction(QStringLiteral("حذف ظاهري"), this, &TBankModifyForm1::N1Click);
    m_show = m_menu->addAction(QStringLiteral("انصراف از حذف ظاهري"), this, &TBankModifyForm1::N3Click);
    m_delete = m_menu->addAction(QStringLiteral("حذف"), this, &TBankModifyForm1::N4Click);
    m_hide->setObjectName(QStringLiteral("N1"));
    m_show->setObjectName(QStringLiteral("N3"));
    m_delete->setObjectName(QStringLiteral("N4"));
    ui->DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The items are enabled for the current row just before the menu opens, so they reflect
        // the balance and use at that moment.
        PopupMenu1Popup();
        m_menu->exec(ui->DBGrid1->viewport()->mapToGlobal(at));
    });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TBankModifyForm1::BitBtn2Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TBankModifyForm1::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QDialog::accept);
    // The branch code and the cheque's layout are whole numbers, refused as
    // typed when they are not.
    takeFigure(ui->DBEdit5, figures::whole);
    for (QLineEdit *e : layoutEdits()) {
        // Nine characters cap the value: at most 999999999, which still fits a 32-bit int
        // (2147483647), and "-99999999" is the lowest.
        e->setMaxLength(9);
        takeFigure(e, figures::signedWhole);
    }
    setEnterMovesFocus(true);
}

TBankModifyForm1::~TBankModifyForm1()
{
    // The two datasets come from DM1, so they are closed only while DM1 still exists.
    if (DM1) {
        m_banks->Close();
        DM1->Moien->Close();
    }
}

QList<QLineEdit *> TBankModifyForm1::layoutEdits() const
{
    return {ui->DBEdit10, ui->DBEdit11, ui->DBEdit9,  ui->DBEdit8,  ui->DBEdit7,  ui->DBEdit6,
            ui->DBEdit17, ui->DBEdit16, ui->DBEdit13, ui->DBEdit12, ui->DBEdit15, ui->DBEdit14};
}

BankEntry TBankModifyForm1::entry() const
{
    return {ui->DBEdit1->text(), ui->DBEdit2->text(), ui->DBEdit5->text(), ui->DBEdit3->text(),
            ui->DBEdit4->text()};
}

void TBankModifyForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Each list is opened only when it is not already active; closeEvent closes both.
    if (!m_banks->Active())
        m_banks->Open();
    if (!DM1->Moien->Active())
        DM1->Moien->Open();
    loadEdits();
    ui->DBGrid1->setFocus();
}

void TBankModifyForm1::closeEvent(QCloseEvent *event)
{
    m_banks->Close();
    DM1->Moien->Close();
    TBaseForm::closeEvent(event);
}

int TBankModifyForm1::currentBank() const
{
    // 0 means there is no account, either because the list is closed or because it is empty. Every
    // caller treats 0 as nothing to act on.
    return m_banks->Active() && !m_banks->IsEmpty()
               ? m_banks->FieldByName(QStringLiteral("BankNo")).AsInteger()
               : 0;
}

qint64 TBankModifyForm1::balance() const
{
    // The balance of the account's ledger account, taken from the row's Moien field.
    return DM1->GetMandeh(m_banks->FieldByName(QStringLiteral("Moien")).AsInteger(), 0);
}

QString TBankModifyForm1::asRead() const
{
    QStringList read;
    // Texts come first, then numbers written as plain integers; the order is fixed by
    // kBankAsReadTexts and kBankAsReadNumbers.
    for (const char *name : kBankAsReadTexts)
        read << m_banks->FieldByName(QLatin1String(name)).AsString();
    for (const char *name : kBankAsReadNumbers)
        read << QString::number(m_banks->FieldByName(QLatin1String(name)).AsInt64());
    return joinAsRead(read);
}

void TBankModifyForm1::loadEdits()
{
    // With no account every edit is emptied, including the twelve layout edits.
    const bool any = currentBank() != 0;
    const auto text = [&](const char *field) {
        return any ? m_banks->FieldByName(QLatin1String(field)).AsString() : QString();
    };
    ui->DBEdit1->setText(text("BankName"));
    ui->DBEdit2->setText(text("ShobehName"));
    ui->DBEdit5->setText(text("ShobehNo"));
    ui->DBEdit3->setText(text("AccNum"));
    ui->DBEdit4->setText(text("BankAddress"));
    const QList<QLineEdit *> edits = layoutEdits();
    // Index i pairs layoutEdits with kLayoutFields, so both must keep the same twelve entries in
    // the same order.
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(
            any ? QString::number(m_banks->FieldByName(QLatin1String(kLayoutFields[i])).AsInteger())
                : QString());
}

void TBankModifyForm1::reload(int bankNo)
{
    // Closing and reopening rereads the list. Locate then returns to the account; with bankNo 0
    // the list stays where Open leaves it.
    m_banks->Close();
    m_banks->Open();
    if (bankNo != 0)
        m_banks->Locate(QStringLiteral("BankNo"), bankNo);
    loadEdits();
}

void TBankModifyForm1::BitBtn2Click()
{
    const int bankNo = currentBank();
    if (bankNo == 0 || !figuresRead())
        return;
    const BankEntry e = entry();
    if (const BankCheck failed = firstFailingBankSaveCheck(e)) {
        ClientCreateError(*failed.message);
        // Indexed by failed.field. Slot 0 has no widget, so a failure without a field only shows
        // its message; the order must follow the field enumeration.
        QWidget *fields[] = {nullptr, ui->DBEdit1, ui->DBEdit2, ui->DBEdit5, ui->DBEdit3, ui->DBEdit4};
        if (QWidget *w = fields[int(failed.field)])
            w->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveChangesQuestion))
        return;
    QList<QString> typed;
    // The layout texts are converted inside the guarded call. A value that is not a whole number
    // throws there, so UpdateBank is never called with it.
    for (const QLineEdit *edit : layoutEdits())
        typed.append(edit->text());
    // The ledger account and the row as read are both captured before the save, from the list as
    // it stands.
    const int moien = m_banks->FieldByName(QStringLiteral("Moien")).AsInteger();
    const QString read = asRead();
    const bool saved = saveGuarded([&] {
        const std::optional<QList<int>> layout = bankLayout(typed);
        if (!layout)
            throw std::runtime_error("The cheque layout holds a value that is no whole number");
        const QList<int> &at = *layout;
        // The parameter names differ from the column names (SHobehName, length1, C2R for
        // CName1Right). The at indices follow the kLayoutFields order.
        DM1->call(u"UpdateBank",
                  {{u"BankNo", bankNo},       {u"BankName", e.BankName}, {u"SHobehName", e.ShobehName},
                   {u"ShobehNo", e.ShobehNo}, {u"AccNum", e.AccNum},     {u"Addr", e.Addr},
                   {u"length1", at.value(0)}, {u"Width", at.value(1)},   {u"D1T", at.value(2)},
                   {u"D1R", at.value(3)},     {u"D2T", at.value(4)},     {u"D2R", at.value(5)},
                   {u"P1T", at.value(6)},     {u"P1R", at.value(7)},     {u"P2T", at.value(8)},
                   {u"P2R", at.value(9)},     {u"C1T", at.value(10)},    {u"C2R", at.value(11)},
                   {u"MoienNo", moien},       {u"AsRead", read}});
    });
    // The list is reread only after a successful save; after a failure the edits keep what the
    // operator typed.
    if (saved)
        reload(bankNo);
}

void TBankModifyForm1::BitBtn4Click()
{
    // Rereads the list and returns to the same account, so the edits show its stored values again.
    if (ClientCreateError(ClientMessage::DropChangesQuestion))
        reload(currentBank());
}

void TBankModifyForm1::PopupMenu1Popup()
{
    const int bankNo = currentBank();
    // With no account, all three items are disabled.
    if (bankNo == 0) {
        for (QAction *a : {m_hide, m_show, m_delete})
            a->setEnabled(false);
        return;
    }
    const HideShowItems items =
        hideShowItems(m_banks->FieldByName(QStringLiteral("Bvisible")).AsBoolean(), balance());
    m_hide->setEnabled(items.hide);
    m_show->setEnabled(items.show);
    const int moien = m_banks->FieldByName(QStringLiteral("Moien")).AsInteger();
    // When BankInUse returns a value, the account is in use and deletion stays disabled.
    m_delete->setEnabled(!statementValue(QStringLiteral("BankInUse"), {{QStringLiteral("Moien"), moien},
                                                                       {QStringLiteral("BankNo"), bankNo}})
                              .isValid());
}

void TBankModifyForm1::setBankVisible(bool visible)
{
    const int bankNo = currentBank();
    int changed = 0;
    // If the guarded call fails, the method returns without rereading the list.
    if (!saveGuarded([&] {
            changed = statementExec(QStringLiteral("SetBankVisible"), {{QStringLiteral("Visible"), visible},
                                                                       {QStringLiteral("BankNo"), bankNo}});
        }))
        return;
    // The server hides nothing while a balance stands.
    if (!visible && changed == 0)
        ClientCreateError(ClientMessage::CannotHideWithBalance);
    // The list is reread in every case, so the grid shows the stored visibility mark.
    reload(bankNo);
}

void TBankModifyForm1::N1Click()
{
    if (currentBank() == 0)
        return;
    // The balance is checked here first; the check on the row count in setBankVisible covers a
    // balance that appears between this check and the write.
    if (balance() != 0) {
        ClientCreateError(ClientMessage::CannotHideWithBalance);
        return;
    }
    setBankVisible(false);
}

void TBankModifyForm1::N3Click()
{
    if (currentBank() != 0)
        setBankVisible(true);
}

void TBankModifyForm1::N4Click()
{
    const int bankNo = currentBank();
    if (bankNo == 0 || !ClientCreateError(ClientMessage::DeleteRowQuestion))
        return;
    if (balance() != 0) {
        // The balance is checked only after the operator has confirmed the deletion.
        ClientCreateError(ClientMessage::CannotDeleteBecause, QStringLiteral(" وجود مانده "));
        return;
    }
    // asRead is evaluated when the lambda is built, before DeleteBank runs. Afterwards reload(0)
    // is used because the deleted account can no longer be located.
    if (saveGuarded([bankNo, read = asRead()] { DM1->DeleteBank(bankNo, read); }))
        reload(0);
}

} // namespace korvalis
