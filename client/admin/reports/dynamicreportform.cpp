/*
 * Runs one stored report in a modal window. LoadReport reads the report's header row and its
 * parameter rows through the caller's scratch dataset, builds one edit or lookup frame per
 * parameter in two columns on Panel1, and fills the grid with the report's column titles before
 * any run. The show button checks the figure fields, rebuilds the result dataset's parameters from
 * the fields, and opens it on the same connection. fitColumnsAndTotal then sizes the columns,
 * picks the centred ones and fills one total label per CalcFields column, and placeSumLabels keeps
 * each label under its column. Pre-filled values arrive as one string: edits take theirs at once,
 * lookup values wait in m_typing until the window is active, and afterShow then presses the show
 * button when ShowReport2 asked for it.
 */
#include "client/admin/reports/dynamicreportform.h"

#include "client/print/generalprintform1.h"
#include "client/shell/accessibleinputs.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/dateinput.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/dataset/fieldroles.h"
#include "platform/ui/fonts.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace korvalis {

namespace {

constexpr int kFieldWidth = 110; // an edit; its label stands on its right
constexpr int kSlotWidth = 200;  // two fields a line, from the right edge
// The bounds that every column width is clamped to, in pixels, both for the title-only grid and
// after a run.
constexpr int kMinColumn = 50;
constexpr int kMaxColumn = 180;

// The header text that a column's width starts from: the field name the model gives under
// kFieldNameRole, else its plain display header.
QString fieldText(const QAbstractItemModel *model, int column)
{
    const QVariant name = model->headerData(column, Qt::Horizontal, kFieldNameRole);
    return name.isValid() ? name.toString() : model->headerData(column, Qt::Horizontal).toString();
}

// The value a lookup frame gives its parameter: the chosen key, as the key
// column's text of the list's current row when that is the chosen row (a
// text key travels as its text); empty while nothing was chosen.
QString lookupKey(const TDBLookupFrame1 &frame)
{
    const TDBLookupComboBox *combo = frame.DBLookupComboBox1;
    const QVariant key = combo->KeyValue();
    if (!key.isValid())
        return QString();
    ClientDataSet *list = combo->ListSource;
    if (list && list->Active() && !list->IsEmpty()) {
        if (const Field *field = list->FindField(combo->KeyField)) {
            const QString text = field->AsString();
            // When the current row's key text reads as the same number as the chosen key, that
            // text is sent as it stands, so its exact spelling is kept.
            if (StrToInt1(text) == key.toLongLong())
                return text;
        }
    }
    // Reached when the list is closed, empty or has no key column, or when its current row holds
    // another key: the key's own text form is sent.
    return key.toString();
}

// Draws the columns whose texts are dates, times or plain numbers centred.
class CentredColumns : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The column indexes drawn centred. fitColumnsAndTotal replaces the set after each run; a
    // column not in it keeps the default alignment.
    QSet<int> columns;

protected:
    // Runs for each cell before it is painted, so the alignment follows the set as it is at paint
    // time.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (columns.contains(index.column()))
            option->displayAlignment = Qt::AlignCenter;
    }
};

} // namespace

