#pragma once

#include "client/shell/baseform.h"
#include "client/trade/choosers.h"
#include "client/trade/tradegrid.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPushButton;
class QTableView;

namespace korvalis {

class ClientDataSet;

// What the item-group and party-group windows share: a list of groups
// (DBGrid1, multi-selection) shown in one of two modes. In edit mode the
// entry panel Panel1 adds and changes groups and the pop-up items N1
// "تغيير" and N2 "حذف" work on the current row; in choose mode Panel2's
// BitBtn5 "تاييد" answers the chosen groups and BitBtn4 "انصراف" cancels.
// Each showing takes the next group number and reloads the list.
class TGroupForm : public TBaseForm
{
    Q_OBJECT
public:
    // Shows the window modally in edit mode.
    Q_INVOKABLE void AddRemove();
    // Shows the window modally in choose mode; on "تاييد" fills `result`
    // with the chosen groups' filter text and numbers and answers true.
    bool choose(ChooserResult &result);
    // choose(), the filter text into `filter` and the numbers into
    // `numbers`; both stay as passed when the operator cancels.
    bool choose(QString &filter, QList<int> *numbers);

    // The number a new group takes as the window opened; the server chooses
    // the number as it stores the group (another window may have added one
    // since).
    int nextNumber() const { return m_next; }
    // The number the entry sends for a new group: the server chooses it.
    static constexpr int kNewGroup = -1;
    // The current row's value of a field (0 or empty for none).
    QVariant current(const QString &field) const;

public slots:
    void BitBtn1Click(); // stores the entry after the save question
    void N1Click();      // "تغيير": the current group into the entry
    void N2Click();      // "حذف", after shared message 7
    void BitBtn5Click();
    void PopupMenu1Popup(); // enables N2 for a group that may go

protected:
    struct Setup
    {
        QString listStatement;           // the groups, ordered by number
        QString nextStatement;           // the next free number
        QString keyField;                // the group's number
        QString filterField;             // the field of the chooser's terms
        const char *filterKey = nullptr; // the row's field the terms compare with
        QList<GridColumn> columns;
        // The entry panel (its title in Edit1): emptied for a new group
        // (numbered kNewGroup), filled from the current group, checked
        // (the message of its first failing check, none when it passes) and
        // stored.
        std::function<void()> clearEntry;
        std::function<void()> loadEntry;
        std::function<std::optional<SharedMessage>()> entryCheck;
        std::function<void()> storeEntry;
        // The figures of the entry panel read before anything else: false
        // when one is refused (the field shows why), and nothing is saved.
        std::function<bool()> figuresRead;
        // Whether the current group may go, and its deletion.
        std::function<bool()> currentDeletable;
        std::function<void()> deleteCurrent;
    };
    explicit TGroupForm(QWidget *parent = nullptr);
    ~TGroupForm() override;
    // Binds the widgets the .ui made (after setupUi).
    void setUpGroups(const Setup &setup);

    // The window as on showing: next number, list reloaded, entry emptied.
    void showAnew();

    int m_number = kNewGroup; // the group the entry holds, kNewGroup for an add
    ChooserResult m_chosen;
    int m_lastChosen = 0; // the current group when the chooser last confirmed

private:
    void showIn(bool choose);
    void track(const QItemSelection &selected, const QItemSelection &deselected);

    Setup m_setup;
    std::unique_ptr<ClientDataSet> m_list;
    QTableView *m_grid = nullptr;
    QWidget *m_title = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_change = nullptr;
    QAction *m_delete = nullptr;
    bool m_chooseMode = false;
    int m_next = 1;
    QList<int> m_picked; // keys of the selected rows, in selection order
};

} // namespace korvalis
