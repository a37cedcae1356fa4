/*
 * Browses accounting vouchers through two datasets held by DM1. AccountQuery1 lists the vouchers,
 * either a date range (BitBtn5Click) or a single number (SanadView), and AccountDetailQuery1 holds
 * the rows of the current voucher. Panel2Click sums those rows into three labels, and alignTotals
 * keeps each label under its grid column. The pop-up menu deletes or reverses a voucher, or hands
 * it to the TAccForm1 editor for correction; each action first passes refusedByOrigin and
 * afterwards reloads the rows. m_serving marks a modal SanadView call so that showEvent does not
 * reset the range, and done clears it and closes both datasets.
 */
#include "client/ledger/vouchers/sanadviewform1.h"

#include "client/ledger/vouchers/voucherentry.h"
#include "client/parts/grid/gridbinding.h"
#include "client/print/ledgerreports.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/dateinput.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/voucherorigin.h"
#include "ui_sanadviewform1.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

namespace korvalis {

namespace {

// Pairs of field name and title from which GridBinding builds the columns. alignTotals finds Bed,
// Bes and Joze in the row grid by these field names, so renaming one hides its total.
const QList<GridColumn> kVoucherColumns = {
    {"SanadNum", u"شماره سند"}, {"Date11", u"تاريخ"}, {"UserName", u"نام اپراتور"}};
const QList<GridColumn> kRowColumns = {{"MoienNo", u"شماره حساب"}, {"MoienName", u"عنوان حساب"},
                                       {"Bed", u"بدهكار"},         {"Bes", u"بستانكار"},
                                       {"Joze", u"مبلغ جزء"},      {"Descr", u"شرح"}};

// True only when the main window exists and reports the named item as offered. With no MainForm,
// every menu entry that depends on it stays disabled.
bool offered(const char *item)
{
    return MainForm && MainForm->itemOffered(QString::fromLatin1(item));
}

} // namespace

TSanadViewForm1::TSanadViewForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::SanadViewForm1>())
{
    ui->setupUi(this);
    // The range's dates take the keys every date box takes.
    takeDate(ui->Edit1);
    takeDate(ui->Edit2);
    setEnterMovesFocus(true);
    // The list sorts by a clicked title: the date by the date itself, the
    // operator by the last name.
    auto *vouchers = new GridBinding(ui->DBGrid1, DM1->AccountQuery1, kVoucherColumns, this);
    vouchers->sortOnTitleClick({{QStringLiteral("Date11"), QStringLiteral("Date1")},
                                {QStringLiteral("UserName"), QStringLiteral("LastName")}});
    // Kept because alignTotals asks this binding which grid column holds each summed field.
    m_rows = new GridBinding(ui->DBGrid2, DM1->AccountDetailQuery1, kRowColumns, this);
    TMB::artgrid(ui->DBGrid1);
    TMB::artgrid(ui->DBGrid2);
    // DM1 keeps this hook so other code can refresh the totals. It acts only while the viewer is
    // visible, and the destructor clears it so DM1 never calls into a destroyed form.
    DM1->SanadViewPanel2Click = [this] {
        if (isVisible())
            Panel2Click();
    };
    // The totals are realigned whenever a section is resized, the header's layout changes or the
    // grid scrolls sideways.
    connect(ui->DBGrid2->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { alignTotals(); });
    connect(ui->DBGrid2->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            [this] { alignTotals(); });
    connect(ui->DBGrid2->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { alignTotals(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSanadViewForm1::BitBtn1Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TSanadViewForm1::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TSanadViewForm1::BitBtn5Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The button and a double click on either grid all open the related invoice.
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TSanadViewForm1::DBGrid2DblClick);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TSanadViewForm1::DBGrid2DblClick);
    connect(ui->DBGrid2, &QTableView::doubleClicked, this, &TSanadViewForm1::DBGrid2DblClick);

    PopupMenu1 = new QMenu(this);
    QAction *related = PopupMenu1->addAction(QStringLiteral("مشاهده فاكتورهاي مرتبط"));
    QAction *turnover = PopupMenu1->addAction(QStringLiteral("وضعيت گردش حساب"));
    PopupMenu1->addSeparator();
    QAction *remove = PopupMenu1->addAction(QStringLiteral("حذف سند"));
    QAction *correct = PopupMenu1->addAction(QStringLiteral("تصحيح سند"));
    QAction *reverse = PopupMenu1->addAction(QStringLiteral("سند معكوس"));
    // Enabling is recomputed on every opening, so a change of access level or of offered items
    // takes effect at once. Delete, correct and reverse need State.UserAccessLevel equal to 1, and
    // related invoices need both items offered.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [=] {
        related->setEnabled(offered("N66") && offered("N67"));
        turnover->setEnabled(offered("N81"));
        const bool administrator = State.UserAccessLevel == 1;
        remove->setEnabled(administrator);
        correct->setEnabled(administrator);
        reverse->setEnabled(administrator);
    });
    connect(related, &QAction::triggered, this, &TSanadViewForm1::DBGrid2DblClick);
    // Does nothing without a current row; otherwise it passes that row's MoienNo to SHowReportFor
    // of the TAccRoundRptForm1 window.
    connect(turnover, &QAction::triggered, this, [] {
        if (!DM1->AccountDetailQuery1->Active() || DM1->AccountDetailQuery1->IsEmpty())
            return;
        const int moien = DM1->AccountDetailQuery1->FieldByName(QStringLiteral("MoienNo")).AsInteger();
        Windows().use(QStringLiteral("TAccRoundRptForm1"), [moien](QDialog &w) {
            QMetaObject::invokeMethod(&w, "SHowReportFor", Q_ARG(int, moien));
        });
    });
    connect(remove, &QAction::triggered, this, &TSanadViewForm1::DeleteSanadClick);
    connect(correct, &QAction::triggered, this, &TSanadViewForm1::UpdateSanadClick);
    connect(reverse, &QAction::triggered, this, &TSanadViewForm1::ReverseSanadClick);
    // Both grids pop up the same menu. The click point arrives in viewport coordinates and is
    // mapped to global ones.
    for (QTableView *grid : {ui->DBGrid1, ui->DBGrid2})
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &at) { PopupMenu1->popup(grid->viewport()->mapToGlobal(at)); });
}

