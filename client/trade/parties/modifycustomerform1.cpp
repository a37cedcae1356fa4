/*
 * Edits the parties in DM1->Customers. The grid lists them, Edit1 jumps to a row by partial name,
 * and the edits in Panel1 follow the current row through loadEdits. BitBtn3Click first applies the
 * visibility marks still held in the dataset, then saves the party's own fields with SaveCustomer,
 * passing the row's values as loaded; once a party's fields were due to be saved, the list is
 * reread whatever the result. Deletion sends the same loaded values to DeleteCustomer.
 * PopupMenu1Popup enables the menu items from the party's use, balance and mark. The
 * kMiscellaneous party can be found, but its panel stays disabled and its fields are never saved.
 */
#include "client/trade/parties/modifycustomerform1.h"

#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/trade/tradedata.h"
#include "client/trade/tradegrid.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_modifycustomerform1.h"

#include <QAction>
#include <QFocusEvent>
#include <QMenu>
#include <algorithm>
#include <stdexcept>

namespace korvalis {

namespace {

const QString kMiscellaneous = QStringLiteral("متفرقه");
const QString kName = QStringLiteral("CName");

} // namespace

TModifyCustomerForm1::TModifyCustomerForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::ModifyCustomerForm1>()), m_parties(DM1->Customers)
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(partyKinds());
    new TradeGrid(ui->DBGrid1, m_parties,
                  {{"Code", u"كد طرف حساب"},
                   {"CName", u"نام و نام خانوادگي", 180},
                   {"TelNo", u"شماره تلفن"},
                   {"Address", u"آدرس", 160},
                   {"MName", u"معرف"},
                   {"ValidateNo", u"سقف اعتبار", 0, ColumnFormat::Money}},
                  "Cvisible");
    // Each move in the list refills the edits and clears m_dirty, so unsaved typing is lost.
    connect(m_parties, &ClientDataSet::currentRowChanged, this, [this] { loadEdits(); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_delete = m_menu->addAction(QStringLiteral("حذف"), this, &TModifyCustomerForm1::N1Click);
    m_change = m_menu->addAction(QStringLiteral("تغيير"), this, &TModifyCustomerForm1::N3Click);
    m_hide = m_menu->addAction(QStringLiteral("حذف ظاهري"), this, &TModifyCustomerForm1::N5Click);
    m_show = m_menu->addAction(QStringLiteral("انصراف از حذف ظاهري"), this, &TModifyCustomerForm1::N7Click);
    m_delete->setObjectName(QStringLiteral("N1"));
    m_change->setObjectName(QStringLiteral("N3"));
    m_hide->setObjectName(QStringLiteral("N5"));
    m_show->setObjectName(QStringLiteral("N7"));
    ui->DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        m_menu->exec(ui->DBGrid1->viewport()->mapToGlobal(at));
    });

    // Each keystroke searches by name with a partial key; an empty box leaves the current row as
    // it is.
    connect(ui->Edit1, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_parties->Active() && !text.isEmpty())
            m_parties->Locate(kName, text, LocateOptions(LocateOption::PartialKey));
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TModifyCustomerForm1::BitBtn1Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TModifyCustomerForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TModifyCustomerForm1::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TModifyCustomerForm1::BitBtn5Click);
    // Only the operator's own typing sets m_dirty; setText in loadEdits does not fire textEdited.
    for (QLineEdit *e : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit3, ui->DBEdit4, ui->DBEdit5, ui->DBEdit6})
        connect(e, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
    connect(ui->ComboBox1, &QComboBox::activated, this, [this] { m_dirty = true; });
    // textChanged also fires on setText, but the words are rewritten only while the label is
    // shown, that is while DBEdit6 has the focus.
    connect(ui->DBEdit6, &QLineEdit::textChanged, this, [this] {
        if (ui->StaticText1->isVisible())
            ui->StaticText1->setText(GetNum(StrToInt1(ui->DBEdit6->text())));
    });
    ui->DBEdit6->installEventFilter(this);
    // The filter shows the amount in words when the edit gets the focus and hides them when it
    // loses it.
    TMB::GroupAsTyped(ui->DBEdit6);
    setEnterMovesFocus(true);
}

