/*
 * Sets up the shared group editor for item groups. setUpGroups receives the list and next-number
 * statements, the grid columns and callbacks that clear, load, check, store and delete the entry
 * panel's group, and both saving and deleting go through storeGroup to the InsertUpdateStGroup
 * server call. When a row is loaded, its title is kept in m_loadedName so that a change carries
 * the title the operator started from. Choose mode is handed straight to the base class's choose.
 */
#include "client/trade/items/stgroupform1.h"

#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/trade/items/itemgroups.h"
#include "client/trade/tradedata.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "ui_stgroupform1.h"

namespace korvalis {

namespace {

// The key column also serves as the filter column, so the filter that choose mode builds names the
// chosen groups by their own numbers.
const QString kNumber = QStringLiteral("TafziliNo");

// The title the list read goes with a change or a deletion (empty with an
// add).
void storeGroup(int number, const QString &name, bool remove, const QString &loadedName)
{
    // One call covers add, change and delete: the Delete flag picks deletion, and LoadedGroupName
    // carries the title as it was read.
    DM1->call(u"InsertUpdateStGroup", {{u"TafziliNo", number},
                                       {u"GroupName", name},
                                       {u"Delete", remove},
                                       {u"LoadedGroupName", loadedName}});
}

} // namespace

TStGroupForm1::TStGroupForm1(QWidget *parent) : TGroupForm(parent), ui(std::make_unique<Ui::StGroupForm1>())
{
    ui->setupUi(this);
    setUpGroups({.listStatement = QStringLiteral("StGroupList"),
                 .nextStatement = QStringLiteral("NextStGroupNo"),
                 .keyField = kNumber,
                 .filterField = kNumber,
                 .filterKey = "TafziliNo",
                 .columns = {{"TafziliNo", u"كد", 60}, {"GroupName", u"عنوان گروه", 300}},
                 .clearEntry =
                     [this] {
                         // Clearing the loaded title marks the panel as holding a new group, so
                         // the following store sends an empty LoadedGroupName.
                         m_loadedName.clear();
                         ui->Edit1->clear();
                     },
                 .loadEntry =
                     [this] {
                         // The title is recorded before Edit1 is filled, so later typing changes
                         // only the entry and not the title the save is compared against.
                         m_loadedName = current(QStringLiteral("GroupName")).toString();
                         ui->Edit1->setText(m_loadedName);
                     },
                 .entryCheck = [this] { return firstFailingStGroupCheck(entry()); },
                 .storeEntry =
                     [this] {
                         const StGroupEntry e = entry();
                         // Always sent with Delete false; deletion goes through deleteCurrent
                         // instead.
                         storeGroup(e.TafziliNo, e.GroupName, false, m_loadedName);
                     },
                 .figuresRead = {}, // a title only
                 .currentDeletable =
                     [this] {
                         // The second argument to stGroupDeletable is true when StGroupUsed
                         // returns a value for this number.
                         const int number = current(kNumber).toInt();
                         return stGroupDeletable(
                             number,
                             statementValue(QStringLiteral("StGroupUsed"), {{kNumber, number}}).isValid());
                     },
                 .deleteCurrent =
                     [this] {
                         // A deletion sends an empty title and takes the loaded title from the
                         // current row, not from m_loadedName.
                         storeGroup(current(kNumber).toInt(), QString(), true,
                                    current(QStringLiteral("GroupName")).toString());
                     }});
}

TStGroupForm1::~TStGroupForm1() = default;

bool TStGroupForm1::SelectTafziliStr(QString &filter, QList<int> *numbers)
{
    return choose(filter, numbers);
}

QString TStGroupForm1::SelectTafziliStr()
{
    // The filter starts empty, so a cancel returns an empty string, and the confirmation and
    // chosen numbers are dropped.
    QString filter;
    SelectTafziliStr(filter);
    return filter;
}

StGroupEntry TStGroupForm1::entry() const
{
    // The title is taken exactly as typed; the group number comes from m_number.
    return {m_number, ui->Edit1->text()};
}

} // namespace korvalis
