/*
 * Builds the common report window and the behaviour its subclasses share. The constructor lays out
 * the top panel, the grid with its busy indicator, the totals bar and the bottom button row.
 * Subclasses then add their controls through addDateEdit, addLabelled, addButton and addDrillDown,
 * and attach data with bindGrid. Busy counts nested runs in m_busy, so only the outermost run
 * freezes and restores the grid. Hidden fields, sort pairs and drill-downs are kept in members so
 * they can be applied again when the grid is rebound or the pop-up opens. Running from the
 * keyboard rests on runOnLeaving's event filter together with the Tab order set on the Polish
 * event.
 */
#include "client/parts/report/reportform.h"

#include "client/parts/chart/dynamicchartform.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/generalprintform1.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/ui/reportpage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace korvalis {

TReportForm::TReportForm(const QString &caption, QWidget *parent) : TBaseForm(parent)
{
    setWindowTitle(caption);
    // The whole window lays out right to left, so in the top panel's grid a label at a column sits
    // to the right of its control at the next column.
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    m_top = new QGridLayout(Panel1);
    m_top->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Panel1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    layout->addWidget(DBGrid1, 1);

    Animate1 = new QProgressBar(DBGrid1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    // A range of 0 to 0 makes the bar an endless busy indicator. As a child of the grid it floats
    // over the rows at (20, 40), and only Busy shows it.
    Animate1->setRange(0, 0);
    Animate1->setFixedSize(200, 18);
    Animate1->move(20, 40);
    Animate1->hide();

    Panel2 = new TotalsBar(this);
    layout->addWidget(Panel2);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("Panel3"));
    auto *buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(4, 4, 4, 4);
    // The stretch stays the row's last item; addButton inserts before it, so buttons gather at the
    // start of the row.
    buttons->addStretch(1);
    layout->addWidget(BottomPanel);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    // Each time the pop-up opens, every drill-down is checked again, so an item follows what
    // offered returns at that moment rather than at construction.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        for (const auto &[action, item] : std::as_const(m_drillDowns))
            action->setEnabled(report::drillDownEnabled(item, &TReportForm::offered));
    });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TReportForm::titleClicked);
}

TReportForm::~TReportForm() = default;

TReportForm::Busy::Busy(TReportForm *form) : m_form(form)
{
    // Only the first of nested Busy scopes freezes the grid: with m_busy at 0 it becomes 1 and the
    // work below runs; an inner scope finds 1, makes it 2 and returns.
    if (m_form->m_busy++ > 0)
        return;
    m_form->DBGrid1->setUpdatesEnabled(false);
    m_form->Animate1->show();
    m_form->Animate1->raise();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TReportForm::Busy::~Busy()
{
    // Mirrors the constructor: only the scope that brings m_busy back to 0 restores painting,
    // repaints the viewport and pops the one override cursor that was pushed.
    if (--m_form->m_busy > 0)
        return;
    m_form->Animate1->hide();
    m_form->DBGrid1->setUpdatesEnabled(true);
    m_form->DBGrid1->viewport()->update();
    QApplication::restoreOverrideCursor();
}

void TReportForm::bindGrid(ClientDataSet *dataSet, QList<GridColumn> columns,
                           QList<report::SortPair> sortPairs)
{
    // Fields recorded by hideColumn before this call are hidden on the new binding here, so
    // hideColumn may come before or after bindGrid.
    m_binding = new GridBinding(DBGrid1, dataSet, std::move(columns), this);
    m_sortPairs = std::move(sortPairs);
    for (const char *field : std::as_const(m_hidden))
        m_binding->setFieldShown(field, false);
    TMB::artgrid(DBGrid1); // F0FBFF as the old programs stored it (blue, green, red)
}

DateEdit *TReportForm::addDateEdit(const char *name, const QString &caption, int row, int column)
{
    auto *edit = new DateEdit(Panel1);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(10);
    edit->setFixedWidth(110);
    addLabelled(edit, caption, row, column);
    setEnterMovesFocus(edit);
    return edit;
}

void TReportForm::addLabelled(QWidget *control, const QString &caption, int row, int column)
{
    auto *label = new QLabel(caption, Panel1);
    label->setBuddy(control);
    m_top->addWidget(label, row, column);
    m_top->addWidget(control, row, column + 1);
}

QPushButton *TReportForm::addButton(const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, BottomPanel);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    auto *row = static_cast<QHBoxLayout *>(BottomPanel->layout());
    // Inserting at count() - 1 keeps the trailing stretch last: with the stretch alone (count 1)
    // the first button goes to index 0, the next to index 1, and so on.
    row->insertWidget(row->count() - 1, button);
    return button;
}

