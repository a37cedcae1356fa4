/*
 * The balance-sheet and profit-and-loss window: the view button runs runClosingStatements over the
 * two dates, and fill copies the result into four item models shown on two tabs. The base report
 * form's grid is moved into the first tab to show the cost of goods sold, and its lower panel is
 * hidden. Printing reads the models back through printData, choosing the balance sheet or the
 * statement by the tab shown. Closing the dialog closes the data-module datasets a run may have
 * opened.
 */
#include "client/ledger/reports/taraznamehform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/closingreports.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/stockvaluation.h"
#include "common/core/jalali.h"
#include "common/ui/tmb.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace korvalis {

namespace {

// Grey marks cells without text; green shades the balance sheet's total rows.
const QColor kEmptyCell(0xAE, 0xAE, 0xAE);
const QColor kTotalRow(0xC0, 0xDC, 0xC0);

// A read-only, row-selecting grid with 22-pixel rows and no row numbers. DBGrid1 comes from the
// base form instead and gets the same set-up by hand in the constructor.
QTableView *statementGrid(const char *name, QStandardItemModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void fillLines(QStandardItemModel *model, const QList<StatementLine> &lines)
{
    // Each fill replaces all rows, so running again never piles up old lines; the column count set
    // at construction stays.
    model->removeRows(0, model->rowCount());
    for (const StatementLine &l : lines) {
        QList<QStandardItem *> row;
        for (const QString &text : {l.Name1, l.Cost1, l.Sum1}) {
            auto *item = new QStandardItem(text);
            // Empty cells are greyed, which sets off header-only lines and lines without a
            // subtotal.
            if (text.isEmpty())
                item->setBackground(kEmptyCell);
            row << item;
        }
        row[1]->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row[2]->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        model->appendRow(row);
    }
}

void fillBalance(QStandardItemModel *model, const QList<BalanceRow> &rows)
{
    model->removeRows(0, model->rowCount());
    for (const BalanceRow &r : rows) {
        auto *name = new QStandardItem(r.CollName);
        // The group number is kept under Qt::UserRole on the name cell.
        name->setData(r.Coll, Qt::UserRole);
        auto *amount = new QStandardItem(r.C1);
        amount->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Rows numbered above 10000 are shaded, which among the added rows is only the total at
        // 10001; the stock and profit rows at 10000 are not.
        if (r.Coll > kBalanceAddedRow) {
            name->setBackground(kTotalRow);
            amount->setBackground(kTotalRow);
        }
        model->appendRow({name, amount});
    }
}

// Reads every cell back as its display text, row by row, for printing.
QList<QStringList> lineTexts(const QStandardItemModel *model)
{
    QList<QStringList> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

} // namespace

TTaraznamehForm1::TTaraznamehForm1(QWidget *parent)
    : TReportForm(QStringLiteral("ترازنامه و صورتحساب سود و زيان"), parent)
{
    setObjectName(QStringLiteral("TaraznamehForm1"));
    // Positions are (row, column) in the base form's top layout; the button sits in column 4 and
    // column 5 stretches to keep the controls together.
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, 0);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ :"), 0, 2);
    BitBtn3 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    topLayout()->addWidget(BitBtn3, 0, 4);
    topLayout()->setColumnStretch(5, 1);
    runOnLeaving(Edit2, BitBtn3);

    StTemp = new QStandardItemModel(0, 3, this);
    StTemp->setObjectName(QStringLiteral("StTemp"));
    SoodTemp = new QStandardItemModel(0, 3, this);
    SoodTemp->setObjectName(QStringLiteral("SoodTemp"));
    for (QStandardItemModel *m : {StTemp, SoodTemp})
        m->setHorizontalHeaderLabels(
            {QStringLiteral("عنوان حساب"), QStringLiteral("مانده بستانكار"), QStringLiteral("مبلغ")});
    Assets = new QStandardItemModel(0, 2, this);
    Assets->setHorizontalHeaderLabels({QStringLiteral("دارائيها"), QStringLiteral("مانده پايان دوره")});
    Liabilities = new QStandardItemModel(0, 2, this);
    Liabilities->setHorizontalHeaderLabels(
        {QStringLiteral("بدهي و سرمايه"), QStringLiteral("مانده پايان دوره")});

    // The grid of the report machinery shows the cost of goods sold.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // replaceWidget takes DBGrid1 out of the form's layout so it can be reparented into the first
    // tab's group box below.
    layout()->replaceWidget(DBGrid1, PageControl1);
    Panel2->hide();
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *statement = new QVBoxLayout(TabSheet1);
    auto *box1 = new QGroupBox(QStringLiteral("بهاي تمام شده کالاي فروش رفته"), TabSheet1);
    auto *box2 = new QGroupBox(QStringLiteral("حساب عملکرد سود و زيان"), TabSheet1);
    DBGrid1->setParent(box1);
    DBGrid1->setModel(StTemp);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(box1))->addWidget(DBGrid1);
    DBGrid2 = statementGrid("DBGrid2", SoodTemp, box2);
    (new QVBoxLayout(box2))->addWidget(DBGrid2);
    statement->addWidget(box1);
    statement->addWidget(box2, 1);
    // Both statement grids get fixed 22-pixel rows and 330- and 150-pixel title and amount
    // columns, so the two boxes line up; the subtotal column stretches.
    for (QTableView *g : {DBGrid1, DBGrid2}) {
        g->horizontalHeader()->hide();
        g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        g->verticalHeader()->setDefaultSectionSize(22);
        g->setColumnWidth(0, 330);
        g->setColumnWidth(1, 150);
    }
    // The five lines of the cost of goods sold without scrolling.
    DBGrid1->setFixedHeight(5 * 22 + 2 * DBGrid1->frameWidth() + 2);
    resize(900, 680);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *sheet = new QHBoxLayout(TabSheet2);
    DBGrid3 = statementGrid("DBGrid3", Assets, TabSheet2);
    DBGrid4 = statementGrid("DBGrid4", Liabilities, TabSheet2);
    for (QTableView *g : {DBGrid3, DBGrid4}) {
        // Only the name column gets a width; the amount column stretches as the last section.
        g->setColumnWidth(0, 230);
        sheet->addWidget(g);
    }
    PageControl1->addTab(TabSheet1, QStringLiteral("صورتحساب سود و زيان"));
    PageControl1->addTab(TabSheet2, QStringLiteral("ترازنامه"));
    // The balance-sheet tab is shown first, so printing defaults to the balance sheet until the
    // other tab is chosen.
    PageControl1->setCurrentWidget(TabSheet2);

    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("چاپ"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));
    connect(BitBtn3, &QPushButton::clicked, this, &TTaraznamehForm1::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TTaraznamehForm1::BitBtn1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TTaraznamehForm1::~TTaraznamehForm1() = default;

void TTaraznamehForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    announceCaption();
    // The start date defaults to the first day of the working year: 14020715 becomes 14020000 +
    // 101 = 14020101.
    Edit1->setDate(State.WorkingDate / 10000 * 10000 + 101);
    Edit2->setDate(State.WorkingDate);
    Edit1->setFocus();
}

