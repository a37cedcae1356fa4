/*
 * Edits the stored report definitions. The report table is shown one row at a time in the edits,
 * and its parameter rows are shown in the grid, filtered to the report on show by m_currentId. The
 * navigator moves the report dataset, and showCurrent copies the row into the edits and refilters
 * the parameters; the edits are written back only by PostClick. Saving and deleting apply both
 * datasets to the server; a refusal is logged, both are reloaded from the server and the message
 * is shown. The show button runs a typed report number through TDynamicReportForm.
 */
#include "client/admin/reports/reportcreatorform.h"

#include "client/admin/reports/dynamicreportform.h"
#include "client/shell/dm1.h"
#include "client/shell/failuremessages.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <limits>

namespace korvalis {

namespace {

// A button of the window; a navigator's sign ("|<", "+") is read out and
// shown as a tooltip by what it does, `spoken`.
QPushButton *button(QWidget *parent, QBoxLayout *row, const char *name, const QString &caption,
                    const QString &spoken = QString())
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    if (!spoken.isEmpty()) {
        b->setAccessibleName(spoken);
        b->setToolTip(spoken);
    }
    row->addWidget(b);
    return b;
}

} // namespace

TReportCreatorForm::TReportCreatorForm(QWidget *parent, SocketConnection *connection) : TBaseForm(parent)
{
    setObjectName(QStringLiteral("ReportCreatorForm"));
    setWindowTitle(QStringLiteral("توليد گزارش"));
    resize(760, 560);
    // Without a given connection, the data module's connection is used when the data module
    // exists.
    if (!connection && DM1)
        connection = &DM1->DCom1;

    m_reports = std::make_unique<ClientDataSet>(QStringLiteral("ReportTable"));
    m_reports->setRemoteServer(connection);
    m_reports->setProviderName(QStringLiteral("ReportDSP1"));
    m_params = std::make_unique<ClientDataSet>(QStringLiteral("ReportParamTable"));
    m_params->setRemoteServer(connection);
    m_params->setProviderName(QStringLiteral("ReportParamDSP1"));
    // Keeps the parameter rows of the shown report; filterParams re-runs the filter when
    // m_currentId changes.
    m_params->setFilter([this](ClientDataSet &ds) {
        return ds.FieldByName(QStringLiteral("ReportID")).AsInteger() == m_currentId;
    });
    // A new parameter row belongs to the report shown.
    m_params->OnNewRecord = [this](ClientDataSet &ds) {
        ds.FieldByName(QStringLiteral("ReportID")).setAsInteger(m_currentId);
    };

    auto *layout = new QVBoxLayout(this);
    auto *navigator = new QHBoxLayout;
    First = button(this, navigator, "First", QStringLiteral("|<"), QStringLiteral("اولين گزارش"));
    Prior = button(this, navigator, "Prior", QStringLiteral("<"), QStringLiteral("گزارش قبلي"));
    Next = button(this, navigator, "Next", QStringLiteral(">"), QStringLiteral("گزارش بعدي"));
    Last = button(this, navigator, "Last", QStringLiteral(">|"), QStringLiteral("آخرين گزارش"));
    Insert = button(this, navigator, "Insert", QStringLiteral("+"), QStringLiteral("گزارش جديد"));
    Delete = button(this, navigator, "Delete", QStringLiteral("-"), QStringLiteral("حذف گزارش"));
    Post = button(this, navigator, "Post", QStringLiteral("✓"), QStringLiteral("ثبت تغييرات"));
    Cancel = button(this, navigator, "Cancel", QStringLiteral("✗"), QStringLiteral("انصراف از تغييرات"));
    navigator->addStretch(1);
    Button1 = button(this, navigator, "Button1", QStringLiteral("Open"));
    Button2 = button(this, navigator, "Button2", QStringLiteral("مشاهده"));
    layout->addLayout(navigator);

    auto *form = new QFormLayout;
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    // The report number takes whole figures only.
    takeFigure(DBEdit1, figures::whole);
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit3 = new QLineEdit(this);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setLayoutDirection(Qt::LeftToRight);
    form->addRow(QStringLiteral("ReportID"), DBEdit1);
    form->addRow(QStringLiteral("RportTitle"), DBEdit2);
    form->addRow(QStringLiteral("CalcFields"), DBEdit3);
    form->addRow(QStringLiteral("ReportSQL"), DBMemo1);
    layout->addLayout(form, 1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_params.get());
    DBGrid1->setToolTip(QStringLiteral("ParamType: 0 lookup, ParamInteger=1, ParamString=2, ParamDate=3, "
                                       "ParamPrice=4"));
    layout->addWidget(DBGrid1, 1);

    connect(Button1, &QPushButton::clicked, this, &TReportCreatorForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TReportCreatorForm::Button2Click);
    connect(Post, &QPushButton::clicked, this, &TReportCreatorForm::PostClick);
    connect(Insert, &QPushButton::clicked, this, &TReportCreatorForm::InsertClick);
    connect(Delete, &QPushButton::clicked, this, &TReportCreatorForm::DeleteClick);
    connect(Cancel, &QPushButton::clicked, this, &TReportCreatorForm::CancelClick);
    // Does nothing while the reports are closed. After each step, the edits and the parameter grid
    // follow the new row.
    const auto move = [this](void (ClientDataSet::*step)()) {
        if (!m_reports->Active())
            return;
        (m_reports.get()->*step)();
        showCurrent();
    };
    connect(First, &QPushButton::clicked, this, [move] { move(&ClientDataSet::First); });
    connect(Prior, &QPushButton::clicked, this, [move] { move(&ClientDataSet::Prior); });
    connect(Next, &QPushButton::clicked, this, [move] { move(&ClientDataSet::Next); });
    connect(Last, &QPushButton::clicked, this, [move] { move(&ClientDataSet::Last); });
}