QAction *TReportForm::addDrillDown(const report::DrillDown &item, const std::function<void()> &run)
{
    QAction *action = PopupMenu1->addAction(item.caption);
    // Recorded so the pop-up's aboutToShow handler can enable or disable this action from item
    // each time the menu opens.
    m_drillDowns.append({action, item});
    connect(action, &QAction::triggered, this, run);
    return action;
}

void TReportForm::setUpRunningBalance(ClientDataSet *rows, int width, std::function<void(int sanad)> invoices,
                                      std::function<void(int sanad)> voucher)
{
    // The dataset is closed before its field set gains the internal Mandeh field.
    rows->Close();
    rows->addInternalField(QStringLiteral("Mandeh"), FieldType::String, width);
    // Wraps a handler so it runs with the current row's SanadNum. Nothing happens when rows is
    // closed or empty, or when SanadNum reads 0.
    const auto onCurrent = [rows](const std::function<void(int)> &run) {
        return [rows, run] {
            if (!rows->Active() || rows->IsEmpty())
                return;
            if (const int sanad = rows->FieldByName(QStringLiteral("SanadNum")).AsInteger())
                run(sanad);
        };
    };
    const std::function<void()> showInvoices = onCurrent(invoices);
    addDrillDown({QStringLiteral("مشاهده فاكتورهاي مرتبط"), {QStringLiteral("N66"), QStringLiteral("N67")}},
                 showInvoices)
        ->setObjectName(QStringLiteral("N1"));
    addDrillDown({QStringLiteral("مشاهده كل سند"), {QStringLiteral("N81")}}, onCurrent(voucher))
        ->setObjectName(QStringLiteral("N3"));
    // A double click on a row runs the same invoices handler as item N1.
    connect(DBGrid1, &QTableView::doubleClicked, this, showInvoices);
}

void TReportForm::runOnLeaving(QWidget *edit, QPushButton *run)
{
    // eventFilter uses the pair to find the run button, and orderTabStops uses it to place edit
    // and run at the end of the top panel's Tab order.
    m_runOnLeaving.append({edit, run});
    edit->installEventFilter(this);
}

bool TReportForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus loss is acted on; every event still goes on to the base class below.
    if (event->type() == QEvent::FocusOut) {
        QPushButton *run = nullptr;
        // When an edit is named more than once, the button of the last pair wins.
        for (const auto &[edit, button] : std::as_const(m_runOnLeaving))
            if (edit == watched)
                run = button;
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The report runs only when focus left by keyboard or program (mouse, window switch and
        // pop-up reasons are excluded) and landed on the run button itself. A mouse press on the
        // button produces its own click, so that case is not doubled here. The click is queued so
        // it happens after the focus change has finished.
        if (run && reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && QApplication::focusWidget() == run)
            QMetaObject::invokeMethod(run, &QPushButton::click, Qt::QueuedConnection);
    }
    return TBaseForm::eventFilter(watched, event);
}

bool TReportForm::event(QEvent *event)
{
    // Once every control is made (the report's own come after the grid).
    if (event->type() == QEvent::Polish)
        orderTabStops();
    return TBaseForm::event(event);
}