// Builds only the frame: the parameter panel, the grid, a hidden totals bar and the button row.
// The parameter fields are made later by LoadReport.
TDynamicReportForm::TDynamicReportForm(QWidget *parent) : TBaseForm(parent)
{
    setObjectName(QStringLiteral("DynamicReportForm"));
    // buildFields places the fields from the panel's right edge to match this direction.
    setLayoutDirection(Qt::RightToLeft);
    setFont(mappedFont(QStringLiteral("Tahoma"), 9));
    resize(820, 560);
    setEnterMovesFocus(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

    // The parameter panel positions its fields itself.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Keeps room for the show button even when a report has no parameters.
    Panel1->setMinimumHeight(40);
    layout->addWidget(Panel1);
    BitBtn1 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The show button is in no layout; buildFields moves it once the fields are placed.
    BitBtn1->resize(90, BitBtn1->sizeHint().height());

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Named by the report's title once one is loaded (the window's title).
    nameByCaption(DBGrid1, QStringLiteral("ساير گزارشات"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    // The delegate must stay a CentredColumns, because fitColumnsAndTotal casts itemDelegate() to
    // that type.
    DBGrid1->setItemDelegate(new CentredColumns(DBGrid1));
    layout->addWidget(DBGrid1, 1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(26);
    Panel2->setAutoFillBackground(true);
    // Stays hidden until a run shows a report whose CalcFields is not empty.
    Panel2->hide();
    layout->addWidget(Panel2);

    auto *buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("چاپ"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("استخراج"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4 = new QPushButton(QStringLiteral("خروج"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn4);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TDynamicReportForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TDynamicReportForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TDynamicReportForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TDynamicReportForm::BitBtn4Click);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TDynamicReportForm::DBGrid1TitleClick);
    // The totals follow their columns whenever the grid's columns move.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeSumLabels(); });
    // Horizontal scrolling also shifts where each column stands in the viewport.
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeSumLabels(); });
}

TDynamicReportForm::~TDynamicReportForm() = default;

// Looked up by object name among Panel2's children, so a label made in an earlier run is found and
// reused.
QLabel *TDynamicReportForm::sumLabel(int column) const
{
    return Panel2->findChild<QLabel *>(QStringLiteral("SUMLABEL%1").arg(column));
}

// The parameter name is matched case-insensitively; fields with an edit are skipped, and the first
// matching frame is returned.
TDBLookupFrame1 *TDynamicReportForm::lookupFrame(const QString &name) const
{
    for (const ParamField &f : m_fields)
        if (f.frame && f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.frame;
    return nullptr;
}

// The report loads before the window shows, so an unknown report number throws before any exec;
// exec blocks until the window closes.
int TDynamicReportForm::ShowReport(ClientDataSet *Source, ClientDataSet *ParamSet, int ReportID,
                                   const QString &HeaderText)
{
    LoadReport(Source, ParamSet, ReportID, HeaderText);
    const int result = exec();
    return result;
}

int TDynamicReportForm::ShowReport2(ClientDataSet *Source, ClientDataSet *ParamSet, int ReportID,
                                    const QString &HeaderText, const QString &ParamValues)
{
    // Both members must be set before ShowReport, because LoadReport calls fillValues, which reads
    // m_paramValues, and showEvent reads m_runAtOnce.
    m_runAtOnce = true;
    m_paramValues = ParamValues;
    return ShowReport(Source, ParamSet, ReportID, HeaderText);
}

// With no values, the plain ShowReport runs, so m_runAtOnce stays false and the user presses the
// show button.
int TDynamicReportForm::RunStoredReport(int ReportID, const QString &HeaderText, const QString &ParamValues)
{
    if (ParamValues.isEmpty())
        return ShowReport(DM1->ClientDataSet1, DM1->ClientDataSet3, ReportID, HeaderText);
    return ShowReport2(DM1->ClientDataSet1, DM1->ClientDataSet3, ReportID, HeaderText, ParamValues);
}

void TDynamicReportForm::LoadReport(ClientDataSet *Source, ClientDataSet *ParamSet, int ReportID,
                                    const QString &HeaderText)
{
    m_header = HeaderText;
    m_reportId = ReportID;
    // This connection is reused by the result dataset, the titles dataset and every lookup list.
    m_connection = Source->RemoteServer();

    ParamSet->Close();
    ParamSet->setCommandText(QStringLiteral("ReportHeader"));
    ParamSet->ParamByName(QStringLiteral("ReportID")).setAsInteger(ReportID);
    ParamSet->Open();
    // An empty answer means no header row exists for this number; the dataset is closed before
    // throwing, so the caller's scratch dataset is not left open.
    if (ParamSet->IsEmpty()) {
        ParamSet->Close();
        throw std::runtime_error(
            QStringLiteral("No stored report with number %1").arg(ReportID).toStdString());
    }
    m_title = ParamSet->FieldByName(QStringLiteral("RportTitle")).AsString();
    m_calcFields = ParamSet->FieldByName(QStringLiteral("CalcFields")).AsString();
    ParamSet->Close();

    ParamSet->setCommandText(QStringLiteral("ReportParams"));
    ParamSet->ParamByName(QStringLiteral("ReportID")).setAsInteger(ReportID);
    ParamSet->Open();
    // Closes and rethrows, so ParamSet ends closed whether or not the fields were built.
    try {
        buildFields(*ParamSet);
    } catch (...) {
        ParamSet->Close();
        throw;
    }
    ParamSet->Close();

    // A fresh result dataset is made on each load. It is opened only in BitBtn1Click, which gives
    // it its parameters.
    m_result = std::make_unique<ClientDataSet>(QStringLiteral("ReportResult"));
    m_result->setRemoteServer(m_connection);
    m_result->setProviderName(QStringLiteral("RunReport"));
    showTitles();

    setWindowTitle(m_title);
    // Must follow buildFields, because the values are matched against m_fields.
    fillValues();
}

void TDynamicReportForm::clearFields()
{
    // The pending lookup values point at frames deleted below, so the queue is emptied first.
    m_typing.clear();
    for (ParamField &f : m_fields) {
        delete f.edit;
        delete f.frame; // with its list dataset
        delete f.label;
    }
    m_fields.clear();
}

// Two fields per line from the right. With a panel 800 wide, field 1 gets left 600, field 2 gets
// left 400 and field 3 starts line two at 600. With an edit 22 tall, lines stand at top 6, 30, 54.
void TDynamicReportForm::buildFields(ClientDataSet &params)
{
    clearFields();
    // The panel is the window's width less the layout's 4 px margin on each side.
    Panel1->setFixedWidth(width() - 8);
    const int panelWidth = Panel1->width();
    // Every field is as tall as an edit of the panel, lookup frames too, so
    // the fields of a line stand level.
    QLineEdit probe;
    probe.setFont(Panel1->font());
    const int height = probe.sizeHint().height();
    int bottom = 0;
    // Stays -1 when there is no lookup frame; otherwise the show button lines up 3 px above the
    // row of the last lookup frame.
    int buttonTop = -1;
    QWidget *previous = nullptr;
    int n = 0;
    for (params.First(); !params.Eof(); params.Next()) {
        ++n;
        ParamField f;
        f.name = params.FieldByName(QStringLiteral("ParamName")).AsString();
        f.caption = params.FieldByName(QStringLiteral("ParamCaption")).AsString();
        // The stored integer is cast straight to ReportParamType; a value with no case below gets
        // a plain edit.
        f.type = ReportParamType(params.FieldByName(QStringLiteral("ParamType")).AsInteger());
        const int left = panelWidth - kSlotWidth - kSlotWidth * ((n - 1) % 2);
        QWidget *control = nullptr;
        if (f.type == ReportParamType::Lookup) {
            f.frame = new TDBLookupFrame1(Panel1);
            f.frame->setObjectName(f.name);
            control = f.frame;
            // Opens the parameter's list at once; a missing list or key column throws out through
            // LoadReport.
            addLookup(f, params.FieldByName(QStringLiteral("ListField")).AsString(),
                      params.FieldByName(QStringLiteral("KeyField")).AsString());
        } else {
            f.edit = new QLineEdit(Panel1);
            f.edit->setObjectName(f.name);
            control = f.edit;
            QLineEdit *edit = f.edit;
            switch (f.type) {
            case ReportParamType::Integer:
                // Each edit the user types is passed to CheckNum.
                connect(edit, &QLineEdit::textEdited, edit, [edit] { TMB::CheckNum(edit); });
                break;
            case ReportParamType::Price:
                TMB::GroupAsTyped(edit);
                break;
            case ReportParamType::Date:
                takeDate(edit);
                // Date fields start at the working date.
                edit->setText(DateToStr1(State.WorkingDate));
                // Leaving the field needs a date; the focus comes back otherwise.
                connect(edit, &QLineEdit::editingFinished, edit, [edit] {
                    // An empty field or a missing MB lets the focus leave.
                    if (MB && edit->isVisible() && !edit->text().isEmpty() && MB->StrToDate(edit) == 0)
                        edit->setFocus();
                });
                break;
            default:
                break;
            }
        }
        // For example, n = 4 with height 22 gives ((3) / 2) * 24 + 6 = 30, the second line.
        const int top = ((n - 1) / 2) * (height + 2) + 6;
        control->setGeometry(left, top, kFieldWidth, height);
        f.label = new QLabel(f.caption, Panel1);
        f.label->setBuddy(control);
        f.label->adjustSize();
        if (f.frame) {
            // A lookup's label sits a fixed 2 px down; an edit's label is centred on the edit's
            // height.
            f.label->move(left + kFieldWidth + 2, top + 2);
            buttonTop = top - 3;
        } else {
            f.label->move(left + kFieldWidth + 3, top + (height - f.label->height()) / 2);
        }
        control->show();
        f.label->show();
        bottom = std::max(bottom, top + height);
        // The show button comes last in the tab order.
        if (previous)
            setTabOrder(previous, control);
        previous = control;
        m_fields.append(f);
    }
    if (previous)
        setTabOrder(previous, BitBtn1);
    // At least 40 tall. For example, three fields 22 tall give bottom 52, so the panel is 58.
    const int panelHeight = std::max(40, bottom + 6);
    Panel1->setFixedHeight(panelHeight);
    // With no lookup frame, the show button is centred in the panel's height.
    BitBtn1->move(8, buttonTop >= 0 ? buttonTop : (panelHeight - BitBtn1->height()) / 2);
    if (!m_fields.isEmpty()) {
        // The first field gets the focus; for a lookup frame, that is its text edit.
        QWidget *first = m_fields.first().edit ? static_cast<QWidget *>(m_fields.first().edit)
                                               : static_cast<QWidget *>(m_fields.first().frame->Edit1);
        first->setFocus();
    }
}

void TDynamicReportForm::addLookup(ParamField &field, const QString &listField, const QString &keyField)
{
    // The list of the parameter's own query, which the server runs by the
    // report's number and the parameter's name. The frame's search sets the
    // first parameter: the pattern of a LIKE on the list column (every row
    // while it is unset).
    auto *list = new ClientDataSet(field.name + QStringLiteral("List"), field.frame);
    list->setRemoteServer(m_connection);
    list->setProviderName(QStringLiteral("ReportLookup"));
    list->Params().CreateParam(FieldType::Unknown, QStringLiteral("Pattern"));
    list->Params().CreateParam(FieldType::Unknown, QStringLiteral("ReportID")).setAsInteger(m_reportId);
    list->Params().CreateParam(FieldType::Unknown, QStringLiteral("ParamName")).setAsString(field.name);
    // Opened at load so a wrong column name is found before the window shows.
    list->Open();
    // The message names the list column when that one is missing, else the key column.
    if (!list->FindField(listField) || !list->FindField(keyField))
        throw std::runtime_error(QStringLiteral("The list of %1 has no field %2")
                                     .arg(field.name, !list->FindField(listField) ? listField : keyField)
                                     .toStdString());
    TDBLookupComboBox *combo = field.frame->DBLookupComboBox1;
    // lookupKey later reads the chosen row's KeyField from this same list.
    combo->ListSource = list;
    combo->KeyField = keyField;
    combo->ListField = listField;
}

void TDynamicReportForm::fillValues()
{
    // Each name is compared case-insensitively with every field, and a name matching no field is
    // ignored. Repeated names for an edit leave the last value; for a frame both are queued and
    // typed in order.
    for (const auto &[name, value] : parseParamValues(m_paramValues)) {
        for (ParamField &f : m_fields) {
            if (f.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (f.edit)
                f.edit->setText(value);
            else
                m_typing.append({f.frame, value});
        }
    }
    // During LoadReport the window is usually not yet shown, so the queue waits for afterShow.
    if (isActiveWindow())
        typeLookupValues();
}

void TDynamicReportForm::typeLookupValues()
{
    // The queue is emptied before typing, so each value is typed once even if this runs again.
    const auto typing = std::exchange(m_typing, {});
    for (const auto &[frame, value] : typing) {
        QLineEdit *edit = frame->Edit1;
        // The frame's search runs only while its edit has the focus, so the focus comes first.
        edit->setFocus(Qt::OtherFocusReason);
        edit->setText(value);
        // The key going up after the last letter: the frame completes the
        // text to the entry its search selected.
        frame->Edit1KeyUp(edit, Qt::Key_unknown);
    }
}

void TDynamicReportForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Acts on the first show only. The zero-delay timer lets the show finish before values are
    // typed or the report runs.
    if (!m_shown && (m_runAtOnce || !m_typing.isEmpty()))
        QTimer::singleShot(0, this, &TDynamicReportForm::afterShow);
    m_shown = true;
}

void TDynamicReportForm::afterShow()
{
    // The lookup values are typed once the window is active (a field gets
    // the focus only then); the show button is pressed after them.
    if (!m_typing.isEmpty() && !isActiveWindow() && ++m_activateTries < 100) {
        activateWindow();
        QTimer::singleShot(10, this, &TDynamicReportForm::afterShow);
        return;
    }
    typeLookupValues();
    // Pressed after the lookup values are typed, so their keys are already chosen when the
    // parameters are read.
    if (m_runAtOnce)
        BitBtn1->click();
}

// Before the first run the grid shows the report's titles: its columns
// without rows, which the server answers without running over the data. A
// report it cannot answer so shows none until it runs (the failure logged).
void TDynamicReportForm::showTitles()
{
    m_titles = std::make_unique<ClientDataSet>(QStringLiteral("ReportTitles"));
    m_titles->setRemoteServer(m_connection);
    m_titles->setProviderName(QStringLiteral("RunReport"));
    m_titles->Params().CreateParam(FieldType::Unknown, QStringLiteral("ReportID")).setAsInteger(m_reportId);
    // TitlesOnly set to 1 is the request for columns without rows.
    m_titles->Params().CreateParam(FieldType::Unknown, QStringLiteral("TitlesOnly")).setAsInteger(1);
    try {
        m_titles->Open();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    showModel(m_titles.get());
    const QFontMetrics metrics(DBGrid1->font());
    // Each title's width plus 10 px, clamped. For example, a 30 px title gives 40, which becomes
    // 50.
    for (int c = 0; c < m_titles->columnCount(); ++c) {
        const QString title = m_titles->headerData(c, Qt::Horizontal).toString().trimmed();
        DBGrid1->setColumnWidth(c, std::clamp(metrics.horizontalAdvance(title) + 10, kMinColumn, kMaxColumn));
    }
}

// setModel makes a new selection model; the old one is deleted here. The early return keeps the
// current selection model from being deleted.
void TDynamicReportForm::showModel(QAbstractItemModel *model)
{
    if (DBGrid1->model() == model)
        return;
    QItemSelectionModel *old = DBGrid1->selectionModel();
    DBGrid1->setModel(model);
    delete old;
}

void TDynamicReportForm::BitBtn1Click()
{
    // A figure that is not one is refused where it stands: no report runs.
    for (const ParamField &f : std::as_const(m_fields)) {
        if (!f.edit)
            continue;
        // The loop stops at the first refused field; no later field is read.
        if ((f.type == ReportParamType::Integer && !TMB::ReadFigure(f.edit, figures::whole)) ||
            (f.type == ReportParamType::Price && !TMB::ReadFigure(f.edit, figures::amount)))
            return;
    }
    // The grid is switched to the result before it closes, so the titles dataset is no longer
    // shown.
    showModel(m_result.get());
    m_result->Close();
    // Parameters are rebuilt on every run: ReportID first, then one per field, named by the
    // parameter's name, in field order.
    m_result->Params().clear();
    m_result->Params().CreateParam(FieldType::Unknown, QStringLiteral("ReportID")).setAsInteger(m_reportId);
    for (const ParamField &f : std::as_const(m_fields)) {
        Param &p = m_result->Params().CreateParam(FieldType::Unknown, f.name);
        if (f.edit)
            p.setValue(paramValue(f.type, f.edit->text()));
        else
            p.setValue(lookupKey(*f.frame));
    }
    m_result->Open();
    DBGrid1->setFocus();
    // The grid is hidden while its widths change and shown again after.
    DBGrid1->hide();
    fitColumnsAndTotal();
    DBGrid1->show();
    Panel2->setVisible(!m_calcFields.isEmpty());
    placeSumLabels();
}

// Walks every cell once. A column starts at its field name's width plus 10 and widens to fit its
// cells. For example, a 60 px "1,250,000" becomes 70, or 90 when the report has nine or more
// columns. The result then takes the larger of that and the title, clamped to 50..180.
void TDynamicReportForm::fitColumnsAndTotal()
{
    ClientDataSet *model = m_result.get();
    const int columns = model->columnCount();
    const QFontMetrics metrics(DBGrid1->font());
    QList<int> widths(columns);
    for (int c = 0; c < columns; ++c)
        widths[c] = metrics.horizontalAdvance(fieldText(model, c)) + 10;
    // The column indexes named by CalcFields, in its order. An index may exceed the result's
    // column count.
    const QList<int> totalled = totalledColumns(m_calcFields);
    QList<double> totals(columns, 0.0);
    QList<bool> centred(columns, false);
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const QString text = model->index(r, c).data(Qt::DisplayRole).toString().trimmed();
            if (totalled.contains(c)) {
                bool ok = false;
                // A cell that does not read as a number is logged with its 1-based row and 0-based
                // column.
                totals[c] += totalValue(text, &ok);
                if (!ok)
                    AddException(QStringLiteral("%1: row %2, column %3 holds no number: %4")
                                     .arg(m_title)
                                     .arg(r + 1)
                                     .arg(c)
                                     .arg(text));
            }
            // A column is centred once any of its cells passes onlyDigitsAnd with "/" and ":".
            if (!centred[c] && onlyDigitsAnd(text, u"/:"))
                centred[c] = true;
            int w = metrics.horizontalAdvance(text) + 10;
            if (onlyDigitsAnd(text, u"/,") && columns >= 9)
                w += 20;
            widths[c] = std::max(widths[c], w);
        }
    }
    for (int c = 0; c < columns; ++c) {
        const int title =
            metrics.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString().trimmed()) + 10;
        widths[c] = std::clamp(std::max(widths[c], title), kMinColumn, kMaxColumn);
        DBGrid1->setColumnWidth(c, widths[c]);
    }
    // Titles stand centred; so do the columns of dates, times and numbers.
    auto *delegate = static_cast<CentredColumns *>(DBGrid1->itemDelegate());
    delegate->columns.clear();
    for (int c = 0; c < columns; ++c) {
        if (centred[c])
            delegate->columns.insert(c);
    }
    // The walk over the rows left the current row moved, so the dataset goes back to its first
    // row.
    model->First();

    // Old labels lose their text but stay children of Panel2, where sumLabel finds them for reuse.
    for (auto &entry : m_sumLabels)
        entry.second->clear();
    m_sumLabels.clear();
    for (int c : totalled) {
        QLabel *label = sumLabel(c);
        if (!label) {
            label = new QLabel(Panel2);
            label->setObjectName(QStringLiteral("SUMLABEL%1").arg(c));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setLayoutDirection(Qt::RightToLeft);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        // An index past the result's last column gets an empty label, which placeSumLabels hides.
        label->setText(c < columns ? totalText(totals[c]) : QString());
        label->show();
        m_sumLabels.append({c, label});
    }
}

// Maps each column's header position through the viewport and the form into Panel2, so a label
// takes its column's left edge and width.
void TDynamicReportForm::placeSumLabels()
{
    const QHeaderView *header = DBGrid1->horizontalHeader();
    for (const auto &[column, label] : std::as_const(m_sumLabels)) {
        // Hidden while the grid has no such column, for example before a run or in a narrower
        // report.
        if (column >= header->count()) {
            label->hide();
            continue;
        }
        const int x = header->sectionViewportPosition(column);
        const QPoint at = DBGrid1->viewport()->mapTo(this, QPoint(x, 0));
        const QPoint inBar = Panel2->mapFrom(this, at);
        // Inset 4 px top and bottom, so in the 26 px bar a label is 18 px tall.
        label->setGeometry(inBar.x(), 4, header->sectionSize(column), Panel2->height() - 8);
        label->show();
    }
}

void TDynamicReportForm::resizeEvent(QResizeEvent *event)
{
    TBaseForm::resizeEvent(event);
    placeSumLabels();
}

void TDynamicReportForm::DBGrid1TitleClick(int column)
{
    // Titles clicked before a run, or after the result closes, do nothing.
    if (!m_result || !m_result->Active())
        return;
    TMB::ClearColumnsFont(DBGrid1);
    TMB::SetIndexFor(DBGrid1, column, QString(), QString());
}

QString TDynamicReportForm::printTitle3() const
{
    // Walked from the last field to the first: a lookup frame appends its
    // text, an edit puts its caption and text (and a gap) before the rest.
    QString third;
    // For example, edit "From"/"1", lookup "X" and edit "To"/"2" give "To2", then "To2   X", then
    // "From1" followed by 15 spaces and "To2   X".
    for (qsizetype i = m_fields.size() - 1; i >= 0; --i) {
        const ParamField &f = m_fields.at(i);
        if (f.frame) {
            third += QStringLiteral("   ") + f.frame->Edit1->text();
        } else {
            if (!third.isEmpty())
                third = QString(15, u' ') + third;
            third = f.caption + f.edit->text() + third;
        }
    }
    return third;
}

QString TDynamicReportForm::printSumTexts() const
{
    // In the order of CalcFields' digits, so the printer puts each total
    // under its own column.
    QString texts;
    // Every text is followed by ";", the last one too, for example "1,000;250;".
    for (const auto &entry : m_sumLabels)
        texts += entry.second->text() + QLatin1Char(';');
    return texts;
}

void TDynamicReportForm::BitBtn2Click()
{
    TGeneralPrintForm1 printer(this);
    // The CalcFields string and the total texts go in the same order, so the printer can pair each
    // total with its column.
    printer.CreateQuickRep(DBGrid1, 10, true, true, m_calcFields, printSumTexts(), m_header, m_title,
                           printTitle3(), false);
}

namespace {

QString chooseExportFile(QWidget *parent, const QString &proposed)
{
    // Uses the main window's save dialog when there is one; otherwise it uses one owned here and
    // deleted on return.
    QFileDialog *dialog = MainForm ? MainForm->SaveDialog1 : nullptr;
    std::unique_ptr<QFileDialog> own;
    if (!dialog) {
        own = std::make_unique<QFileDialog>(parent);
        dialog = own.get();
    }
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setWindowTitle(QStringLiteral("انتخاب مسير فايل خروجي"));
    dialog->selectFile(proposed);
    // Cancelling, or accepting with no file, gives an empty name.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}

} // namespace

std::function<QString(QWidget *, const QString &)> &exportFileChooser()
{
    // A function-local static, made once. Assigning through the returned reference replaces the
    // chooser for every later export.
    static std::function<QString(QWidget *, const QString &)> chooser = chooseExportFile;
    return chooser;
}

void TDynamicReportForm::BitBtn3Click()
{
    const QString file = exportFileChooser()(this, m_title);
    if (file.isEmpty())
        return;
    // The done message shows only when MB exists and ExportToExcel reports success.
    if (MB && MB->ExportToExcel(DBGrid1, file))
        MB->CreateError(SharedMessage::Done, QString());
}

void TDynamicReportForm::BitBtn4Click()
{
    close();
}

void TDynamicReportForm::closeEvent(QCloseEvent *event)
{
    // Closes the result and clears its index field names before the base class's close handling.
    if (m_result) {
        m_result->Close();
        m_result->setIndexFieldNames(QString());
    }
    TBaseForm::closeEvent(event);
}

} // namespace korvalis