void TTaraznamehForm1::done(int result)
{
    // Closes the shared data-module datasets that a run leaves open before the dialog finishes.
    DM1->CollRoundQuery1->Close();
    DM1->ClientDataSet1->Close();
    DM1->ClientDataSet2->Close();
    TReportForm::done(result);
}

void TTaraznamehForm1::BitBtn3Click()
{
    // Leaving "تا تاريخ" for the button runs it too; the control that
    // started the run is the one disabled meanwhile.
    QWidget *starter = qobject_cast<QWidget *>(sender());
    run(starter ? starter : BitBtn3);
}

void TTaraznamehForm1::run(QWidget *starter)
{
    // Nothing runs when datesReal rejects either date.
    if (!datesReal({Edit1, Edit2}))
        return;
    // Pending events other than user input are handled first, letting the window repaint before
    // the long run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Disabled, the control loses the focus to nothing: it takes it back
    // once enabled, so that the keyboard goes on from where the run started.
    const bool focused = starter->hasFocus();
    starter->setEnabled(false);
    MB->WaitMessage1(1);
    // The guard closes the wait message and re-enables the starter even if the run throws. Focus
    // goes back only when the starter had it and the window is still visible.
    const auto restore = qScopeGuard([this, starter, focused] {
        MB->close();
        starter->setEnabled(true);
        if (focused && isVisible())
            starter->setFocus(Qt::OtherFocusReason);
    });
    // The dates are read once, so the statements and the stock values all use the same range.
    const int from = Edit1->date(), to = Edit2->date();
    DataSetStatementRunner runner(*DM1->ClientDataSet1);
    // The stock at the two dates and the groups, read as one book.
    StockValueReuse reuse;
    // The result is kept in m_statements, so statements() and fill both see the last run.
    m_statements = runClosingStatements(
        runner, [](int date) { return DM1->GetStoragePriceMojudiIn(date); }, from, to);
    fill();
}

void TTaraznamehForm1::fill()
{
    fillLines(StTemp, m_statements.profit.goodsSold);
    fillLines(SoodTemp, m_statements.profit.operating);
    fillBalance(Assets, m_statements.balance.assets);
    fillBalance(Liabilities, m_statements.balance.liabilities);
}

TarazNamehPrint TTaraznamehForm1::printData() const
{
    TarazNamehPrint p;
    // The tab shown at print time decides the report: the balance sheet only when TabSheet2 is
    // current.
    p.balanceSheet = PageControl1->currentWidget() == TabSheet2;
    QString second;
    headerLines(p.businessName, second);
    p.toDate = Edit2->text();
    p.rangeTitle = QStringLiteral("حساب عملکرد سود و زيان از تاريخ ") + Edit1->text() +
                   QStringLiteral(" تا ") + Edit2->text();
    // Assets and liabilities print side by side, row r of each; the shorter list is padded with
    // empty cells so every row has four columns.
    for (int r = 0; r < std::max(Assets->rowCount(), Liabilities->rowCount()); ++r) {
        const auto text = [](const QStandardItemModel *m, int row, int column) {
            return row < m->rowCount() ? m->index(row, column).data().toString() : QString();
        };
        p.sides << QStringList{text(Assets, r, 0), text(Assets, r, 1), text(Liabilities, r, 0),
                               text(Liabilities, r, 1)};
    }
    p.goodsSold = lineTexts(StTemp);
    p.operating = lineTexts(SoodTemp);
    p.workingDate = DateToStr1(State.WorkingDate);
    // The time is taken when the print data is built.
    p.printTime = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    return p;
}

void TTaraznamehForm1::BitBtn1Click()
{
    TarazNamehReport report(printData());
    printReport(report, true, false, this);
}

} // namespace korvalis
