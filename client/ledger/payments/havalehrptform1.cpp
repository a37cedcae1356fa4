/*
 * Lists the money transfers of one direction between two dates and totals their amounts; from here
 * the user can print, chart, export, delete or correct them. The constructor builds the direction
 * buttons, the date range and the buttons, binds the grid to DM1->HavalehQuery1, and replaces the
 * header click with a reorder done on the server. reopen is the one path that refreshes the query:
 * it copies the direction, the dates and the chosen order into the query's parameters, reopens it
 * and sums Cost1 into the footer. The view button, a title click on an open list and a deletion
 * all go through it. Printing reads its title and dates back from the query's parameters.
 * Correction opens the incoming or outgoing transfer window in edit mode, filled from the current
 * row.
 */
#include "client/ledger/payments/havalehrptform1.h"

#include "client/ledger/payments/havalehinform1.h"
#include "client/ledger/payments/havalehoutform1.h"
#include "client/ledger/payments/payrules.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/havalehreport.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace korvalis {

namespace {

// titleClicked finds a clicked field's index in this list, so reordering these entries changes
// which order a column title selects.
const QList<GridColumn> kColumns{
    {"CName", u"نام طرف حساب", 180},
    {"Cost1", u"مبلغ", 120, ColumnFormat::Text, true, Qt::AlignLeft | Qt::AlignVCenter},
    {"Date2", u"تاريخ", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"BankName", u"نام بانك", 110},
    {"ShobehName", u"نام شعبه", 110},
    {"Descr", u"شرح", 200},
};

// Shown as the grid's tooltip after each view and cleared once a title has been clicked.
const QString kSortHint = QStringLiteral("جهت مرتب سازي اطلاعات روي ستون مورد نظر كليك نمائيد");

// Reads a field of the current row as text; both the total and the printed rows read the list this
// way.
QString field(ClientDataSet *ds, const char *name)
{
    return ds->FieldByName(QLatin1String(name)).AsString();
}

} // namespace

THavalehRptForm1::THavalehRptForm1(QWidget *parent)
    : TReportForm(QStringLiteral("حواله هاي وارده و صادره"), parent)
{
    QGridLayout *top = topLayout();
    RadioButton1 = new QRadioButton(QStringLiteral("حواله هاي صادره"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("حواله هاي وارده"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    top->addWidget(RadioButton1, 0, 0);
    top->addWidget(RadioButton2, 1, 0);
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, 1);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ:"), 1, 1);
    BitBtn1 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    top->addWidget(BitBtn1, 1, 3);
    top->setColumnStretch(4, 1);
    runOnLeaving(Edit2, BitBtn1);

    bindGrid(DM1->HavalehQuery1, kColumns);
    // The list orders itself on the server: by date, by amount or by name.
    disconnect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, nullptr);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &THavalehRptForm1::titleClicked);
    // Footer amount "Label3": reopen writes the total into it and printing copies it.
    Panel2->addRow(QStringLiteral("مجموع:"), {"Label3"});

    BitBtn4 = addButton("BitBtn4", QStringLiteral("استخراج"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("چاپ"));
    BitBtn3 = addButton("BitBtn3", QStringLiteral("نمودار"));
    BitBtn5 = addButton("BitBtn5", QStringLiteral("خروج"));
    // Grid pop-up menu entries; each one acts on the current row of the query.
    Delete = addDrillDown({QStringLiteral("حذف    "), {}}, [this] { DeleteClick(); });
    Delete->setObjectName(QStringLiteral("N1"));
    Correct = addDrillDown({QStringLiteral("تصحيح   "), {}}, [this] { CorrectClick(); });
    Correct->setObjectName(QStringLiteral("N2"));

    connect(BitBtn1, &QPushButton::clicked, this, &THavalehRptForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &THavalehRptForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &THavalehRptForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TReportForm::exportGrid);
    // Exit rejects the dialog, which still passes through done and closes the query.
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::reject);
}

THavalehRptForm1::~THavalehRptForm1() = default;

void THavalehRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    // Each showing resets the range to run from the first of the working date's month to the
    // working date, and resets the direction to outgoing.
    Edit1->setDate(report::firstOfMonth(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
    RadioButton1->setChecked(true);
    // On the dates: Tab from the "to" date runs the report.
    Edit1->setFocus();
}

void THavalehRptForm1::done(int result)
{
    // Closes the list's query however the dialog ends.
    DM1->HavalehQuery1->Close();
    TReportForm::done(result);
}

void THavalehRptForm1::reopen()
{
    ClientDataSet *ds = DM1->HavalehQuery1;
    ds->Close();
    // Kind is true when the incoming button is checked and false for outgoing.
    ds->ParamByName(QStringLiteral("Kind")).setValue(RadioButton2->isChecked());
    ds->ParamByName(QStringLiteral("D1")).setValue(Edit1->date());
    ds->ParamByName(QStringLiteral("D2")).setValue(Edit2->date());
    // m_highlighted holds the order last chosen by a title click and is 0 until then; the D and C
    // parameters are recomputed from it on every reopen.
    const payments::HavalehOrder order = payments::havalehOrder(m_highlighted);
    ds->ParamByName(QStringLiteral("D")).setValue(order.D);
    ds->ParamByName(QStringLiteral("C")).setValue(order.C);
    ds->Open();
    // Walks every row, parsing each text amount and summing in 64 bits; for example, rows of 1500
    // and 2500 give 4000. The cursor then returns to the first row.
    qint64 total = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        total += StrToInt1(field(ds, "Cost1"));
    ds->First();
    Panel2->amount("Label3")->setText(IntToStr1(total));
}

void THavalehRptForm1::BitBtn1Click()
{
    int from = 0, to = 0;
    // Stops before touching the list when the date range is not accepted.
    if (!readRange(Edit1, Edit2, from, to))
        return;
    DBGrid1->setFocus();
    // Busy stays in place for the whole reopen; an exception from it goes to the application
    // handler instead of leaving the slot.
    const Busy busy(this);
    try {
        reopen();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    DBGrid1->setToolTip(kSortHint);
}

void THavalehRptForm1::titleClicked(int section)
{
    // The column's place in the list's own table (0 party, 1 amount, 2 date).
    const QString field = binding()->fieldOf(section);
    // Case-insensitive linear search for the clicked field. A field not in kColumns leaves column
    // equal to kColumns.size(), which is 6, and havalehOrder receives that value.
    int column = 0;
    while (column < kColumns.size() &&
           field.compare(QLatin1String(kColumns.at(column).field), Qt::CaseInsensitive))
        ++column;
    const payments::HavalehOrder order = payments::havalehOrder(column);
    // Only the highlighted value is kept; reopen derives D and C from it again.
    m_highlighted = order.highlighted;
    TMB::ClearColumnsFont(DBGrid1);
    // A title click before any view only records the order, and the next view uses it.
    if (DM1->HavalehQuery1->Active())
        reopen();
    DBGrid1->setToolTip(QString());
}

void THavalehRptForm1::BitBtn2Click()
{
    ClientDataSet *ds = DM1->HavalehQuery1;
    // There is nothing to print until the list has been viewed.
    if (!ds->Active())
        return;
    HavalehPrint p;
    // The title and dates come from the query's parameters, so the printout describes the list as
    // it was loaded even if the controls have changed since.
    p.title =
        ds->ParamByName(QStringLiteral("Kind")).AsBoolean() ? RadioButton2->text() : RadioButton1->text();
    p.from = DateToStr1(ds->ParamByName(QStringLiteral("D1")).AsInteger());
    p.to = DateToStr1(ds->ParamByName(QStringLiteral("D2")).AsInteger());
    // Rows are printed in grid column order; the cursor is reset to the first row afterwards.
    for (ds->First(); !ds->Eof(); ds->Next())
        p.rows << QStringList{field(ds, "CName"),    field(ds, "Cost1"),      field(ds, "Date2"),
                              field(ds, "BankName"), field(ds, "ShobehName"), field(ds, "Descr")};
    ds->First();
    p.total = Panel2->amount("Label3")->text();
    AccountListReport layout = havalehPrintForm1(p);
    printDocument(layout);
}

void THavalehRptForm1::BitBtn3Click()
{
    // Dividing by 100 drops the two lowest digits of each integer date, so 14020315 becomes 140203
    // and the chart covers whole months.
    showChart(QStringLiteral("HavalehChartOut"), QStringLiteral("HavalehChartIn"), {},
              QStringLiteral("صادره"), QStringLiteral("وارده"), Edit1->date() / 100, Edit2->date() / 100);
}

// ---- the pop-up menu -------------------------------------------------------------------

void THavalehRptForm1::DeleteClick()
{
    ClientDataSet *ds = DM1->HavalehQuery1;
    // Stops on a closed or empty list or a declined confirmation; here ClientCreateError returns
    // the user's answer.
    if (!ds->Active() || ds->IsEmpty() || !ClientCreateError(ClientMessage::DeleteRowQuestion))
        return;
    const int hno = ds->FieldByName(QStringLiteral("HNO")).AsInteger();
    // The voucher the list shows with the transfer: the server refuses the
    // deletion when another operator corrected or deleted the transfer since.
    const int shown = ds->FieldByName(QStringLiteral("SanadNum")).AsInteger();
    // The deletion empties the transfer's voucher itself; its header stays,
    // as every deleted voucher's does.
    try {
        // A failed deletion is reported, but the list is still reloaded so it shows what the
        // server now holds.
        DM1->call(u"DelHavale", {{u"HID", hno}, {u"SanadNum", shown}});
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    try {
        reopen();
    } catch (const std::exception &e) {
        // A failure while reloading after the deletion is only logged.
        AddException(QString::fromUtf8(e.what()));
    }
}

void THavalehRptForm1::CorrectClick()
{
    ClientDataSet *ds = DM1->HavalehQuery1;
    if (!ds->Active() || ds->IsEmpty())
        return;
    // The direction comes from the radio button currently checked.
    const bool outgoing = RadioButton1->isChecked();
    const int sanad = ds->FieldByName(QStringLiteral("SanadNum")).AsInteger();
    const int hno = ds->FieldByName(QStringLiteral("HNO")).AsInteger();
    const QString party = field(ds, "CName"), date = field(ds, "Date2"), cost = field(ds, "Cost1"),
                  bank = field(ds, "BankName"), branch = field(ds, "ShobehName"), descr = field(ds, "Descr");
    // The window is owned here and deleted when CorrectClick returns after exec.
    std::unique_ptr<THavalehForm> form;
    if (outgoing)
        form = std::make_unique<Thavalehoutform1>(this);
    else
        form = std::make_unique<Thavalehinform1>(this);
    form->EditMode = true;
    form->EditHNo = hno;
    form->EditSanadNum = sanad;
    // The window's fields are found by object name, so these names must exist in the transfer
    // window's form.
    form->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(date);
    form->findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(cost);
    form->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentText(bank);
    form->findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(branch);
    form->findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(descr);
    try {
        QString account;
        if (outgoing) {
            // For an outgoing transfer, the voucher's cheque out-values BankNo, ChekNum and Date1
            // come back from TelCheckInfo.
            const CallResult info = DM1->call(u"TelCheckInfo", {{u"SanadNum", sanad},
                                                                {u"TableName", QStringLiteral("CheckOut")},
                                                                {u"Date1", 0},
                                                                {u"ChekNum", QString()},
                                                                {u"BankNo", 0}});
            // Looks up the bank's ledger account name in ClientDataSet2; the cheque number and
            // date are filled in only when that lookup finds a row.
            ClientDataSet *b = DM1->ClientDataSet2;
            b->Close();
            b->setCommandText(QStringLiteral("BankLedgerAccount"));
            b->ParamByName(QStringLiteral("BankNo")).setValue(info.out<int>(u"BankNo"));
            b->Open();
            if (!b->IsEmpty()) {
                account = b->FieldByName(QStringLiteral("MoienName")).AsString();
                form->findChild<QLineEdit *>(QStringLiteral("Edit7"))->setText(info.out<QString>(u"ChekNum"));
                form->findChild<QLineEdit *>(QStringLiteral("Edit8"))
                    ->setText(DateToStr1(info.out<int>(u"Date1")));
            }
            b->Close();
        }
        // For an incoming transfer, or an outgoing one with no bank row, the account name comes
        // from the ledger account of the voucher's first row.
        if (account.isEmpty()) {
            DM1->GetMoienName(
                DM1->call(u"GetMoienFromACCDetail", {{u"SanadNum", sanad}, {u"RowNum", 1}}).toInt(), account);
        }
        form->EditAccountName = account;
        form->findChild<TDBLookupFrame1 *>(QStringLiteral("DBLookupFrame11"))->Edit1->setText(party);
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
        // On any failure the correction is abandoned without showing the window.
        return;
    }
    form->exec();
}

} // namespace korvalis
