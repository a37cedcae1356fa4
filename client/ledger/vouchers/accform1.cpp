/*
 * The voucher entry window, for issuing a new voucher or correcting one. Rows go into a scratch
 * table read through m_rows and shown in DBGrid1, and the totals are recomputed after each change.
 * Adding a row nets the amounts, asks rowStep what to do, then saves it with
 * AccDetailCatchAddRecord. Confirming checks the totals, then calls SaveTrashSanad or
 * SaveUpdateSanad. A correction first loads the voucher into the scratch table, and endCorrection
 * brings the operator's earlier rows back when it ends.
 */
#include "client/ledger/vouchers/accform1.h"

#include "client/ledger/vouchers/voucherentry.h"
#include "client/parts/chart/collmoienlookups.h"
#include "client/parts/edits/amountwords.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "ui_accform1.h"

#include <QColor>
#include <QHeaderView>
#include <QMenu>

namespace korvalis {

namespace {

// The grid's columns (the others hidden).
const QList<GridColumn> kColumns = {{"MoienNo", u"شماره حساب"},
                                    {"MoienName", u"عنوان حساب"},
                                    {"Bed", u"بدهكار"},
                                    {"Bes", u"بستانكار"},
                                    {"Descr", u"شرح"}};

} // namespace

TAccForm1::TAccForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::AccForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    // The command is fixed here; SetDBGridQuery reopens the dataset to pick up rows added or
    // deleted through the data module.
    m_rows = new ClientDataSet(QStringLiteral("AccTrashRows"), this);
    m_rows->setRemoteServer(&DM1->DCom1);
    m_rows->setProviderName(QStringLiteral("DSP1"));
    m_rows->setCommandText(QStringLiteral("AccTrashRows"));
    new GridBinding(ui->DBGrid1, m_rows, kColumns, this);
    TMB::artgrid(ui->DBGrid1, QColor(255, 251, 240)); // cream stripes

    m_accounts = new CollMoienLookups(ui->DBLookupFrame12, ui->DBLookupFrame11, this);
    // After the ledger lookup is left, the detail account of the chosen ledger is fetched and kept
    // for the next saved row; no ledger gives 0.
    m_accounts->afterLedgerExit = [this] {
        const int moien = m_accounts->ledger();
        RowTafzili = moien > 0 ? DM1->SelectTafzili(moien) : 0;
    };

    for (QLineEdit *amount : {ui->Edit3, ui->Edit4}) {
        TMB::GroupAsTyped(amount);
        AmountWords::attach(amount);
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAccForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TAccForm1::BitBtn2Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TAccForm1::DBGrid1DblClick);

    m_popup = new QMenu(this);
    QAction *n1 = m_popup->addAction(QStringLiteral("وضعيت گردش يك حساب"));
    n1->setObjectName(QStringLiteral("N1"));
    QAction *n3 = m_popup->addAction(QStringLiteral("طرف حساب جديد"));
    n3->setObjectName(QStringLiteral("N3"));
    QAction *n4 = m_popup->addAction(QStringLiteral("حساب معين جديد"));
    n4->setObjectName(QStringLiteral("N4"));
    // The first two items are enabled each time the menu opens, by what the main window offers;
    // the third stays enabled.
    connect(m_popup, &QMenu::aboutToShow, this, [n1, n3] {
        n1->setEnabled(MainForm && MainForm->itemOffered(QStringLiteral("N83")));
        n3->setEnabled(MainForm && MainForm->itemOffered(QStringLiteral("N12")));
    });
    connect(n1, &QAction::triggered, this, [] {
        Windows().use(QStringLiteral("TAccRoundRptForm1"),
                      [](QDialog &w) { QMetaObject::invokeMethod(&w, "SHowReportFor", Q_ARG(int, 0)); });
        // After the turnover window is used, the group and ledger lists are closed and reopened to
        // refresh them.
        DM1->CollQuery1->Close();
        DM1->CollQuery1->Open();
        DM1->MoienQuery2->Close();
        DM1->MoienQuery2->Open();
    });
    connect(n3, &QAction::triggered, this, [this] {
        Windows().show(QStringLiteral("Tnewcustomerform1"));
        SendMyState(windowTitle());
    });
    connect(n4, &QAction::triggered, this, [] { Windows().show(QStringLiteral("TNewMoienForm1")); });
    // The menu opens at the mouse position rather than under the button.
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { m_popup->popup(QCursor::pos()); });
}

TAccForm1::~TAccForm1() = default;

void TAccForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TAccForm1::SetDBGridQuery()
{
    m_rows->Close();
    m_rows->Open();
}