TSanadViewForm1::~TSanadViewForm1()
{
    // The destructor may run after DM1 is gone, hence the check before clearing the hook.
    if (DM1)
        DM1->SanadViewPanel2Click = nullptr;
}

void TSanadViewForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // While a SanadView call is being served, the voucher it loaded must stay, so the reset below
    // is skipped.
    if (m_serving)
        return;
    // Every other showing starts afresh: both lists are closed and the range runs from the first
    // day of the working date's year to the working date. With the rows closed, Panel2Click sums
    // an empty list.
    DM1->AccountDetailQuery1->Close();
    DM1->AccountQuery1->Close();
    ui->Edit1->setFocus();
    ui->Edit1->setText(DateToStr1(firstDayOfYear(State.WorkingDate)));
    ui->Edit2->setText(DateToStr1(State.WorkingDate));
    Panel2Click();
}

void TSanadViewForm1::resizeEvent(QResizeEvent *event)
{
    TBaseForm::resizeEvent(event);
    alignTotals();
}

// Clearing m_serving here ensures a later ordinary showing resets the lists again.
void TSanadViewForm1::done(int result)
{
    m_serving = false;
    DM1->AccountDetailQuery1->Close();
    DM1->AccountQuery1->Close();
    TBaseForm::done(result);
}

// Selects one voucher by number, with both dates 0 and X true; BitBtn5Click sets the opposite
// combination. If the viewer is already visible it only switches the list. Otherwise it runs
// modally with m_serving set, so showEvent keeps this voucher.
void TSanadViewForm1::SanadView(int number)
{
    ClientDataSet *vouchers = DM1->AccountQuery1;
    DM1->AccountDetailQuery1->Close();
    vouchers->Close();
    vouchers->ParamByName(QStringLiteral("Date1")).setValue(0);
    vouchers->ParamByName(QStringLiteral("Date2")).setValue(0);
    vouchers->ParamByName(QStringLiteral("X")).setValue(true);
    vouchers->ParamByName(QStringLiteral("SanadNum")).setValue(number);
    vouchers->Open();
    if (!DM1->AccountDetailQuery1->Active())
        DM1->AccountDetailQuery1->Open();
    Panel2Click();
    ui->BitBtn2->setFocus();
    if (isVisible())
        return;
    m_serving = true;
    exec();
    m_serving = false;
}

void TSanadViewForm1::BitBtn5Click()
{
    // The end date is checked first. StrToDate gives 0 for a date it cannot read, and focus goes
    // to the offending box without reloading anything.
    const int to = MB->StrToDate(ui->Edit2);
    if (to == 0) {
        ui->Edit2->setFocus();
        return;
    }
    const int from = MB->StrToDate(ui->Edit1);
    if (from == 0) {
        ui->Edit1->setFocus();
        return;
    }
    ClientDataSet *vouchers = DM1->AccountQuery1;
    DM1->AccountDetailQuery1->Close();
    vouchers->Close();
    vouchers->ParamByName(QStringLiteral("Date1")).setValue(from);
    vouchers->ParamByName(QStringLiteral("Date2")).setValue(to);
    vouchers->ParamByName(QStringLiteral("X")).setValue(false);
    vouchers->ParamByName(QStringLiteral("SanadNum")).setValue(0);
    vouchers->Open();
    Panel2Click();
}

