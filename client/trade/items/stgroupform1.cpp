#include "client/trade/items/stgroupform1.h"

#include "client/shell/dm1.h"
#include "client/trade/items/itemgroups.h"
#include "client/trade/tradedata.h"
#include "client/trade/trademessages.h"
#include "common/ui/tmb.h"
#include "ui_stgroupform1.h"

namespace korvalis {

namespace {

const QString kNumber = QStringLiteral("TafziliNo");
const QString kTitle = QStringLiteral("عنوان گروه");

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
                 .columns = {{"TafziliNo", u"كد", 60}, {"GroupName", u"عنوان گروه", 300}}});
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TStGroupForm1::BitBtn1Click);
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

void TStGroupForm1::clearEntry()
{
    ui->Edit1->clear();
}

void TStGroupForm1::loadEntry()
{
    ui->Edit1->setText(current(QStringLiteral("GroupName")).toString());
}

bool TStGroupForm1::currentDeletable()
{
    const int number = current(kNumber).toInt();
    return stGroupDeletable(number,
                            statementValue(QStringLiteral("StGroupUsed"), {{kNumber, number}}).isValid());
}

void TStGroupForm1::deleteCurrent()
{
    storeGroup(current(kNumber).toInt(), QString(), true);
}

QWidget *TStGroupForm1::titleEdit() const
{
    return ui->Edit1;
}

void TStGroupForm1::BitBtn1Click()
{
    const StGroupEntry entry{m_number, ui->Edit1->text()};
    if (const int message = firstFailingStGroupCheck(entry)) {
        MB->CreateError(message, kTitle);
        ui->Edit1->setFocus();
        return;
    }
    if (!MB->CreateError(SharedMessage::SaveQuestion, QString()))
        return;
    if (saveGuarded([&] { storeGroup(entry.TafziliNo, entry.GroupName, false); }))
        showAnew();
}

} // namespace korvalis
