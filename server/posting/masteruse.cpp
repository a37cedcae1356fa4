#include "server/posting/masteruse.h"

#include "server/db/refusal.h"
#include "server/db/sqlrun.h"

#include <QVariantList>
#include <cmath>
#include <initializer_list>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// One kind of document that may name the record: a query answering the
// document's number (one row at most) and how it is told, "%1" the number.
struct Use
{
    QString sql;
    QString told;
    QVariantList binds;
};

QString firstUse(PeriodDb &db, const QString &subject, std::initializer_list<Use> uses)
{
    for (const Use &u : uses) {
        const QVariant number = queryValue(db, u.sql, u.binds);
        if (number.isValid())
            return u"%1 در %2 آمده است و حذف نمي شود،"_s.arg(subject, u.told.arg(number.toString()));
    }
    return QString();
}

} // namespace

QString partyUse(PeriodDb &db, int cid, int moien)
{
    QString found;
    if (moien != 0)
        found = firstUse(
            db, u"اين طرف حساب"_s,
            {{uR"(SELECT "SanadNum" FROM "AccDetail" WHERE "MoienNo" = ? ORDER BY "SanadNum" LIMIT 1)"_s,
              u"سند شماره %1"_s,
              {moien}},
             {uR"(SELECT "CheckNum" FROM "CheckOut" WHERE "CMoien" = ? ORDER BY "CheckID" LIMIT 1)"_s,
              u"چك پرداختي شماره %1"_s,
              {moien}}});
    if (!found.isEmpty())
        return found;
    return firstUse(
        db, u"اين طرف حساب"_s,
        {{uR"(SELECT "CheckNum" FROM "CheckIn" WHERE "CID" = ? OR "SelCID" = ? ORDER BY "CheckID" LIMIT 1)"_s,
          u"چك دريافتي شماره %1"_s,
          {cid, cid}},
         {uR"(SELECT "FactNum" FROM "SelFactor" WHERE "CID" = ? AND "Pre1" ORDER BY "FactNum" LIMIT 1)"_s,
          u"پيش فاكتور شماره %1"_s,
          {cid}},
         {uR"(SELECT "FactNum" FROM "SelFactor" WHERE "CID" = ? AND NOT "Pre1" ORDER BY "FactNum" LIMIT 1)"_s,
          u"فاكتور فروش شماره %1"_s,
          {cid}},
         {uR"(SELECT "FactNum" FROM "BuyFactor" WHERE "CID" = ? ORDER BY "FactNum" LIMIT 1)"_s,
          u"فاكتور خريد شماره %1"_s,
          {cid}},
         {uR"(SELECT "FactNum" FROM "SelRej" WHERE "CID" = ? ORDER BY "FactNum" LIMIT 1)"_s,
          u"برگشت از فروش شماره %1"_s,
          {cid}},
         {uR"(SELECT "AghsatID" FROM "Aghsat" WHERE "CID" = ? ORDER BY "AghsatID" LIMIT 1)"_s,
          u"اقساط شماره %1"_s,
          {cid}},
         {uR"(SELECT "HNO" FROM "Havaleh" WHERE "CID" = ? ORDER BY "HNO" LIMIT 1)"_s,
          u"حواله شماره %1"_s,
          {cid}}});
}

QString bankUse(PeriodDb &db, int bankNo, int moien)
{
    return firstUse(
        db, u"اين حساب بانكي"_s,
        {{uR"(SELECT "SanadNum" FROM "AccDetail" WHERE "MoienNo" = ? AND ? <> 0 ORDER BY "SanadNum" LIMIT 1)"_s,
          u"سند شماره %1"_s,
          {moien, moien}},
         {uR"(SELECT "CheckNum" FROM "CheckOut" WHERE "BankNo" = ? ORDER BY "CheckID" LIMIT 1)"_s,
          u"چك پرداختي شماره %1"_s,
          {bankNo}},
         {uR"(SELECT "CheckNum" FROM "CheckIn" WHERE "BHesabNo" = ? AND ? <> 0 ORDER BY "CheckID" LIMIT 1)"_s,
          u"چك دريافتي شماره %1"_s,
          {moien, moien}}});
}

