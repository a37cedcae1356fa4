/*
 * The chart-of-accounts window: three grids show DM1's Coll, Moien and Tafzili data sets, and
 * scrolling a group filters the ledger list, which in turn filters the detail list. Each grid's
 * pop-up menu enables its items from chartguards rules when it opens; deleting goes straight to
 * server procedures, while hiding, unhiding and in-place edits stay in the data sets until a save
 * button applies them. showEvent opens the sets and installs the scroll hooks, done removes them
 * and closes the sets, so that order must hold for the shared data module.
 */
#include "client/ledger/chart/codeform1.h"

#include "client/ledger/chart/chartguards.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/menubuttoncolumn.h"
#include "client/print/ledgerreports.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "ui_codeform1.h"

#include <QKeyEvent>
#include <QMenu>

namespace korvalis {

namespace {

// A one-row answer of a catalogue statement: whether it found a row.
bool found(const char *statement, const QList<std::pair<const char *, int>> &params)
{
    // The shared ClientDataSet3 is closed first so the new command text takes effect, and closed
    // again afterwards, so it is left closed for the next lookup.
    ClientDataSet *ds = DM1->ClientDataSet3;
    ds->Close();
    ds->setCommandText(QString::fromLatin1(statement));
    for (const auto &[name, value] : params)
        ds->ParamByName(QString::fromLatin1(name)).setValue(value);
    ds->Open();
    const bool any = !ds->IsEmpty();
    ds->Close();
    return any;
}

struct GroupTotals
{
    // Empty "Bed" text leaves debit unset, kept apart from 0 for collMenu's rule.
    std::optional<qint64> debit;
    qint64 credit = 0;
};

GroupTotals groupTotals(int coll)
{
    const CallResult r = DM1->call(u"GetCollMandehTo", {{u"Date1", 20000101}, {u"Coll1", coll}});
    GroupTotals t;
    if (!r.out<QString>(u"Bed").isEmpty())
        t.debit = StrToInt1(r.out<QString>(u"Bed"));
    t.credit = StrToInt1(r.out<QString>(u"Bes"));
    return t;
}

// False when there is no current row, so such a row counts as hidden.
bool visible(ClientDataSet *ds, const char *field)
{
    return ds->Active() && !ds->IsEmpty() && ds->FieldByName(QString::fromLatin1(field)).AsBoolean();
}

void setRowVisible(ClientDataSet *ds, const char *field, bool on)
{
    // The change stays among the pending edits that applyEdits sends or BitBtn3Click drops.
    ds->Edit();
    ds->FieldByName(QString::fromLatin1(field)).setAsBoolean(on);
    ds->Post();
}

} // namespace

TCodeForm1::TCodeForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::CodeForm1>())
{
    ui->setupUi(this);
    bindGrid(ui->DBGrid1, DM1->Coll, "CollName", "CollCode", "cvisible");
    bindGrid(ui->DBGrid2, DM1->Moien, "MoienName", "MoienCode", "mvisible");
    bindGrid(ui->DBGrid3, DM1->Tafzili, "TafziliName", "TafziliCode", "Tvisible");
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TCodeForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TCodeForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TCodeForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TCodeForm1::BitBtn4Click);

    // One menu per grid: its actions are found later by object name, aboutToShow re-runs the
    // enable rules on each opening, and the popup is placed relative to the grid's viewport; the
    // event filter installed here swallows the Delete key.
    const auto menu = [this](QTableView *grid, void (TCodeForm1::*onPopup)()) {
        auto *m = new QMenu(this);
        m->addAction(QStringLiteral("حذف"))->setObjectName(QStringLiteral("Delete"));
        m->addAction(QStringLiteral("حذف ظاهري"))->setObjectName(QStringLiteral("Hide"));
        m->addAction(QStringLiteral("انصراف از حذف ظاهري"))->setObjectName(QStringLiteral("Unhide"));
        connect(m, &QMenu::aboutToShow, this, onPopup);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [m, grid](const QPoint &at) { m->popup(grid->viewport()->mapToGlobal(at)); });
        grid->installEventFilter(this);
        return m;
    };
    PopupMenu1 = menu(ui->DBGrid1, &TCodeForm1::PopupMenu1Popup);
    PopupMenu2 = menu(ui->DBGrid2, &TCodeForm1::PopupMenu2Popup);
    PopupMenu3 = menu(ui->DBGrid3, &TCodeForm1::PopupMenu3Popup);

    const auto action = [](QMenu *m, const char *name) {
        return m->findChild<QAction *>(QString::fromLatin1(name));
    };
    // Groups.
    connect(action(PopupMenu1, "Delete"), &QAction::triggered, this, [this] {
        if (!ClientCreateError(ClientMessage::DeleteRowQuestion))
            return;
        // The group list is reopened whatever saveGuarded returns, so it shows the rows as stored.
        saveGuarded([this] { DM1->call(u"CollDel", {{u"CollNo", currentColl()}}); });
        DM1->Coll->Close();
        DM1->Coll->Open();
    });
    connect(action(PopupMenu1, "Hide"), &QAction::triggered, this, [this] {
        // The totals are fetched again at the moment of hiding rather than trusted from when the
        // menu opened.
        const GroupTotals t = groupTotals(currentColl());
        if (t.debit.value_or(0) != 0 || t.credit != 0) {
            ClientCreateError(ClientMessage::CannotHideWithBalance);
            return;
        }
        setRowVisible(DM1->Coll, "cvisible", false);
    });
    connect(action(PopupMenu1, "Unhide"), &QAction::triggered, this,
            [] { setRowVisible(DM1->Coll, "cvisible", true); });
    // Ledger accounts.
    connect(action(PopupMenu2, "Delete"), &QAction::triggered, this, [this] {
        if (!ClientCreateError(ClientMessage::DeleteRowQuestion))
            return;
        saveGuarded([this] { DM1->call(u"MoienDel", {{u"MNO", currentMoien()}}); });
        DM1->Moien->Close();
        DM1->Moien->Open();
        // Reopening shows the ledger list as stored; followGroup then applies the current group's
        // filter to it again and refreshes the detail filter.
        followGroup();
    });
    connect(action(PopupMenu2, "Hide"), &QAction::triggered, this, [this] {
        if (DM1->GetMandeh(currentMoien(), 0) != 0) {
            ClientCreateError(ClientMessage::CannotHideWithBalance);
            return;
        }
        setRowVisible(DM1->Moien, "mvisible", false);
    });
    connect(action(PopupMenu2, "Unhide"), &QAction::triggered, this,
            [] { setRowVisible(DM1->Moien, "mvisible", true); });
    // Detail accounts.
    connect(action(PopupMenu3, "Delete"), &QAction::triggered, this, [this] {
        ClientDataSet *details = DM1->Tafzili;
        // The keys are read before the question so the procedure gets the row the menu was opened
        // on.
        const int tafzili = details->FieldByName(QStringLiteral("TafziliNo")).AsInteger();
        const int moien = details->FieldByName(QStringLiteral("MoienNo")).AsInteger();
        if (!ClientCreateError(ClientMessage::DeleteRowQuestion))
            return;
        saveGuarded([&] { DM1->call(u"TafziliDel", {{u"TNO", tafzili}, {u"MNO", moien}}); });
        details->Close();
        details->Open();
        // followLedger filters the reopened detail list to the current ledger account again.
        followLedger();
    });
    connect(action(PopupMenu3, "Hide"), &QAction::triggered, this,
            [] { setRowVisible(DM1->Tafzili, "Tvisible", false); });
    connect(action(PopupMenu3, "Unhide"), &QAction::triggered, this,
            [] { setRowVisible(DM1->Tafzili, "Tvisible", true); });
}

