#include "client/trade/parties/customergroupform1.h"

#include "client/shell/dm1.h"
#include "client/trade/parties/partyentries.h"
#include "client/trade/tradedata.h"
#include "client/trade/trademessages.h"
#include "common/ui/tmb.h"
#include "ui_customergroupform1.h"

namespace korvalis {

namespace {

const QString kNumber = QStringLiteral("CGID");
const QString kColl = QStringLiteral("Coll");
const QString kTitle = QStringLiteral("عنوان گروه");

void storeGroup(const CustGroupEntry &e, bool remove)
{
    DM1->call(u"InsertUpdateCustGroup", {{u"CGID", e.CGID},
                                         {u"CGName", e.CGName},
                                         {u"Code", remove ? 0 : custGroupCode(e.debtor)},
                                         {u"Delete", remove},
                                         {u"DTakhfif", discountPercent(e.DarsadTakhfif)}});
}

} // namespace

TCustomerGroupForm1::TCustomerGroupForm1(QWidget *parent)
    : TGroupForm(parent), ui(std::make_unique<Ui::CustomerGroupForm1>())
{
    ui->setupUi(this);
    setUpGroups(
        {.listStatement = QStringLiteral("CustGroupList"),
         .nextStatement = QStringLiteral("NextCustGroupNo"),
         .keyField = kNumber,
         .filterField = kColl,
         .filterKey = "Coll",
         .columns = {{"CGID", u"كد", 60}, {"CGName", u"عنوان گروه", 240}, {"DarsadTakhfif", u"درصد تخفيف"}}});
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TCustomerGroupForm1::BitBtn1Click);
    connect(ui->Edit3, &QLineEdit::editingFinished, this, [this] { TMB::CheckNum(ui->Edit3); });
}

TCustomerGroupForm1::~TCustomerGroupForm1() = default;

bool TCustomerGroupForm1::SelectColl(QString &filter, QList<int> *colls)
{
    return choose(filter, colls);
}

QString TCustomerGroupForm1::SelectColl()
{
    QString filter;
    SelectColl(filter);
    return filter;
}

void TCustomerGroupForm1::clearEntry()
{
    ui->Edit1->clear();
    ui->Edit3->setText(QStringLiteral("0"));
    ui->RadioButton2->setChecked(true);
}

void TCustomerGroupForm1::loadEntry()
{
    ui->Edit1->setText(current(QStringLiteral("CGName")).toString());
    (current(QStringLiteral("Code")).toInt() == custGroupCode(true) ? ui->RadioButton1 : ui->RadioButton2)
        ->setChecked(true);
    ui->Edit3->setText(current(QStringLiteral("DarsadTakhfif")).toString());
}

bool TCustomerGroupForm1::currentDeletable()
{
    return !statementValue(QStringLiteral("CollHasMoien"), {{kColl, current(kColl).toInt()}}).isValid();
}

void TCustomerGroupForm1::deleteCurrent()
{
    CustGroupEntry group;
    group.CGID = current(kNumber).toInt();
    storeGroup(group, true);
}

QWidget *TCustomerGroupForm1::titleEdit() const
{
    return ui->Edit1;
}

void TCustomerGroupForm1::BitBtn1Click()
{
    const CustGroupEntry entry{m_number, ui->Edit1->text(), ui->RadioButton1->isChecked(), ui->Edit3->text()};
    if (const int message = firstFailingCustGroupCheck(entry)) {
        MB->CreateError(message, kTitle);
        ui->Edit1->setFocus();
        return;
    }
    if (!MB->CreateError(SharedMessage::SaveQuestion, QString()))
        return;
    if (saveGuarded([&] { storeGroup(entry, false); }))
        showAnew();
}

} // namespace korvalis