TReportCreatorForm::~TReportCreatorForm() = default;

void TReportCreatorForm::Button1Click()
{
    // Toggles the datasets: the caption names the next action. Parameters close before reports,
    // and the cleared number makes the edits empty.
    if (m_reports->Active()) {
        m_params->Close();
        m_reports->Close();
        Button1->setText(QStringLiteral("Open"));
        m_currentId = 0;
        showCurrent();
        return;
    }
    // Reports are ordered by number, so First and Last follow that order.
    m_reports->setIndexFieldNames(QStringLiteral("ReportID"));
    m_reports->Open();
    m_params->Open();
    Button1->setText(QStringLiteral("Close"));
    m_reports->First();
    showCurrent();
}

// Reopens both datasets from the server and stays on the same report number, or moves to the first
// report when that number is gone.
void TReportCreatorForm::reload()
{
    const int id = m_currentId;
    m_params->Close();
    m_reports->Close();
    m_reports->Open();
    m_params->Open();
    if (!m_reports->Locate(QStringLiteral("ReportID"), id))
        m_reports->First();
    showCurrent();
}

void TReportCreatorForm::showCurrent()
{
    // With no open, non-empty table, the edits empty and m_currentId becomes 0, so the filter
    // keeps only parameter rows with ReportID 0.
    const bool any = m_reports->Active() && !m_reports->IsEmpty();
    const auto text = [&](const char *name) {
        return any ? m_reports->FieldByName(QLatin1String(name)).AsString() : QString();
    };
    DBEdit1->setText(text("ReportID"));
    DBMemo1->setPlainText(text("ReportSQL"));
    DBEdit2->setText(text("RportTitle"));
    DBEdit3->setText(text("CalcFields"));
    m_currentId = any ? m_reports->FieldByName(QStringLiteral("ReportID")).AsInteger() : 0;
    filterParams();
}

void TReportCreatorForm::filterParams()
{
    if (!m_params->Active())
        return;
    // Turning the filter off and on evaluates it again against the new m_currentId.
    m_params->setFiltered(false);
    m_params->setFiltered(true);
}

void TReportCreatorForm::InsertClick()
{
    if (!m_reports->Active())
        return;
    // The appended row stays empty until PostClick copies the cleared edits into it.
    m_reports->Append();
    DBEdit1->clear();
    DBMemo1->clear();
    DBEdit2->clear();
    DBEdit3->clear();
    DBEdit1->setFocus();
}