TModifyCustomerForm1::~TModifyCustomerForm1()
{
    // The datasets come from DM1, so they are closed only while DM1 still exists.
    if (DM1) {
        m_parties->Close();
        DM1->Moien->Close();
    }
}

PartyEntry TModifyCustomerForm1::entry() const
{
    return {.Code = typedCode(ui->DBEdit1->text()),
            .CName = ui->DBEdit2->text(),
            .Gender = ui->ComboBox1->currentIndex(),
            .Tel = ui->DBEdit3->text(),
            .Addr = ui->DBEdit4->text(),
            .Moarref = ui->DBEdit5->text(),
            .Cost = StrToInt1(ui->DBEdit6->text()),
            .CGID = currentCid() != 0 ? m_parties->FieldByName(QStringLiteral("CGID")).AsInteger() : 0};
}

void TModifyCustomerForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    if (!m_parties->Active())
        m_parties->Open();
    if (!DM1->Moien->Active())
        DM1->Moien->Open();
    loadEdits();
    // The search box is emptied on every showing and takes the focus.
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

void TModifyCustomerForm1::closeEvent(QCloseEvent *event)
{
    m_parties->Close();
    DM1->Moien->Close();
    TBaseForm::closeEvent(event);
}

// The credit limit in words below its edit while the edit has the focus.
bool TModifyCustomerForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBEdit6 && event->type() == QEvent::FocusIn) {
        QLabel *words = ui->StaticText1;
        words->setText(GetNum(StrToInt1(ui->DBEdit6->text())));
        words->adjustSize();
        const QRect edit(ui->DBEdit6->mapTo(this, QPoint(0, 0)), ui->DBEdit6->size());
        // The label is right-aligned with the edit and kept inside the form. For example, an edit
        // whose right edge is at 300 and a label 120 wide give left 180; a label wider than 300
        // starts at 0.
        const int left = std::max(0, edit.right() - words->width());
        // The label's top sits 6 pixels above the edit's bottom edge.
        words->move(left, edit.bottom() - 6);
        words->raise();
        words->show();
    } else if (watched == ui->DBEdit6 && event->type() == QEvent::FocusOut) {
        ui->StaticText1->hide();
    }
    return TBaseForm::eventFilter(watched, event);
}

int TModifyCustomerForm1::currentCid() const
{
    // 0 means there is no party: the list is closed or empty.
    return m_parties->Active() && !m_parties->IsEmpty()
               ? m_parties->FieldByName(QStringLiteral("CID")).AsInteger()
               : 0;
}

bool TModifyCustomerForm1::isMiscellaneous() const
{
    return m_parties->Active() && !m_parties->IsEmpty() &&
           m_parties->FieldByName(kName).AsString() == kMiscellaneous;
}

void TModifyCustomerForm1::loadEdits()
{
    const bool any = m_parties->Active() && !m_parties->IsEmpty();
    const auto text = [&](const char *field) {
        return any ? m_parties->FieldByName(QLatin1String(field)).AsString() : QString();
    };
    ui->DBEdit1->setText(text("Code"));
    ui->DBEdit2->setText(text("CName"));
    ui->DBEdit3->setText(text("TelNo"));
    ui->DBEdit4->setText(text("Address"));
    ui->DBEdit5->setText(text("MName"));
    ui->DBEdit6->setText(any ? IntToStr1(m_parties->FieldByName(QStringLiteral("ValidateNo")).AsInt64())
                             : QString());
    // Index -1 leaves the combo box with nothing selected.
    ui->ComboBox1->setCurrentIndex(any ? m_parties->FieldByName(QStringLiteral("Gender")).AsInteger() : -1);
    // The miscellaneous party is found but never edited.
    ui->Panel1->setEnabled(any && !isMiscellaneous());
    // Loading a row is not a change, so BitBtn5Click will not offer to save it.
    m_dirty = false;
}