// Reads Bed, Bes and Joze of every row as text and adds them up with sumRows. For example, rows
// with Bed 500/0 and Bes 0/500 show 500 under both debit and credit.
void TSanadViewForm1::Panel2Click()
{
    QList<ShownRow> shown;
    ClientDataSet *rows = DM1->AccountDetailQuery1;
    if (rows->Active()) {
        const int at = rows->RecNo();
        rows->First();
        while (!rows->Eof()) {
            shown.append({rows->FieldByName(QStringLiteral("Bed")).AsString(),
                          rows->FieldByName(QStringLiteral("Bes")).AsString(),
                          rows->FieldByName(QStringLiteral("Joze")).AsString()});
            rows->Next();
        }
        // The cursor is put back so the selected row survives the scan. RecNo is 0 when there is
        // no row to return to.
        if (at > 0)
            rows->setRecNo(at);
    }
    const VoucherTotals t = sumRows(shown);
    ui->Label3->setText(IntToStr1(t.debit));
    ui->Label4->setText(IntToStr1(t.credit));
    ui->Label5->setText(IntToStr1(t.amount));
    alignTotals();
}

// Each total stands under its column of the row grid, as wide as it.
void TSanadViewForm1::alignTotals()
{
    QHeaderView *header = ui->DBGrid2->horizontalHeader();
    const QList<std::pair<QLabel *, const char *>> totals{
        {ui->Label3, "Bed"}, {ui->Label4, "Bes"}, {ui->Label5, "Joze"}};
    for (const auto &[label, field] : totals) {
        const int column = m_rows->columnOf(field);
        // A total whose column is missing or hidden is hidden too, rather than left in a stale
        // place.
        if (column < 0 || ui->DBGrid2->isColumnHidden(column)) {
            label->setVisible(false);
            continue;
        }
        // The section's left edge is taken in header-viewport coordinates, which already include
        // horizontal scrolling, and then mapped through the form into Panel2.
        const QPoint left = ui->Panel2->mapFrom(
            this, header->viewport()->mapTo(this, QPoint(header->sectionViewportPosition(column), 0)));
        label->setGeometry(left.x(), 2, header->sectionSize(column), 22);
        label->setAlignment(Qt::AlignCenter);
        label->setVisible(true);
    }
    // Label2 is sized to its text and kept 4 pixels from Panel2's right edge.
    ui->Label2->adjustSize();
    ui->Label2->move(ui->Panel2->width() - ui->Label2->width() - 4, 4);
}

// Gives -1 when the list is closed or empty, otherwise the SanadNum of the current voucher;
// callers test for a negative value.
int TSanadViewForm1::currentSanad() const
{
    ClientDataSet *vouchers = DM1->AccountQuery1;
    if (!vouchers->Active() || vouchers->IsEmpty())
        return -1;
    return vouchers->FieldByName(QStringLiteral("SanadNum")).AsInteger();
}

// A voucher with no origin passes. Any other origin shows the shared error with the origin's text
// and refuses the action.
bool TSanadViewForm1::refusedByOrigin(int sanad)
{
    const int origin = DM1->VoucherOrigin(sanad);
    if (origin == VoucherOriginCode::None)
        return false;
    MB->CreateError(SharedMessage::VoucherHasOrigin, VoucherOriginText(origin));
    return true;
}

// Reloads the rows for the voucher current in the list and refreshes the totals. The list itself
// is not reopened here.
void TSanadViewForm1::reopenRows()
{
    ClientDataSet *rows = DM1->AccountDetailQuery1;
    rows->Close();
    rows->ParamByName(QStringLiteral("SanadNum")).setValue(currentSanad());
    rows->Open();
    Panel2Click();
}

void TSanadViewForm1::DeleteSanadClick()
{
    const int sanad = currentSanad();
    if (sanad < 0 || refusedByOrigin(sanad))
        return;
    // CreateError returns the operator's answer to the question; anything but yes stops before the
    // server is called.
    if (!MB->CreateError(SharedMessage::DeleteVoucherQuestion, QString::number(sanad)))
        return;
    // The server call runs inside saveGuarded with CannotSaveData as its failure message, and the
    // rows are then reloaded.
    saveGuarded(
        [sanad] {
            DM1->call(u"DeleteSanad", {{u"SanadNum", sanad}});
        },
        {}, SharedMessage::CannotSaveData);
    reopenRows();
}