TCodeForm1::~TCodeForm1() = default;

int TCodeForm1::currentColl() const
{
    ClientDataSet *ds = DM1->Coll;
    // -1 stands for no current group; PopupMenu1Popup then leaves every item disabled.
    return ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("Coll")).AsInteger() : -1;
}

int TCodeForm1::currentMoien() const
{
    ClientDataSet *ds = DM1->Moien;
    return ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("Moien")).AsInteger() : -1;
}

// A chart grid: the title and code of each row, both edited in place;
// hidden rows silver; a click on a title sorts by that column.
void TCodeForm1::bindGrid(QTableView *grid, ClientDataSet *ds, const char *title, const char *code,
                          const char *visible)
{
    // The binding gets the form as its parent, so it lives as long as the window.
    auto *binding = new GridBinding(
        grid, ds,
        {{title, u"عنوان حساب", 0, ColumnFormat::Text, false}, {code, u"کد", 0, ColumnFormat::Text, false}},
        this);
    binding->paintHiddenRows(visible);
    binding->sortOnTitleClick();
}

void TCodeForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // showEvent runs on every show, but the button column is built only once.
    if (!m_buttonsBuilt) {
        m_buttonsBuilt = true;
        buildMenuButtonColumn(ui->Panel1,
                              {QStringLiteral("N12"), QStringLiteral("N14"), QStringLiteral("N161"),
                               QStringLiteral("N30"), QStringLiteral("N31"), QStringLiteral("N203"),
                               QStringLiteral("N177")});
    }
    ClientDataSet *groups = DM1->Coll, *ledgers = DM1->Moien, *details = DM1->Tafzili;
    // All three sets are reopened on each show so they hold the stored rows; the scroll hooks are
    // set afterwards, and followGroup is called once by hand to filter for the first group.
    for (ClientDataSet *ds : {groups, ledgers, details}) {
        ds->Close();
        ds->Open();
    }
    groups->AfterScroll = [this](ClientDataSet &) { followGroup(); };
    ledgers->AfterScroll = [this](ClientDataSet &) { followLedger(); };
    followGroup();
    int start = 0, end = 0;
    QString info;
    DM1->GetBankInfo(info);
    DM1->getdateRange(start, end);
    ui->Label1->setText(periodText(info, start, end));
}