// A report runs when its "to" date is left for its run button by the
// keyboard, and running it puts the focus on the rows. With the run button
// elsewhere in the Tab order (after the report's options, made after it),
// Tab from the date went to an option and the report never ran from the
// keyboard; and an option placed between the run button and the grid would
// be passed over by Tab once the report ran. So the dates (the top panel's
// date edits, then the other edits that run the report: the journal's
// voucher numbers) and the run button close the top panel's Tab order, in
// that order, after the report's options.
//
// The grid is made before the report's own controls and would come first
// in the Tab order: running the report ("مشاهده") puts the focus on the
// rows, and Tab from there went back to the controls, never reaching the
// buttons under the grid. The grid follows the top panel's last control
// instead, so Tab walks the options, the dates, "مشاهده", the rows and the
// buttons.
void TReportForm::orderTabStops()
{
    // Collects the top panel's Tab stops in their current focus-chain order, starting after the
    // window itself and stopping when the chain wraps back to it.
    QList<QWidget *> panel;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (w != DBGrid1 && Panel1->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            panel << w;
    QList<QWidget *> closing;
    // Without any runOnLeaving pair nothing is moved to the end, and the grid simply follows the
    // panel's last Tab stop.
    if (!m_runOnLeaving.isEmpty()) {
        // Built in three passes without duplicates: the panel's DateEdits in chain order, then the
        // run-on-leaving edits that are not already listed, then the run buttons.
        for (QWidget *w : std::as_const(panel))
            if (qobject_cast<DateEdit *>(w))
                closing << w;
        for (const auto &[edit, run] : std::as_const(m_runOnLeaving))
            if (!closing.contains(edit))
                closing << edit;
        for (const auto &[edit, run] : std::as_const(m_runOnLeaving))
            if (!closing.contains(run))
                closing << run;
    }
    // last ends as the final panel widget not in closing, and closing is chained after it.
    // Example: panel [optA, from, to, optB, run] with the pair (to, run) gives closing [from, to,
    // run], last optB, and the order optB, from, to, run, grid.
    QWidget *last = nullptr;
    for (QWidget *w : std::as_const(panel))
        if (!closing.contains(w))
            last = w;
    for (QWidget *w : std::as_const(closing)) {
        if (last)
            setTabOrder(last, w);
        last = w;
    }
    // last is null only when the panel has no Tab stops and closing is empty; the grid's place is
    // then left alone.
    if (last)
        setTabOrder(last, DBGrid1);
}

bool TReportForm::offered(const QString &item)
{
    // False when the main window does not exist, so every drill-down is disabled without it.
    return MainForm && MainForm->itemOffered(item);
}

bool TReportForm::previewChecked()
{
    return State.Print.preview;
}

std::function<void()> TReportForm::stepper()
{
    // The timer lives in a shared_ptr, so every copy of the returned function shares and restarts
    // the same clock.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [clock] {
        // Called on each step of a walk, it yields at most once per 50 ms. A step 30 ms after the
        // last yield returns at once; one at 60 ms processes events and restarts the clock. User
        // input is excluded, so clicks and keys stay queued until the walk ends.
        if (clock->elapsed() < 50)
            return;
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        clock->restart();
    };
}

bool TReportForm::readRange(QLineEdit *fromEdit, QLineEdit *toEdit, int &from, int &to)
{
    // A day that does not exist is refused as leaving its box refuses it.
    QList<DateEdit *> boxes;
    // Only the edits that are DateEdits get the existence check; plain line edits go straight to
    // StrToDate.
    for (QLineEdit *edit : {fromEdit, toEdit})
        if (auto *box = qobject_cast<DateEdit *>(edit))
            boxes << box;
    if (!datesReal(boxes))
        return false;
    from = MB->StrToDate(fromEdit);
    // StrToDate returning 0 marks an unreadable date, and that edit takes the focus. to is left
    // unread when from fails, and from is already written when to fails.
    if (from == 0) {
        fromEdit->setFocus();
        return false;
    }
    to = MB->StrToDate(toEdit);
    if (to == 0) {
        toEdit->setFocus();
        return false;
    }
    return true;
}