namespace {

// The rows that name an item or a storage by the column `column`.
QString stockUse(PeriodDb &db, const QString &subject, const char *column, int value)
{
    const auto sql = [column](const char *text) {
        return QString::fromLatin1(text).arg(QLatin1String(column));
    };
    return firstUse(
        db, subject,
        {{sql(R"(SELECT D."FactNum" FROM "SelDet" D, "SelFactor" F WHERE D."%1" = ? AND F."FactNum" = D."FactNum"
                 AND F."Pre1" ORDER BY D."FactNum" LIMIT 1)"),
          u"پيش فاكتور شماره %1"_s,
          {value}},
         {sql(R"(SELECT "FactNum" FROM "SelDet" WHERE "%1" = ? ORDER BY "FactNum" LIMIT 1)"),
          u"فاكتور فروش شماره %1"_s,
          {value}},
         {sql(R"(SELECT "FactNum" FROM "BuyDet" WHERE "%1" = ? ORDER BY "FactNum" LIMIT 1)"),
          u"فاكتور خريد شماره %1"_s,
          {value}},
         {sql(R"(SELECT "FactNum" FROM "SelRejDet" WHERE "%1" = ? ORDER BY "FactNum" LIMIT 1)"),
          u"برگشت از فروش شماره %1"_s,
          {value}},
         {sql(R"(SELECT "FactNum" FROM "BuyRejDet" WHERE "%1" = ? ORDER BY "FactNum" LIMIT 1)"),
          u"برگشت از خريد شماره %1"_s,
          {value}},
         {sql(R"(SELECT "FactNum" FROM "SelTrash" WHERE "%1" = ? ORDER BY "FactNum" LIMIT 1)"),
          u"فاكتور فروش موقت %1"_s,
          {value}},
         {sql(R"(SELECT "FactNum" FROM "BuyTrash" WHERE "%1" = ? ORDER BY "FactNum" LIMIT 1)"),
          u"فاكتور خريد موقت %1"_s,
          {value}},
         {sql(R"(SELECT "SanadNum" FROM "StoDet" WHERE "%1" = ? ORDER BY "SanadNum" LIMIT 1)"),
          u"سند انبار شماره %1"_s,
          {value}},
         {sql(R"(SELECT "STGID" FROM "STGardani" WHERE "%1" = ? ORDER BY "STGID" LIMIT 1)"),
          u"انبارگرداني شماره %1"_s,
          {value}},
         {sql(R"(SELECT "SanadNum" FROM "ConvertItem" WHERE "%1" = ? ORDER BY "SanadNum" LIMIT 1)"),
          u"تبديل كالاي سند شماره %1"_s,
          {value}},
         {sql(R"(SELECT SUM("Num") FROM "StorageMojudi" WHERE "%1" = ? HAVING SUM("Num") <> 0)"),
          u"موجودي انبار (%1)"_s,
          {value}}});
}

} // namespace

QString itemUse(PeriodDb &db, int itemId)
{
    const QString stock = stockUse(db, u"اين كالا"_s, "ItemID", itemId);
    if (!stock.isEmpty())
        return stock;
    return firstUse(db, u"اين كالا"_s,
                    {{uR"(SELECT "ItemID" FROM "Formule" WHERE "SItemID" = ? OR "ItemID" = ? LIMIT 1)"_s,
                      u"فرمول توليد كالاي %1"_s,
                      {itemId, itemId}}});
}

QString storageUse(PeriodDb &db, int storageNo)
{
    return stockUse(db, u"اين انبار"_s, "StorageNo", storageNo);
}

void requireLedgerAccount(PeriodDb &db, int moien)
{
    if (!queryValue(db, uR"(SELECT 1 FROM "Moien" WHERE "Moien" = ?)"_s, {moien}).isValid())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            moien == 0 ? u"طرف حساب يا حساب معين رديفي از سند در دفتر نيست،"_s
                       : u"حساب معين %1 در دفتر نيست،"_s.arg(moien),
            QStringLiteral("Ledger account %1 does not exist: no voucher row on it").arg(moien));
}

void requireParty(PeriodDb &db, int cid)
{
    if (!queryValue(db, uR"(SELECT 1 FROM "Customers" WHERE "CID" = ?)"_s, {cid}).isValid())
        refuseAsWindowWith(WindowMessage::CannotSaveBecause, u"طرف حساب شماره %1 در دفتر نيست،"_s.arg(cid),
                           QStringLiteral("Party %1 does not exist: no document for it").arg(cid));
}

void requireUnitRatio(double ratio, const QString &detail)
{
    if (!std::isfinite(ratio) || ratio <= 0)
        refuseAsWindowWith(WindowMessage::CannotSaveBecause, u"نسبت دو واحد بايد بيشتر از صفر باشد،"_s,
                           detail);
}

void refuseDeleteInUse(const QString &use, const QString &detail)
{
    refuseAsWindowWith(WindowMessage::CannotSaveBecause, use, detail);
}

} // namespace korvalis
