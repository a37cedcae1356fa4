/*
 * Drives a modal group list shared by the group windows: setUpGroups binds the .ui widgets and a
 * Setup of statements and entry callbacks, and then AddRemove or choose opens the window through
 * showIn, which picks the panel, reloads through showAnew and runs exec. In edit mode the pop-up
 * items load or delete the current row and BitBtn1Click checks and stores the entry. In choose
 * mode track keeps the selected keys in m_picked, in selection order, and BitBtn5Click turns them
 * into m_chosen through chooserResult. setUpGroups must run before anything else, since every
 * other method uses the list, grid or callbacks it sets.
 */
#include "client/trade/groupform.h"

#include "client/shell/clientcatalogue.h"
#include "client/trade/tradedata.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace korvalis {

TGroupForm::TGroupForm(QWidget *parent) : TBaseForm(parent) {}

TGroupForm::~TGroupForm() = default;

void TGroupForm::setUpGroups(const Setup &setup)
{
    m_setup = setup;
    m_list = statementDataSet(setup.listStatement, setup.listStatement, this);
    // DBGrid1 must already exist from setupUi, since the grid is used unchecked from here on.
    m_grid = findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // Whole rows with extended selection let the operator pick several groups; track reads one key
    // per selected row.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // track casts m_grid->model() back to TradeGrid, so this object has to stay the grid's model.
    new TradeGrid(m_grid, m_list.get(), setup.columns);
    // Connected after the model is set, because setting a model gives the view a new selection
    // model.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TGroupForm::track);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_change = m_menu->addAction(QStringLiteral("تغيير"), this, &TGroupForm::N1Click);
    m_change->setObjectName(QStringLiteral("N1"));
    m_delete = m_menu->addAction(QStringLiteral("حذف"), this, &TGroupForm::N2Click);
    m_delete->setObjectName(QStringLiteral("N2"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // PopupMenu1Popup runs before each exec, so N1 and N2 match the row and the mode at the moment
    // of the click.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        m_menu->exec(m_grid->viewport()->mapToGlobal(at));
    });

    const auto button = [this](const char *name) { return findChild<QPushButton *>(QLatin1String(name)); };
    m_title = findChild<QWidget *>(QStringLiteral("Edit1"));
    connect(button("BitBtn1"), &QPushButton::clicked, this, &TGroupForm::BitBtn1Click);
    // BitBtn3 resets the window as on showing: the entry is emptied, the list reloaded and the
    // picked keys dropped.
    connect(button("BitBtn3"), &QPushButton::clicked, this, &TGroupForm::showAnew);
    // Both cancel buttons reject, so choose() then answers false and leaves its outputs untouched.
    connect(button("BitBtn2"), &QPushButton::clicked, this, &QDialog::reject);
    connect(button("BitBtn5"), &QPushButton::clicked, this, &TGroupForm::BitBtn5Click);
    connect(button("BitBtn4"), &QPushButton::clicked, this, &QDialog::reject);
    setEnterMovesFocus(true);
}

QVariant TGroupForm::current(const QString &field) const
{
    // A closed or empty list gives an invalid QVariant, which callers test with isValid or isNull.
    if (!m_list->Active() || m_list->IsEmpty())
        return QVariant();
    return m_list->FieldByName(field).Value();
}

void TGroupForm::AddRemove()
{
    showIn(false);
}

bool TGroupForm::choose(ChooserResult &result)
{
    showIn(true);
    // m_chosen is only meaningful after an accept, which BitBtn5Click gives right after filling
    // it.
    if (this->result() != QDialog::Accepted)
        return false;
    result = m_chosen;
    return true;
}

bool TGroupForm::choose(QString &filter, QList<int> *numbers)
{
    ChooserResult chosen;
    if (!choose(chosen))
        return false;
    filter = chosen.filter;
    if (numbers)
        *numbers = chosen.numbers;
    return true;
}

void TGroupForm::showIn(bool choose)
{
    // The mode is set before showAnew, which picks the focus from it; the list is closed after
    // exec, so each showing reads it afresh.
    m_chooseMode = choose;
    // Only one of the two panels is visible at a time: Panel1 in edit mode, Panel2 in choose mode.
    findChild<QWidget *>(QStringLiteral("Panel1"))->setVisible(!choose);
    findChild<QWidget *>(QStringLiteral("Panel2"))->setVisible(choose);
    m_change->setEnabled(!choose);
    showAnew();
    exec();
    m_list->Close();
}