void TSanadViewForm1::UpdateSanadClick()
{
    const int sanad = currentSanad();
    if (sanad < 0 || refusedByOrigin(sanad))
        return;
    // The voucher number is set before the correction mode, through the editor's properties, so
    // the editor sees both when shown.
    Windows().show(QStringLiteral("TAccForm1"), [sanad](QDialog &editor) {
        editor.setProperty("UpdateSanadNum", sanad);
        editor.setProperty("IsCorrection", true);
    });
    reopenRows();
}

void TSanadViewForm1::ReverseSanadClick()
{
    const int sanad = currentSanad();
    if (sanad < 0 || refusedByOrigin(sanad))
        return;
    // A voucher that already has a reverse is refused before the question is asked.
    if (DM1->call(u"SanadReverseExist", {{u"SanadNum", sanad}}).toBool()) {
        MB->CreateError(SharedMessage::ReversedAlready, QString());
        return;
    }
    if (!MB->CreateError(SharedMessage::ReverseVoucherQuestion, QString::number(sanad)))
        return;
    saveGuarded(
        [sanad] {
            DM1->call(u"SanadReverse", {{u"SanadNum", sanad}});
        },
        {}, SharedMessage::CannotSaveData);
    reopenRows();
}

void TSanadViewForm1::DBGrid2DblClick()
{
    const int sanad = currentSanad();
    if (sanad < 0)
        return;
    // A sale invoice takes precedence; the purchase invoice is looked up only when no sale number
    // of 1 or more is found.
    const int sale = DM1->call(u"GetSelFactNum", {{u"SanadNum", sanad}}).toInt();
    if (sale >= 1) {
        Windows().use(QStringLiteral("TSelFactorRptForm1"),
                      [sale](QDialog &w) { QMetaObject::invokeMethod(&w, "ShowFactor", Q_ARG(int, sale)); });
        return;
    }
    const int purchase = DM1->call(u"GetBuyFactNum", {{u"SanadNum", sanad}}).toInt();
    if (purchase > 0)
        Windows().use(QStringLiteral("TBuyFactorRptForm1"), [purchase](QDialog &w) {
            QMetaObject::invokeMethod(&w, "ShowFactor", Q_ARG(int, purchase));
        });
}

void TSanadViewForm1::BitBtn1Click()
{
    printVouchers(0);
}

void TSanadViewForm1::BitBtn4Click()
{
    const int sanad = currentSanad();
    // A current voucher is printed only when its number is positive.
    if (sanad > 0)
        printVouchers(sanad);
}

// With only 0 or less, every listed voucher is printed; otherwise just the one whose SanadNum
// matches. For each voucher it visits, the row dataset is read from its first row, and the debit
// and credit totals come from sumRows.
void TSanadViewForm1::printVouchers(int only)
{
    ClientDataSet *vouchers = DM1->AccountQuery1;
    ClientDataSet *rows = DM1->AccountDetailQuery1;
    if (!vouchers->Active())
        return;
    QList<VoucherPrint> printed;
    const int at = vouchers->RecNo();
    vouchers->First();
    while (!vouchers->Eof()) {
        const int sanad = vouchers->FieldByName(QStringLiteral("SanadNum")).AsInteger();
        if (only <= 0 || sanad == only) {
            VoucherPrint v;
            v.sanadNum = sanad;
            v.date = vouchers->FieldByName(QStringLiteral("Date11")).AsString();
            v.userName = vouchers->FieldByName(QStringLiteral("UserName")).AsString();
            QList<ShownRow> shown;
            if (rows->Active()) {
                rows->First();
                while (!rows->Eof()) {
                    const QString bed = rows->FieldByName(QStringLiteral("Bed")).AsString();
                    const QString bes = rows->FieldByName(QStringLiteral("Bes")).AsString();
                    v.rows.append({rows->FieldByName(QStringLiteral("MoienName")).AsString(),
                                   rows->FieldByName(QStringLiteral("Descr")).AsString(), bed, bes});
                    shown.append({bed, bes});
                    rows->Next();
                }
            }
            const VoucherTotals t = sumRows(shown);
            v.debitTotal = IntToStr1(t.debit);
            v.creditTotal = IntToStr1(t.credit);
            printed.append(v);
        }
        vouchers->Next();
    }
    // The list's cursor is restored after the walk, as in Panel2Click.
    if (at > 0)
        vouchers->setRecNo(at);
    QString header, second;
    DM1->Get12Row(header, second);
    VoucherReport report(header, printed);
    // A printing failure is logged through AddException instead of leaving this method.
    try {
        printReport(report, MainForm && MainForm->itemChecked(QStringLiteral("N238")), false, this);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

} // namespace korvalis