void TModifyCustomerForm1::focus(PartyField field)
{
    // Indexed by PartyField. Slot 0 has no widget, so the focus stays where it is; the order must
    // follow the field enumeration.
    QWidget *const fields[] = {nullptr, ui->DBEdit1, ui->DBEdit2, ui->ComboBox1, ui->DBEdit4};
    if (QWidget *w = fields[int(field)])
        w->setFocus();
}

void TModifyCustomerForm1::BitBtn1Click()
{
    const bool found = m_parties->Active() && !ui->Edit1->text().isEmpty() &&
                       m_parties->Locate(kName, ui->Edit1->text(), LocateOptions(LocateOption::PartialKey));
    // The focus moves to the name only when a row was found that can be edited; otherwise the
    // operator stays in the search box.
    if (found && !isMiscellaneous())
        ui->DBEdit2->setFocus();
    else
        ui->Edit1->setFocus();
}

void TModifyCustomerForm1::BitBtn3Click()
{
    // A credit limit that is no figure is refused where it stands, before
    // the question: nothing is saved.
    if (!TMB::ReadFigure(ui->DBEdit6, figures::amount))
        return;
    if (!ClientCreateError(ClientMessage::SaveChangesQuestion))
        return;
    const int cid = currentCid();
    const PartyEntry e = entry();
    // With the miscellaneous party or no party, nothing is checked and the fields are not saved,
    // but the pending marks below are still applied.
    const PartyCheck failed = isMiscellaneous() || cid == 0 ? PartyCheck{} : firstFailingSavedPartyCheck(e);
    const bool saveParty = cid != 0 && !isMiscellaneous() && !failed;
    if (failed) {
        // A failed check only skips the party's save; the marks are still applied.
        ClientCreateError(*failed.message);
        focus(failed.field);
    }
    // The loaded values come from the current row before anything is applied.
    const LoadedPartyArgs loaded = saveParty ? loadedParty() : LoadedPartyArgs{};
    // The marks go first: the list's old values must still match the row
    // the party's own save then changes.
    const bool saved = saveGuarded(
        [&] {
            if (m_parties->ChangeCount() > 0 && m_parties->ApplyUpdates(-1) > 0)
                ClientCreateError(ClientMessage::SomeChangesRefused);
            if (saveParty)
                DM1->SaveCustomer({.CID = cid,
                                   .Code = e.Code,
                                   .CName = e.CName,
                                   .Gender = quint8(e.Gender),
                                   .Tel = e.Tel,
                                   .Addr = e.Addr,
                                   .Moarref = e.Moarref,
                                   .Cost = e.Cost,
                                   .Loaded = loaded});
        },
        {}, ClientMessage::FillEverything);
    // When the fields are not saved, the list is not reread.
    if (!saveParty)
        return;
    // Saved or refused, the list is read again: after a refusal it shows the
    // party as stored (another operator may have changed it), so that the
    // change is made again over what is there now.
    m_parties->Close();
    m_parties->Open();
    // Locating the party by CID returns the list to the same party after it is reopened.
    m_parties->Locate(QStringLiteral("CID"), cid);
    if (!saved) {
        loadEdits();
        return;
    }
    ClientCreateError(ClientMessage::ChangesSaved);
    // After a successful save the list moves on to the next party.
    m_parties->Next();
    loadEdits();
    ui->Edit1->setFocus();
}

void TModifyCustomerForm1::BitBtn4Click()
{
    if (!ClientCreateError(ClientMessage::DropChangesQuestion))
        return;
    // Also drops any pending visibility marks, which live only in the dataset until BitBtn3Click
    // applies them.
    m_parties->CancelUpdates();
    loadEdits();
}

void TModifyCustomerForm1::BitBtn5Click()
{
    // Unsaved typing goes through BitBtn3Click with its question, but the form closes whatever the
    // answer or the result.
    if (m_dirty)
        BitBtn3Click();
    accept();
}

