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

const QString kNumber = QStringLiteral("TafziliNo");

void storeGroup(int number, const QString &name, bool remove)
{
    DM1->call(u"InsertUpdateStGroup", {{u"TafziliNo", number}, {u"GroupName", name}, {u"Delete", remove}});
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
                 .clearEntry = [this] { ui->Edit1->clear(); },
                 .loadEntry = [this] { ui->Edit1->setText(current(QStringLiteral("GroupName")).toString()); },
                 .entryCheck = [this] { return firstFailingStGroupCheck(entry()); },
                 .storeEntry =
                     [this] {
                         const StGroupEntry e = entry();
                         storeGroup(e.TafziliNo, e.GroupName, false);
                     },
                 .currentDeletable =
                     [this] {
                         const int number = current(kNumber).toInt();
                         return stGroupDeletable(
                             number,
                             statementValue(QStringLiteral("StGroupUsed"), {{kNumber, number}}).isValid());
                     },
                 .deleteCurrent = [this] { storeGroup(current(kNumber).toInt(), QString(), true); }});
}

TStGroupForm1::~TStGroupForm1() = default;

bool TStGroupForm1::SelectTafziliStr(QString &filter, QList<int> *numbers)
{
    return choose(filter, numbers);
}

QString TStGroupForm1::SelectTafziliStr()
{
    QString filter;
    SelectTafziliStr(filter);
    return filter;
}

StGroupEntry TStGroupForm1::entry() const
{
    return {m_number, ui->Edit1->text()};
}

} // namespace korvalis