void TReportForm::showChart(const QString &sql1, const QString &sql2, const QVariantMap &params,
                            const QString &title1, const QString &title2, int fromMonth, int toMonth)
{
    try {
        TDynamicChartForm chart(this);
        chart.Params = params;
        chart.ShowModal = ShowCharts;
        chart.ShowChart(sql1, sql2, windowTitle(), title1, title2, fromMonth, toMonth, 100);
        // LastChart is rebuilt only after ShowChart returns, so a throw leaves the previous values
        // in place.
        LastChart.clear();
        // There is one series when sql2 is empty and two otherwise, each stored as the list of its
        // bar values.
        for (int series = 1; series <= (sql2.isEmpty() ? 1 : 2); ++series) {
            QList<qint64> values;
            for (const TDynamicChartForm::Bar &bar : chart.series(series))
                values << bar.value;
            LastChart << values;
        }
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TReportForm::exportGrid()
{
    // A preset ExportFile skips both dialogs.
    QString file = ExportFile;
    if (file.isEmpty()) {
        // The main window's shared save dialog is preferred, and a static save dialog is used
        // without a main window. Cancelling either one returns without exporting.
        QFileDialog *dialog = MainForm ? MainForm->SaveDialog1 : nullptr;
        if (dialog) {
            dialog->setWindowTitle(QStringLiteral("انتخاب مسير فايل خروجي"));
            dialog->selectFile(windowTitle());
            if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
                return;
            file = dialog->selectedFiles().constFirst();
        } else {
            file =
                QFileDialog::getSaveFileName(this, QStringLiteral("انتخاب مسير فايل خروجي"), windowTitle());
            if (file.isEmpty())
                return;
        }
    }
    // The done message appears only when ExportToExcel reports success.
    if (MB->ExportToExcel(DBGrid1, file))
        MB->CreateError(SharedMessage::Done, QString());
}

void TReportForm::printGrid(const QList<const char *> &sumFields, const QStringList &sumTexts,
                            const QString &title1, const QString &title2, const QString &title3)
{
    QString columns, texts;
    // Each sum field becomes its grid column as one character, and its text followed by ';'.
    // Example: fields at columns 3 and 4 with texts a and b give columns "34" and texts "a;b;". A
    // field with no column, or any field when there is no binding, drops its text too; a missing
    // text counts as empty.
    for (qsizetype i = 0; i < sumFields.size(); ++i) {
        const int c = m_binding ? m_binding->columnOf(sumFields.at(i)) : -1;
        if (c < 0)
            continue;
        columns += QChar(u'0' + c);
        texts += sumTexts.value(i) + QLatin1Char(';');
    }
    TGeneralPrintForm1 print(this);
    // The font size is asked for only when reportOutputSwitched() is false.
    print.AskFontSize = !reportOutputSwitched();
    print.CreateQuickRep(DBGrid1, 10, State.Print.columnLines, State.Print.rowLines, columns, texts, title1,
                         title2, title3, previewChecked());
}

void TReportForm::printDocument(ReportDocument &document)
{
    printReport(document, previewChecked(), false, this);
}

void TReportForm::headerLines(QString &first, QString &second)
{
    // Both lines are cleared first, so they stay empty when DM1 does not exist.
    first.clear();
    second.clear();
    if (DM1)
        DM1->Get12Row(first, second);
}

void TReportForm::hideColumn(const char *field)
{
    // Remembered so that bindGrid hides the field on every later binding; it is also applied at
    // once when a binding exists.
    if (!m_hidden.contains(field))
        m_hidden << field;
    if (m_binding)
        m_binding->setFieldShown(field, false);
}

void TReportForm::clearSort()
{
    // Title fonts are reset even when the dataset is closed; the index is cleared only on an
    // active dataset.
    TMB::ClearColumnsFont(DBGrid1);
    if (m_binding && m_binding->dataSet()->Active())
        m_binding->dataSet()->setIndexFieldNames(QString());
}

void TReportForm::titleClicked(int column)
{
    // Ignored without an active dataset or when the column has no field.
    if (!m_binding || !m_binding->dataSet()->Active())
        return;
    ClientDataSet *ds = m_binding->dataSet();
    const QString field = m_binding->fieldOf(column);
    if (field.isEmpty())
        return;
    TMB::ClearColumnsFont(DBGrid1);
    // The sort field is either the column's own field or the one its sort pair names.
    const QString by = report::sortFieldFor(m_sortPairs, field);
    TMB::SetIndexFor(DBGrid1, column, field, by);
    // The index is set only when it differs, ignoring case, so clicking the same title again does
    // not sort again.
    if (ds->IndexFieldNames().compare(by, Qt::CaseInsensitive) != 0)
        ds->setIndexFieldNames(by);
}

} // namespace korvalis