void TAccForm1::SetRowNum()
{
    // MaxRowNum stays 0 when the query returns no record, so the next row is numbered 1. The
    // shared ClientDataSet1 gets a new command text and is left closed.
    MaxRowNum = 0;
    ClientDataSet *ds = DM1->ClientDataSet1;
    ds->Close();
    ds->setCommandText(QStringLiteral("AccTrashMaxRowNum"));
    ds->Open();
    if (!ds->IsEmpty())
        MaxRowNum = ds->Fields().value(0)->AsInteger();
    ds->Close();
}

void TAccForm1::FormShow()
{
    SetDBGridQuery();
    SetSum();
    // A DescrSize of zero or less falls back to 255 characters.
    ui->Edit2->setMaxLength(DM1->DescrSize > 0 ? DM1->DescrSize : 255);
    m_accounts->bindLists(true);
    ui->Shape1->setVisible(false);
    if (UpdateMode) {
        setWindowTitle(QStringLiteral("تصحيح سند حسابداري"));
        // The voucher is copied into the scratch table before the grid and totals are read again.
        // Setting m_correcting here makes endCorrection restore the earlier rows later.
        DM1->AccTrashLoadSanad(UpdateSanadNum);
        m_correcting = true;
        SetDBGridQuery();
        SetSum();
    } else {
        setWindowTitle(QStringLiteral("صدور سند حسابداري"));
    }
    ui->Edit2->clear();
    ClearRow();
}

void TAccForm1::ClearRow()
{
    ui->Edit3->setText(QStringLiteral("0"));
    ui->Edit4->setText(QStringLiteral("0"));
    ui->DBLookupFrame11->Edit1->clear();
    SetDBGridQuery();
    ui->DBLookupFrame12->setFocus();
    // The row number is read after the grid refresh, so the next saved row follows the last one;
    // Label5 shows the next voucher number.
    SetRowNum();
    ui->Label5->setText(QString::number(DM1->GetNextSanadNum()));
}

void TAccForm1::DBLookupFrame11Enter()
{
    m_accounts->enterLedger();
}

void TAccForm1::BitBtn1Enter()
{
    // An amount that is no figure stays as typed, for "ثبت" to refuse.
    const std::optional<Figure> debit = readFigure(ui->Edit3->text(), figures::amount);
    const std::optional<Figure> credit = readFigure(ui->Edit4->text(), figures::amount);
    if (!debit || !credit)
        return;
    // Both edits are rewritten with the normalised pair, so the row carries one side.
    const RowAmounts a = normaliseAmounts(debit->wholeValue(), credit->wholeValue());
    ui->Edit3->setText(IntToStr1(a.debit));
    ui->Edit4->setText(IntToStr1(a.credit));
}

void TAccForm1::BitBtn1Click()
{
    // The row carries one side: netted when it is entered, so that passing
    // through "ثبت" leaves the amounts as typed. An amount that is no figure
    // is refused where it stands, and no row is added.
    if (!TMB::ReadFigure(ui->Edit3, figures::amount) || !TMB::ReadFigure(ui->Edit4, figures::amount))
        return;
    // Netting runs only after both amounts read as figures; the edits are then read back as whole
    // numbers.
    BitBtn1Enter();
    ClientDataSet *ledgers = DM1->MoienQuery2;
    VoucherRowEntry entry;
    entry.debit = StrToInt1(ui->Edit3->text());
    entry.credit = StrToInt1(ui->Edit4->text());
    // A ledger counts as chosen only when the ledger list is open and has a current record; its
    // title and the typed text let rowStep decide the next step.
    entry.ledgerListOpen = ledgers->Active() && !ledgers->IsEmpty();
    if (entry.ledgerListOpen)
        entry.ledgerTitle = ledgers->FieldByName(QStringLiteral("MoienName")).AsString();
    entry.typedLedger = ui->DBLookupFrame11->Edit1->text();
    switch (rowStep(entry)) {
    case RowStep::GoToConfirm:
        ui->BitBtn2->setFocus();
        return;
    case RowStep::NeedLedger:
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupFrame11->setFocus();
        return;
    case RowStep::Ask:
        break;
    }
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    const int moien = ledgers->FieldByName(QStringLiteral("Moien")).AsInteger();
    // One signed cost is stored: debit 500 with credit 0 gives 500, and credit 500 with debit 0
    // gives -500.
    const qint64 cost = entry.debit - entry.credit;
    // On a failed save the function returns before ClearRow, so the edits stay filled for another
    // try.
    if (!saveGuarded([&] {
            DM1->AccDetailCatchAddRecord({.SanadNum = UpdateSanadNum,
                                          .RowNum = MaxRowNum + 1,
                                          .Cost = double(cost),
                                          .MoienNo = moien,
                                          .TafziliNo = RowTafzili,
                                          .Descr = ui->Edit2->text()});
        }))
        return;
    ClearRow();
    SetSum();
}

