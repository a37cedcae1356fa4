/*
 * Runs the new-party window. The code is the next party number from DM1->NextCId, the groups come
 * from the CustGroupList statement, and the kind list starts with nothing chosen. Closing resets
 * the entries and code and then empties the group list; done empties the entries, so a showing
 * keeps only what a caller writes in beforehand. BitBtn1Click reads the credit limit and runs the
 * shared checks with server lookups for the code and name. It then asks for confirmation, saves
 * through saveGuarded and resets on success.
 */
#include "client/trade/parties/newcustomerform1.h"

#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/tradedata.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_newcustomerform1.h"

#include <QFocusEvent>
#include <QTimer>

namespace korvalis {

Tnewcustomerform1::Tnewcustomerform1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::newcustomerform1>())
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(partyKinds());
    // Filling the list chose its first kind: the kind starts empty, on the
    // first showing as after every add or close, for the user to choose.
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tnewcustomerform1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &Tnewcustomerform1::SpeedButton1Click);
    TMB::GroupAsTyped(ui->Edit6);
    setEnterMovesFocus(true);
}

Tnewcustomerform1::~Tnewcustomerform1() = default;

PartyEntry Tnewcustomerform1::entry() const
{
    // Gender is the kind list's index, -1 when nothing is chosen, which the saved-party check
    // rejects. CGID is 0 when no group is current, because the invalid QVariant of index -1 reads
    // as 0.
    return {.Code = typedCode(ui->Edit1->text()),
            .CName = ui->Edit2->text(),
            .Gender = ui->ComboBox1->currentIndex(),
            .Tel = ui->Edit3->text(),
            .Addr = ui->Edit4->text(),
            .Moarref = ui->Edit5->text(),
            .Cost = StrToInt1(ui->Edit6->text()),
            .CGID = ui->DBLookupComboBox1->currentData().toInt()};
}

// Showing keeps what the caller wrote into the window (the party name typed
// in an invoice or cheque window); the entries were emptied when it closed.
void Tnewcustomerform1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    prepareCode();
}

void Tnewcustomerform1::closeEvent(QCloseEvent *event)
{
    reset();
    // The groups that reset just read are dropped; prepareCode on the next showing reads them
    // again from the server.
    ui->DBLookupComboBox1->clear();
    TBaseForm::closeEvent(event);
}

void Tnewcustomerform1::done(int result)
{
    // Empties every entry but the code and group on accept or reject. The code is not renewed
    // here; showEvent's prepareCode does that.
    clearEntries();
    TBaseForm::done(result);
}

// The kind's list opens when the kind is entered from another field (not
// when the focus comes back to it from its own list or a message).
bool Tnewcustomerform1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ComboBox1 && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus from a mouse click, a popup or window activation is left out, so returning from
        // the list or a message does not reopen it.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::OtherFocusReason)
            QTimer::singleShot(0, ui->ComboBox1, [combo = ui->ComboBox1] {
                if (combo->window()->focusWidget() == combo)
                    combo->showPopup();
            });
    }
    return TBaseForm::eventFilter(watched, event);
}

void Tnewcustomerform1::clearEntries()
{
    for (QLineEdit *e : {ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6})
        e->clear();
    ui->ComboBox1->setCurrentIndex(-1);
}

void Tnewcustomerform1::prepareCode()
{
    ui->Edit1->setText(QString::number(DM1->NextCId()));
    fillGroups(1);
    ui->Edit1->setFocus();
}

void Tnewcustomerform1::reset()
{
    clearEntries();
    prepareCode();
}

void Tnewcustomerform1::fillGroups(int select)
{
    QComboBox *groups = ui->DBLookupComboBox1;
    groups->clear();
    auto list = statementDataSet(QStringLiteral("CustGroupList"), QStringLiteral("CustGroupList"));
    list->Open();
    for (list->First(); !list->Eof(); list->Next())
        groups->addItem(list->FieldByName(QStringLiteral("CGName")).AsString(),
                        list->FieldByName(QStringLiteral("CGID")).AsInteger());
    // findData gives -1 when the wanted id is absent, for example a group removed in the group
    // window. That leaves no group chosen and CGID at 0.
    groups->setCurrentIndex(groups->findData(select));
}

void Tnewcustomerform1::focus(PartyField field)
{
    // Indexed by PartyField: None gives nullptr and no focus, Code is Edit1, Name Edit2, Kind the
    // kind list, and Address Edit4.
    QWidget *const fields[] = {nullptr, ui->Edit1, ui->Edit2, ui->ComboBox1, ui->Edit4};
    if (QWidget *w = fields[int(field)])
        w->setFocus();
}

void Tnewcustomerform1::BitBtn1Click()
{
    if (!TMB::ReadFigure(ui->Edit6, figures::amount))
        return;
    const PartyEntry e = entry();
    const PartyCheck failed = firstFailingNewPartyCheck(
        e, [](const QString &code) { return DM1->CustomerCodeExist(code); },
        [](const QString &name) { return DM1->CustomerNameExist(name); });
    if (failed) {
        ClientCreateError(*failed.message);
        focus(failed.field);
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveNamedQuestion, e.CName))
        return;
    if (saveGuarded([&] {
            DM1->NewCustomer({.CName = e.CName,
                              .Gender = quint8(e.Gender),
                              .Tel = e.Tel,
                              .Addr = e.Addr,
                              .Moarref = e.Moarref,
                              .Cost = e.Cost,
                              .Code = e.Code,
                              .CGID = e.CGID});
        }))
        reset();
}

void Tnewcustomerform1::SpeedButton1Click()
{
    // The chosen group id is kept before the list is emptied, so fillGroups can select it again
    // after the group window has changed the groups.
    const int chosen = ui->DBLookupComboBox1->currentData().toInt();
    ui->DBLookupComboBox1->clear();
    Windows().use(QStringLiteral("TCustomerGroupForm1"),
                  [](QDialog &w) { QMetaObject::invokeMethod(&w, "AddRemove"); });
    fillGroups(chosen);
}

} // namespace korvalis