// The ledger list follows the current group, the detail list the current
// ledger account (none listed: no detail account).
void TCodeForm1::followGroup()
{
    // The filter captures the group number at this moment and each scroll replaces it; errors are
    // logged rather than thrown out of the scroll hook.
    try {
        const int coll = currentColl();
        DM1->Moien->setFilter(
            [coll](ClientDataSet &d) { return d.FieldByName(QStringLiteral("Coll")).AsInteger() == coll; });
        DM1->Moien->setFiltered(true);
        followLedger();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TCodeForm1::followLedger()
{
    try {
        const int moien = DM1->Moien->IsEmpty() ? -1 : currentMoien();
        DM1->Tafzili->setFilter([moien](ClientDataSet &d) {
            return d.FieldByName(QStringLiteral("MoienNo")).AsInteger() == moien;
        });
        DM1->Tafzili->setFiltered(true);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

// Example: a visible group with ledger accounts, no debit and credit 0 offers only hide; with no
// current group all three items stay disabled.
void TCodeForm1::PopupMenu1Popup()
{
    const int coll = currentColl();
    RowMenu m;
    if (coll >= 0) {
        const GroupTotals t = groupTotals(coll);
        m = collMenu(found("CollHasMoien", {{"Coll", coll}}), t.debit, t.credit,
                     visible(DM1->Coll, "cvisible"));
    }
    PopupMenu1->findChild<QAction *>(QStringLiteral("Delete"))->setEnabled(m.remove);
    PopupMenu1->findChild<QAction *>(QStringLiteral("Hide"))->setEnabled(m.hide);
    PopupMenu1->findChild<QAction *>(QStringLiteral("Unhide"))->setEnabled(m.unhide);
}

void TCodeForm1::PopupMenu2Popup()
{
    const int moien = currentMoien();
    RowMenu m;
    // An empty ledger list leaves the default RowMenu, with every item off.
    if (moien >= 0 && !DM1->Moien->IsEmpty())
        m = moienMenu(DM1->GetMandeh(moien, 0), found("MoienInUse", {{"Moien", moien}}),
                      visible(DM1->Moien, "mvisible"));
    PopupMenu2->findChild<QAction *>(QStringLiteral("Delete"))->setEnabled(m.remove);
    PopupMenu2->findChild<QAction *>(QStringLiteral("Hide"))->setEnabled(m.hide);
    PopupMenu2->findChild<QAction *>(QStringLiteral("Unhide"))->setEnabled(m.unhide);
}

void TCodeForm1::PopupMenu3Popup()
{
    ClientDataSet *details = DM1->Tafzili;
    RowMenu m;
    // A used detail account can still be hidden or shown again, but not removed.
    if (details->Active() && !details->IsEmpty()) {
        const int tafzili = details->FieldByName(QStringLiteral("TafziliNo")).AsInteger();
        const int moien = details->FieldByName(QStringLiteral("MoienNo")).AsInteger();
        m = tafziliMenu(found("TafziliInUse", {{"TafziliNo", tafzili}, {"MoienNo", moien}}),
                        visible(details, "Tvisible"));
    }
    PopupMenu3->findChild<QAction *>(QStringLiteral("Delete"))->setEnabled(m.remove);
    PopupMenu3->findChild<QAction *>(QStringLiteral("Hide"))->setEnabled(m.hide);
    PopupMenu3->findChild<QAction *>(QStringLiteral("Unhide"))->setEnabled(m.unhide);
}

bool TCodeForm1::applyEdits()
{
    int failures = 0;
    // Details are posted before ledgers and groups; each set's current edit is posted before its
    // updates are applied. Every update error is logged with the set's name, and the user sees one
    // message for all of them.
    for (ClientDataSet *ds : {DM1->Tafzili, DM1->Moien, DM1->Coll}) {
        if (!ds->Active())
            continue;
        ds->Post();
        failures += ds->ApplyUpdates(-1);
        for (const UpdateError &e : ds->UpdateErrors())
            AddException(QStringLiteral("%1: %2").arg(ds->objectName(), e.message));
    }
    if (failures == 0)
        return true;
    ClientCreateError(ClientMessage::CannotSave);
    return false;
}

// Saves and keeps the window open, even when the save fails.
void TCodeForm1::BitBtn1Click()
{
    applyEdits();
}

void TCodeForm1::BitBtn2Click()
{
    // Closes only when every set saved without a failure.
    if (applyEdits())
        accept();
}

void TCodeForm1::BitBtn3Click()
{
    // Drops every pending edit, hides and unhides included, of the open sets before closing.
    for (ClientDataSet *ds : {DM1->Tafzili, DM1->Moien, DM1->Coll})
        if (ds->Active())
            ds->CancelUpdates();
    reject();
}

void TCodeForm1::BitBtn4Click()
{
    ClientDataSet *groups = DM1->Coll, *ledgers = DM1->Moien, *details = DM1->Tafzili;
    if (!groups->Active())
        return;
    const auto text = [](ClientDataSet *ds, const char *field) {
        return ds->FieldByName(QString::fromLatin1(field)).AsString();
    };
    QList<ChartPrintGroup> printed;
    // Both filters are lifted so the walk sees every ledger and detail row, and the group hook is
    // detached so moving through the groups does not filter again in the middle of the walk.
    // Hidden rows are printed too, since no visibility field is tested.
    ledgers->setFiltered(false);
    details->setFiltered(false);
    const int at = groups->RecNo();
    groups->AfterScroll = nullptr;
    groups->First();
    while (!groups->Eof()) {
        ChartPrintGroup g{text(groups, "CollCode"), text(groups, "CollName"), {}};
        const int coll = groups->FieldByName(QStringLiteral("Coll")).AsInteger();
        for (ledgers->First(); !ledgers->Eof(); ledgers->Next()) {
            if (ledgers->FieldByName(QStringLiteral("Coll")).AsInteger() != coll)
                continue;
            ChartPrintLedger l{text(ledgers, "MoienCode"), text(ledgers, "MoienName"), {}};
            const int moien = ledgers->FieldByName(QStringLiteral("Moien")).AsInteger();
            for (details->First(); !details->Eof(); details->Next())
                if (details->FieldByName(QStringLiteral("MoienNo")).AsInteger() == moien)
                    l.details.append({text(details, "TafziliName"), text(details, "TafziliCode")});
            g.ledgers.append(l);
        }
        printed.append(g);
        groups->Next();
    }
    // The group row is restored and the hook put back; followGroup then brings back the filters
    // lifted above.
    groups->setRecNo(at);
    groups->AfterScroll = [this](ClientDataSet &) { followGroup(); };
    followGroup();
    QString name;
    DM1->GetName(name);
    ChartReport report(name, printed);
    try {
        // With no main form the option item counts as unchecked; printing errors are logged.
        printReport(report, MainForm && MainForm->itemChecked(QStringLiteral("N238")), false, this);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TCodeForm1::done(int result)
{
    // The hooks go first, so closing the shared sets cannot call back into this window; filters
    // are lifted so other windows get the sets unfiltered. This runs for both accept and reject.
    DM1->Coll->AfterScroll = nullptr;
    DM1->Moien->AfterScroll = nullptr;
    for (ClientDataSet *ds : {DM1->Tafzili, DM1->Moien, DM1->Coll}) {
        ds->setFiltered(false);
        ds->Close();
    }
    TBaseForm::done(result);
}

// The Delete key deletes nothing: new rows come from the new-account windows.
bool TCodeForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Only the three chart grids are affected; other keys and widgets go on to the base filter.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete &&
        (watched == ui->DBGrid1 || watched == ui->DBGrid2 || watched == ui->DBGrid3))
        return true;
    return TBaseForm::eventFilter(watched, event);
}

} // namespace korvalis