void TGroupForm::showAnew()
{
    // A next number below 1 (zero, negative or unreadable) is raised to 1.
    m_next = statementValue(m_setup.nextStatement).toInt();
    if (m_next < 1)
        m_next = 1;
    // The picked keys start empty with each fresh list.
    m_picked.clear();
    m_list->Close();
    m_list->Open();
    // An add leaves the number to the server, which chooses it as it writes:
    // another window adding at the same time never lands on this group.
    m_number = kNewGroup;
    m_setup.clearEntry();
    // When the title edit is hidden in choose mode, the grid takes the focus so rows can be picked
    // at once.
    if (m_title->isVisible() || !m_chooseMode)
        m_title->setFocus();
    else
        m_grid->setFocus();
}

void TGroupForm::track(const QItemSelection &selected, const QItemSelection &deselected)
{
    const auto *rows = static_cast<TradeGrid *>(m_grid->model());
    // Without the filter key field in the data set there is nothing to track, and m_picked stays
    // as it was.
    if (!rows->dataSet()->FindField(QString::fromUtf8(m_setup.filterKey)))
        return;
    // A row counts once, whichever of its cells the selection names.
    const auto keys = [&](const QItemSelection &s) {
        QList<int> out;
        for (const QModelIndex &i : s.indexes()) {
            const int key = rows->value(i.row(), m_setup.filterKey).toInt();
            if (!out.contains(key))
                out.append(key);
        }
        return out;
    };
    // Removing before appending keeps the selection order: picking 3 and then 9 gives {3, 9}, and
    // deselecting 3 then leaves {9}.
    for (const int key : keys(deselected))
        m_picked.removeAll(key);
    for (const int key : keys(selected)) {
        if (!m_picked.contains(key))
            m_picked.append(key);
    }
}

void TGroupForm::PopupMenu1Popup()
{
    // Change needs a row with a non-null key, and delete also needs the setup's consent; both are
    // off in choose mode.
    m_change->setEnabled(!m_chooseMode && !current(m_setup.keyField).isNull());
    m_delete->setEnabled(!m_chooseMode && current(m_setup.keyField).isValid() && m_setup.currentDeletable());
}

void TGroupForm::N1Click()
{
    if (!current(m_setup.keyField).isValid())
        return;
    // From here m_number holds the row's key instead of kNewGroup, so BitBtn1Click reloads even
    // when the store is refused.
    m_number = current(m_setup.keyField).toInt();
    m_setup.loadEntry();
    m_title->setFocus();
}

void TGroupForm::N2Click()
{
    if (!current(m_setup.keyField).isValid() || !m_setup.currentDeletable())
        return;
    // Only a yes to the question runs deleteCurrent under saveGuarded; showAnew reloads and
    // empties the entry whatever the answer.
    if (MB->CreateError(SharedMessage::DeleteQuestion, QString()))
        saveGuarded([this] { m_setup.deleteCurrent(); });
    showAnew();
}

void TGroupForm::BitBtn1Click()
{
    // figuresRead is optional; when it is set and refuses a figure, nothing is checked or saved.
    if (m_setup.figuresRead && !m_setup.figuresRead())
        return;
    // The first failing check's message is shown against the group title, and the focus returns to
    // it.
    if (const std::optional<SharedMessage> message = m_setup.entryCheck()) {
        MB->CreateError(*message, QStringLiteral("عنوان گروه"));
        m_title->setFocus();
        return;
    }
    // After a yes, a stored entry reloads the window, while a refused add keeps the entry as typed
    // so that it can be corrected.
    if (!MB->CreateError(SharedMessage::SaveQuestion, QString()))
        return;
    // A change refused (another operator changed or deleted the group since
    // the list was read) reads the list again, to show the groups as stored.
    if (saveGuarded([this] { m_setup.storeEntry(); }) || m_number != kNewGroup)
        showAnew();
}

void TGroupForm::BitBtn5Click()
{
    // The current row's filter key answers alone when no more than one row is selected.
    const int currentKey = current(QLatin1String(m_setup.filterKey)).toInt();
    const int selected = int(m_grid->selectionModel()->selectedRows().size());
    // With rows 3 and 9 selected, m_picked {3, 9} gives "field=3 OR field=9"; with one row or
    // none, m_picked is ignored.
    m_chosen = chooserResult(m_setup.filterField, selected > 1 ? m_picked : QList<int>{}, currentKey);
    // m_lastChosen reads keyField, which may differ from the filterKey the terms are built from.
    m_lastChosen = current(m_setup.keyField).toInt();
    accept();
}

} // namespace korvalis