void TModifyCustomerForm1::PopupMenu1Popup()
{
    const bool any = currentCid() != 0;
    m_change->setEnabled(any && !isMiscellaneous());
    if (!any) {
        m_delete->setEnabled(false);
        m_hide->setEnabled(false);
        m_show->setEnabled(false);
        return;
    }
    // MoienNo is the party's ledger account; it is used both for the use check and for the
    // balance.
    const int moien = m_parties->FieldByName(QStringLiteral("MoienNo")).AsInteger();
    // Deletion follows the server's rule: no document names the party.
    m_delete->setEnabled(
        !statementValue(QStringLiteral("PartyInUse"),
                        {{QStringLiteral("MoienNo"), moien}, {QStringLiteral("CID"), currentCid()}})
             .isValid());
    const HideShowItems items = hideShowItems(m_parties->FieldByName(QStringLiteral("Cvisible")).AsBoolean(),
                                              DM1->GetMandeh(moien, 0));
    m_hide->setEnabled(items.hide);
    m_show->setEnabled(items.show);
}

void TModifyCustomerForm1::N1Click()
{
    const int cid = currentCid();
    // Nothing happens without a party or when the operator does not confirm.
    if (cid == 0 || !MB->CreateError(SharedMessage::DeleteQuestion, QString()))
        return;
    // The loaded values are read from the current row before the call.
    const LoadedPartyArgs l = loadedParty();
    // Deleted or refused (another operator changed the party since), the
    // list is read again.
    saveGuarded([&] {
        DM1->call(u"DeleteCustomer", {{u"CID", cid},
                                      {u"LoadedCode", l.Code},
                                      {u"LoadedCName", l.CName},
                                      {u"LoadedGender", int(l.Gender)},
                                      {u"LoadedTel", l.Tel},
                                      {u"LoadedAddr", l.Addr},
                                      {u"LoadedMoarref", l.Moarref},
                                      {u"LoadedCost", QString::number(l.Cost)}});
    });
    // The list is reopened without Locate, so the current row is wherever Open leaves it.
    m_parties->Close();
    m_parties->Open();
    loadEdits();
}

LoadedPartyArgs TModifyCustomerForm1::loadedParty() const
{
    const auto text = [this](const char *field) {
        return m_parties->FieldByName(QLatin1String(field)).AsString();
    };
    return {.Code = text("Code"),
            .CName = text("CName"),
            .Gender = quint8(m_parties->FieldByName(QStringLiteral("Gender")).AsInteger()),
            .Tel = text("TelNo"),
            .Addr = text("Address"),
            .Moarref = text("MName"),
            .Cost = m_parties->FieldByName(QStringLiteral("ValidateNo")).AsInt64()};
}

void TModifyCustomerForm1::N3Click()
{
    // The change item only moves the focus to the name edit; editing and saving go through the
    // panel as usual.
    if (!isMiscellaneous())
        ui->DBEdit2->setFocus();
}

void TModifyCustomerForm1::setVisibleMark(bool visible)
{
    if (currentCid() == 0)
        return;
    // The mark changes only in the dataset. It reaches the server when BitBtn3Click applies the
    // updates, and BitBtn4Click drops it.
    m_parties->Edit();
    m_parties->FieldByName(QStringLiteral("Cvisible")).setAsBoolean(visible);
    m_parties->Post();
}

void TModifyCustomerForm1::N5Click()
{
    if (currentCid() == 0)
        return;
    // A party whose ledger account holds a balance is not hidden.
    if (DM1->GetMandeh(m_parties->FieldByName(QStringLiteral("MoienNo")).AsInteger(), 0) != 0) {
        ClientCreateError(ClientMessage::CannotHideWithBalance);
        return;
    }
    setVisibleMark(false);
}

void TModifyCustomerForm1::N7Click()
{
    // Showing a party again needs no balance check; setVisibleMark returns when there is no party.
    setVisibleMark(true);
}

} // namespace korvalis
