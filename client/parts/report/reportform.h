#pragma once

#include "client/parts/grid/gridbinding.h"
#include "client/parts/report/reportcore.h"
#include "client/shell/baseform.h"

#include <QList>
#include <QPointer>
#include <functional>

class QGridLayout;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;

namespace korvalis {

class DateEdit;
class ReportOutput;
class TotalsBar;

// The report window every account and trade report derives from: a top
// panel for the report's own controls (Panel1), the grid (DBGrid1) on a
// dataset through a GridBinding, the totals bar (Panel2), a bottom row of
// buttons, a busy indicator over the grid (Animate1) and the grid's pop-up
// menu (PopupMenu1). It does what every report does the same way:
//
// - the date range: DateEdits read as the date edits do; the report runs
//   when the focus leaves the "to" edit for the run button by the keyboard
//   (runOnLeaving), or when that button is clicked; the dates and the run
//   button close the top panel's Tab order, so Tab from the "to" date runs
//   the report and no option is passed over once it has run;
// - running: the grid stops painting and the busy indicator shows until the
//   run ends (Busy), also when it fails;
// - the grid: striped, the columns sized, a title click sorts by the
//   column's field or its sort pair (Date11 by Date1, ...);
// - drill-downs: pop-up items offered only when the operator may use the
//   main-menu items they lead to;
// - export of the grid to an xlsx file named after the window; printing
//   through the grid printer or a layout of the report's own, previewed when
//   the main menu's preview option is checked.
class TReportForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TReportForm(const QString &caption, QWidget *parent = nullptr);
    ~TReportForm() override;

    QWidget *Panel1;
    QTableView *DBGrid1;
    TotalsBar *Panel2;
    QWidget *BottomPanel;
    QProgressBar *Animate1;
    QMenu *PopupMenu1;

    // Where an export goes without asking (tests); empty asks with the main
    // window's save dialog.
    QString ExportFile;

    // False keeps chart windows hidden (tests read LastChart then).
    bool ShowCharts = true;
    // The values of the last chart, one list per series.
    QList<QList<qint64>> LastChart;

    GridBinding *binding() const { return m_binding; }
    // The edits whose leaving by the keyboard runs the report, each with
    // its run button, in the order they were named (runOnLeaving).
    QList<std::pair<QWidget *, QPushButton *>> runsOnLeaving() const { return m_runOnLeaving; }

    // While a report runs: the grid does not paint and the busy indicator
    // shows; both come back when the scope ends.
    class Busy
    {
    public:
        explicit Busy(TReportForm *form);
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        TReportForm *m_form;
    };

public slots:
    // Exports the grid: the file named after the caption, shared message 62
    // when written.
    void exportGrid();

protected:
    // The grid on a dataset with its column table and sort pairs.
    void bindGrid(ClientDataSet *dataSet, QList<GridColumn> columns, QList<report::SortPair> sortPairs = {});
    // A labelled date edit in the top panel's grid layout at (row, column).
    DateEdit *addDateEdit(const char *name, const QString &caption, int row, int column);
    // A labelled widget in the top panel at (row, column).
    void addLabelled(QWidget *control, const QString &caption, int row, int column);
    QGridLayout *topLayout() const { return m_top; }
    // A button of the bottom row (right to left in the order added).
    QPushButton *addButton(const char *name, const QString &caption);
    // A pop-up item of the grid, offered as `item` says.
    QAction *addDrillDown(const report::DrillDown &item, const std::function<void()> &run);
    // A report of a running balance over `rows`, one row a voucher's line:
    // each row keeps its balance as text in the field "Mandeh" (`width`
    // characters), and the pop-up offers N1 "مشاهده فاكتورهاي مرتبط" (N66 or
    // N67 offered; a double click on a row too) and N3 "مشاهده كل سند" (N81),
    // which run `invoices` and `voucher` with the current row's voucher
    // (SanadNum; nothing runs without a row). Before bindGrid.
    void setUpRunningBalance(ClientDataSet *rows, int width, std::function<void(int sanad)> invoices,
                             std::function<void(int sanad)> voucher);
    // The report runs when the focus leaves `edit` for `run` by the keyboard.
    // The dates (the top panel's date edits), the edits that run the report
    // and `run` close the top panel's Tab order, in that order, so that Tab
    // from the last of them runs it; set once the window is polished.
    void runOnLeaving(QWidget *edit, QPushButton *run);

    // The main window offers the item to the operator (false without one).
    static bool offered(const QString &item);
    // The print options (column and row rules, preview) of the main menu.
    static bool previewChecked();

    // The walk's step: lets the message loop run now and then so the window
    // stays alive on a long report.
    static std::function<void()> stepper();

    // Reads a date range from two edits, the from date first; an invalid
    // date shows the date message and takes the focus. False then.
    static bool readRange(QLineEdit *fromEdit, QLineEdit *toEdit, int &from, int &to);

    // The monthly chart of one or two named statements taking D1 and D2
    // (and `params`), months from `fromMonth` to `toMonth` (yyyymm), titled
    // with the caption; a failure is logged.
    void showChart(const QString &sql1, const QString &sql2, const QVariantMap &params, const QString &title1,
                   const QString &title2, int fromMonth, int toMonth);

    // Prints the grid through the grid printer: sum fields with their texts,
    // and the three title lines.
    void printGrid(const QList<const char *> &sumFields, const QStringList &sumTexts, const QString &title1,
                   const QString &title2, const QString &title3);
    // Prints or previews a layout of the report's own.
    void printDocument(class ReportDocument &document);
    // The two header lines printed above reports; empty (the failure
    // logged) when the server cannot give them.
    static void headerLines(QString &first, QString &second);

    // Takes a field out of the grid from now on, also after the dataset
    // reopens.
    void hideColumn(const char *field);

    // Resets the title fonts and the order of the grid's dataset.
    void clearSort();

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void titleClicked(int column);
    // The Tab order of the report's own controls: the options, then the
    // dates and the run button, then the grid.
    void orderTabStops();

    QGridLayout *m_top;
    GridBinding *m_binding = nullptr;
    QList<report::SortPair> m_sortPairs;
    QList<const char *> m_hidden;
    QList<std::pair<QAction *, report::DrillDown>> m_drillDowns;
    QList<std::pair<QWidget *, QPushButton *>> m_runOnLeaving;
    int m_busy = 0;
};

} // namespace korvalis
