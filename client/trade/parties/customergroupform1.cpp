/*
 * Sets up the shared group editor for party groups. The entry panel holds a title, a
 * debtor-or-creditor choice and a discount percentage. Loading a row keeps its title, code and
 * discount in the m_loaded fields. Add, change and delete all pass through storeGroup to
 * InsertUpdateCustGroup, which carries those loaded values along. Groups are filtered on their
 * Coll column, so choose mode yields Coll values rather than group numbers.
 */
#include "client/trade/parties/customergroupform1.h"

#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/trade/parties/partyentries.h"
#include "client/trade/tradedata.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "ui_customergroupform1.h"

#include <QLocale>

namespace korvalis {

namespace {

const QString kGroupNumber = QStringLiteral("CGID");
const QString kColl = QStringLiteral("Coll");

// The group as the list read it goes with a change or a deletion (an
// empty title with an add).
void storeGroup(const CustGroupEntry &e, bool remove, const QString &loadedName, int loadedCode,
                double loadedDiscount)
{
    DM1->call(u"InsertUpdateCustGroup", {{u"CGID", e.CGID},
                                         {u"CGName", e.CGName},
                                         {u"Code", remove ? 0 : custGroupCode(e.debtor)},
                                         {u"Delete", remove},
                                         {u"DTakhfif", discountPercent(e.DarsadTakhfif).value_or(0)},
                                         {u"LoadedCGName", loadedName},
                                         {u"LoadedCode", loadedCode},
                                         {u"LoadedDTakhfif", loadedDiscount}});
}

} // namespace

TCustomerGroupForm1::TCustomerGroupForm1(QWidget *parent)
    : TGroupForm(parent), ui(std::make_unique<Ui::CustomerGroupForm1>())
{
    ui->setupUi(this);
    setUpGroups(
        {.listStatement = QStringLiteral("CustGroupList"),
         .nextStatement = QStringLiteral("NextCustGroupNo"),
         .keyField = kGroupNumber,
         .filterField = kColl,
         .filterKey = "Coll",
         .columns = {{"CGID", u"كد", 60}, {"CGName", u"عنوان گروه", 240}, {"DarsadTakhfif", u"درصد تخفيف"}},
         .clearEntry =
             [this] {
                 m_loadedName.clear();
                 // Zero loaded values go with a new group; its panel starts as creditor
                 // (RadioButton2) at 0 percent.
                 m_loadedCode = 0;
                 m_loadedDiscount = 0;
                 ui->Edit1->clear();
                 ui->Edit3->setText(QStringLiteral("0"));
                 ui->RadioButton2->setChecked(true);
             },
         .loadEntry =
             [this] {
                 m_loadedName = current(QStringLiteral("CGName")).toString();
                 // Code is compared with custGroupCode(true) to pick the radio button; any other
                 // code shows as creditor.
                 m_loadedCode = current(QStringLiteral("Code")).toInt();
                 m_loadedDiscount = current(QStringLiteral("DarsadTakhfif")).toDouble();
                 ui->Edit1->setText(current(QStringLiteral("CGName")).toString());
                 (current(QStringLiteral("Code")).toInt() == custGroupCode(true) ? ui->RadioButton1
                                                                                 : ui->RadioButton2)
                     ->setChecked(true);
                 // The C locale with 15 significant digits writes 2.5 as "2.5", with no locale
                 // separators and nothing lost from the stored value.
                 ui->Edit3->setText(QLocale::c().toString(m_loadedDiscount, 'g', 15));
             },
         .entryCheck = [this] { return firstFailingCustGroupCheck(entry()); },
         .storeEntry = [this] { storeGroup(entry(), false, m_loadedName, m_loadedCode, m_loadedDiscount); },
         .figuresRead = [this] { return TMB::ReadFigure(ui->Edit3, figures::percentage).has_value(); },
         .currentDeletable =
             [this] {
                 // A group can be deleted only when CollHasMoien returns no value for its Coll.
                 return !statementValue(QStringLiteral("CollHasMoien"), {{kColl, current(kColl).toInt()}})
                             .isValid();
             },
         .deleteCurrent =
             [this] {
                 // Only the group number is set. The code is forced to 0 and the loaded values
                 // come from the current row.
                 CustGroupEntry group;
                 group.CGID = current(kGroupNumber).toInt();
                 storeGroup(group, true, current(QStringLiteral("CGName")).toString(),
                            current(QStringLiteral("Code")).toInt(),
                            current(QStringLiteral("DarsadTakhfif")).toDouble());
             }});
    // A percentage with a fraction: "2/5", "2٫5" and "۲٫۵" are 2.5 %; past
    // 100 it is refused as typed.
    connect(ui->Edit3, &QLineEdit::textEdited, this,
            [this] { TMB::CheckFigure(ui->Edit3, figures::percentage); });
}

TCustomerGroupForm1::~TCustomerGroupForm1() = default;

bool TCustomerGroupForm1::SelectColl(QString &filter, QList<int> *colls)
{
    // Returns whether the operator confirmed; on a cancel, filter and colls stay as passed.
    return choose(filter, colls);
}

QString TCustomerGroupForm1::SelectColl()
{
    // The filter starts empty, so a cancel returns an empty string.
    QString filter;
    SelectColl(filter);
    return filter;
}

CustGroupEntry TCustomerGroupForm1::entry() const
{
    return {m_number, ui->Edit1->text(), ui->RadioButton1->isChecked(), ui->Edit3->text()};
}

} // namespace korvalis