void TAccForm1::SetSum()
{
    QList<ShownRow> shown;
    // Walking the rows moves the dataset cursor, so grid repaints are held off and the current
    // record is restored afterwards; an inactive dataset contributes no rows.
    if (m_rows->Active()) {
        ui->DBGrid1->setUpdatesEnabled(false);
        const int at = m_rows->RecNo();
        m_rows->First();
        while (!m_rows->Eof()) {
            shown.append({m_rows->FieldByName(QStringLiteral("Bed")).AsString(),
                          m_rows->FieldByName(QStringLiteral("Bes")).AsString()});
            m_rows->Next();
        }
        if (at > 0)
            m_rows->setRecNo(at);
        ui->DBGrid1->setUpdatesEnabled(true);
    }
    const VoucherTotals t = sumRows(shown);
    ui->Label10->setText(IntToStr1(t.debit));
    ui->Label11->setText(IntToStr1(t.credit));
    ui->Shape1->setVisible(true);
    // Lime when the debit and credit totals balance, red when they do not.
    ui->Shape1->setStyleSheet(t.balanced() ? QStringLiteral("background: lime")
                                           : QStringLiteral("background: red"));
}

void TAccForm1::BitBtn2Click()
{
    SetSum();
    // The rows are walked again so confirmable() judges totals read at this moment.
    QList<ShownRow> shown;
    m_rows->First();
    while (!m_rows->Eof()) {
        shown.append({m_rows->FieldByName(QStringLiteral("Bed")).AsString(),
                      m_rows->FieldByName(QStringLiteral("Bes")).AsString()});
        m_rows->Next();
    }
    // Nothing is saved when the totals are not confirmable.
    if (!sumRows(shown).confirmable()) {
        ClientCreateError(ClientMessage::Unbalanced);
        return;
    }
    if (!ClientCreateError(ClientMessage::VoucherQuestion))
        return;
    if (UpdateMode) {
        // A failed save leaves the correction open; otherwise the borrowed rows are restored
        // before the form resets.
        if (!saveGuarded([this] { DM1->call(u"SaveUpdateSanad", {{u"SanadNum", UpdateSanadNum}}); }))
            return;
        endCorrection();
        // UpdateMode is cleared before FormShow, so the reset shows a new empty voucher and done()
        // then calls CloseDataSets as for a new one.
        UpdateMode = false;
        FormShow();
        accept();
        return;
    }
    // The form resets for the next voucher only when the save succeeds.
    if (saveGuarded([] { DM1->call(u"SaveTrashSanad", {}); }))
        FormShow();
}

void TAccForm1::DBGrid1DblClick(const QModelIndex &index)
{
    if (!m_rows->Active() || !index.isValid())
        return;
    // Model rows count from 0 and RecNo from 1.
    m_rows->setRecNo(index.row() + 1);
    const int moien = m_rows->FieldByName(QStringLiteral("MoienNo")).AsInteger();
    QString group, title;
    // The group and title are looked up by account number so the two lookup edits show them as
    // text.
    DM1->GetMoienCollName(moien, group);
    DM1->GetMoienName(moien, title);
    ui->DBLookupFrame12->Edit1->setText(group);
    ui->DBLookupFrame11->Edit1->setText(title);
    ui->Edit3->setText(m_rows->FieldByName(QStringLiteral("Bed")).AsString());
    ui->Edit4->setText(m_rows->FieldByName(QStringLiteral("Bes")).AsString());
    ui->Edit2->setText(m_rows->FieldByName(QStringLiteral("Descr")).AsString());
    ui->DBLookupFrame12->setFocus();
    // The row is deleted from the scratch table once its values are in the edits, so adding it
    // again puts it back as edited.
    DM1->call(u"AccTrashDelRecord",
              {{u"SanadNum", m_rows->FieldByName(QStringLiteral("SanadNum")).AsInteger()},
               {u"RowNum", m_rows->FieldByName(QStringLiteral("RowNum")).AsInteger()}});
    // A failed refresh is logged rather than thrown, so the totals below are still recomputed.
    try {
        SetDBGridQuery();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    SetSum();
}

void TAccForm1::closeLists()
{
    m_rows->Close();
    m_accounts->closeLists();
}

// The operator's scratch rows of before the correction come back, saved or
// cancelled: a correction only borrows them.
void TAccForm1::endCorrection()
{
    // Only a correction that loaded a voucher restores. The flag is cleared first, so the second
    // call, from saving and then from done, does nothing.
    if (!m_correcting)
        return;
    m_correcting = false;
    try {
        DM1->call(u"AccTrashRestore", {});
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TAccForm1::done(int result)
{
    endCorrection();
    // CloseDataSets is called only outside update mode; the local lists are closed in both cases.
    if (!UpdateMode) {
        try {
            DM1->call(u"CloseDataSets", {});
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
    closeLists();
    TBaseForm::done(result);
}

} // namespace korvalis