void TReportCreatorForm::DeleteClick()
{
    if (!m_reports->Active() || m_reports->IsEmpty())
        return;
    // The report's parameters go with it.
    for (m_params->First(); !m_params->IsEmpty();)
        m_params->Delete();
    m_reports->Delete();
    // Parameters are applied first; if they are refused, the report deletion is not applied, since
    // apply has already reloaded.
    if (apply(*m_params) && apply(*m_reports))
        showCurrent();
}

void TReportCreatorForm::CancelClick()
{
    if (!m_reports->Active())
        return;
    // Both pending changes are dropped, then both datasets are reloaded from the server.
    m_reports->Cancel();
    m_params->Cancel();
    reload();
}

// Returns true when nothing failed. Only the first update error is used, and an exception is
// logged and shown the same way.
bool TReportCreatorForm::apply(ClientDataSet &dataSet)
{
    QString failure;
    QString shown;
    try {
        if (dataSet.ApplyUpdates(0) > 0 && !dataSet.UpdateErrors().isEmpty()) {
            failure = dataSet.UpdateErrors().first().message;
            shown = serverFailureMessage(dataSet.UpdateErrors().first().failure);
        }
    } catch (const std::exception &e) {
        // A query that does not only read is refused with shared message 116.
        failure = QString::fromUtf8(e.what());
        shown = failureMessage(e);
    }
    if (failure.isEmpty())
        return true;
    AddException(failure);
    // What the server refused is dropped: the definitions as stored.
    reload();
    MB->ShowMessage(shown);
    return false;
}

bool TReportCreatorForm::PostClick()
{
    if (!m_reports->Active())
        return false;
    // A report number that is no figure is refused where it stands: nothing
    // is saved.
    const std::optional<int> id = TMB::ReadNumber(DBEdit1);
    if (!id)
        return false;
    // In browse state the current row is edited, and an empty table has nothing to edit. After
    // InsertClick the appended row is filled instead.
    if (m_reports->State() == DataSetState::Browse) {
        if (m_reports->IsEmpty())
            return false;
        m_reports->Edit();
    }
    m_reports->FieldByName(QStringLiteral("ReportID")).setAsInteger(*id);
    m_reports->FieldByName(QStringLiteral("ReportSQL")).setAsString(DBMemo1->toPlainText());
    m_reports->FieldByName(QStringLiteral("RportTitle")).setAsString(DBEdit2->text());
    m_reports->FieldByName(QStringLiteral("CalcFields")).setAsString(DBEdit3->text());
    m_reports->Post();
    // A parameter row still being edited in the grid is posted too.
    if (m_params->State() != DataSetState::Browse)
        m_params->Post();
    // The report goes first; if it is refused, its parameters are not applied.
    const bool saved = apply(*m_reports) && apply(*m_params);
    // Refreshes the edits whether or not saving succeeded.
    showCurrent();
    return saved;
}

void TReportCreatorForm::Button2Click()
{
    // The prompt starts from report 2.
    QString number = QStringLiteral("2");
    MB->ReadInfo(number, QStringLiteral("شماره گزارش"), QStringLiteral("INTEGER"), number);
    // The prompt shows its figure in groups ("1,024"); anything else typed
    // is told, never read as the digits it holds.
    const std::optional<Figure> typed = readFigure(number, figures::amount);
    if (!typed || typed->whole > std::numeric_limits<int>::max()) {
        MB->ShowMessage(TMB::FigureNotice(figures::amount));
        return;
    }
    const int id = int(typed->wholeValue());
    // A zero or negative number, or no data module, ends silently.
    if (id <= 0 || !DM1)
        return;
    TDynamicReportForm runner(this);
    // A modal runner on the stack. An exception from LoadReport, for example for an unknown
    // number, passes out of this slot.
    runner.ShowReport(DM1->ClientDataSet1, DM1->ClientDataSet3, id, QString());
}

} // namespace korvalis
