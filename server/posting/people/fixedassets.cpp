/*
 * Posts fixed-asset purchases and changes of value as vouchers inside one posting, and keeps the
 * ConstProperty and Destroy registers pointing at those vouchers. A purchase or change takes a new
 * voucher from VoucherWriter and two rows. When the paying account is a bank's, row 2 goes to
 * cheques payable and an issued cheque is recorded through PaymentCheques; the register row then
 * stores the voucher number. Correcting or removing first checks that the asset still reads as the
 * caller saw it and is registered under the given voucher, then clears that voucher's rows before
 * rewriting or deleting.
 */
#include "server/posting/people/fixedassets.h"

#include "platform/core/asread.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/cheques/payrollcheques.h"
#include "server/posting/periodlink.h"
#include "server/posting/posting.h"
#include "server/posting/rowsasread.h"

#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The caller's text followed by the fixed phrase between asterisks: "Desk" and "X" give "Desk*X*".
QString rowDescr(const QString &descr, const QString &phrase)
{
    return descr + u'*' + phrase + u'*';
}

} // namespace

FixedAssetWriter::FixedAssetWriter(Posting &posting) : m_posting(posting) {}

// The highest number across both registers is taken, so Destroy rows left by a removed asset still
// push the number up. ConstProperty max 4 and Destroy max 7 give 8; both empty give 1.
int FixedAssetWriter::GetNextPropNo()
{
    // Past the changes of value of a deleted asset, which stay: a new asset
    // of that number would take them over.
    return queryValue(m_posting.db(), uR"(SELECT COALESCE(MAX(N), 0) + 1 FROM (
            SELECT MAX("PropNO") AS N FROM "ConstProperty" UNION ALL SELECT MAX("PropNo") FROM "Destroy"))"_s)
        .toInt();
}

// Numbered per asset: asset 3 with changes 1 and 2 gets 3, whatever other assets hold.
int FixedAssetWriter::GetNextDestNo(int propNo)
{
    return queryValue(m_posting.db(),
                      uR"(SELECT COALESCE(MAX("DestNo"), 0) + 1 FROM "Destroy" WHERE "PropNo" = ?)"_s,
                      {propNo})
        .toInt();
}

// Positive amounts debit and negative amounts credit, so the two rows balance. Every row carries
// detail account 0.
void FixedAssetWriter::purchaseRows(int sanadNum, const AssetPurchase &a)
{
    VoucherWriter v(m_posting);
    v.AccDetailAddRecord(sanadNum, 1, rowDescr(a.Descr, u"ارزش ريالي دارائي ثابت"_s), a.PropCost, 0,
                         a.MoienNo);
    const QString payment = rowDescr(a.Descr, u"برداشت وجه بابت دارائي ثابت"_s);
    // A bank's account sends the credit to cheques payable and records a cheque on that bank. The
    // cheque is dated the posting's document date, falls due on CheckDate, and is tied to this
    // voucher so that clearing the voucher can find it later.
    if (MoienIsBank(m_posting.db(), a.Moien) > 0) {
        v.AccDetailAddRecord(sanadNum, 2, payment, -a.PropCost, 0, FixedMoien::ChequesPayable);
        IssuedCheque cheque;
        cheque.BankNo = GetMoienBankNo(m_posting.db(), a.Moien);
        cheque.Cost = a.PropCost;
        cheque.CheckNum = a.CheckNum;
        cheque.PDate = m_posting.documentDate();
        cheque.PassDate = a.CheckDate;
        cheque.Descr = u"چک بابت دارائي ثابت"_s;
        cheque.CMoien = a.MoienNo;
        cheque.SanadNum = sanadNum;
        PaymentCheques(m_posting).AddCheckOut(cheque);
    } else {
        v.AccDetailAddRecord(sanadNum, 2, payment, -a.PropCost, 0, a.Moien);
    }
}

// Trashing comes before deleting, while the rows still exist to be copied.
void FixedAssetWriter::clearVoucher(int sanadNum)
{
    VoucherWriter v(m_posting);
    v.SendSanadToTrash(sanadNum, 1);
    v.DeleteSanadDetail(sanadNum);
}

namespace {

// Asset propNo's row by its columns' names, as the purchase and its
// correction both write it.
QList<SqlArg> assetValues(int propNo, int sanad, int date, const AssetPurchase &a)
{
    // One list, keyed to the SQL placeholders, serves both the INSERT and the UPDATE; in the
    // UPDATE, PropNo feeds only the WHERE clause.
    return {{u"PropNo", propNo}, {u"PropName", a.PropName}, {u"MoienNO", a.MoienNo},   {u"SanadNum", sanad},
            {u"Date1", date},    {u"year1", a.Year1},       {u"PropCost", a.PropCost}, {u"Descr", a.Descr}};
}

} // namespace

// The voucher is made first so that its number can be stored in the asset row.
int FixedAssetWriter::AddProperty(const AssetPurchase &a)
{
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    purchaseRows(sanad, a);
    const int propNo = GetNextPropNo();
    runNamedSql(m_posting.db(), uR"(INSERT INTO "ConstProperty" ("PropNo", "PropName", "MoienNO", "SanadNum",
            "Date1", "year1", "PropCost", "Descr")
            VALUES (:PropNo, :PropName, :MoienNO, :SanadNum, :Date1, :year1, :PropCost, :Descr))"_s,
                assetValues(propNo, sanad, m_posting.documentDate(), a));
    return propNo;
}

namespace {

// Fails unless asset `propNo` is registered under voucher `sanadNum`: the
// voucher's rows are about to be replaced or removed, and a mismatched pair
// would take another document's rows with it.
void requireAsset(PeriodDb &db, int propNo, int sanadNum)
{
    if (!queryValue(db, uR"(SELECT 1 FROM "ConstProperty" WHERE "PropNO" = ? AND "SanadNum" = ?)"_s,
                    {propNo, sanadNum})
             .isValid())
        refuse(QStringLiteral("There is no fixed asset %1 with voucher %2").arg(propNo).arg(sanadNum));
}

// Refuses unless asset `propNo` reads as `asRead` (kAssetAsRead).
void requireAssetAsRead(PeriodDb &db, int propNo, const QString &asRead)
{
    requireRowsAsRead(db, {"ConstProperty", {{"PropNO", propNo}}, kAssetAsRead}, asRead,
                      u"دارائي ثابت %1"_s.arg(propNo), u"Fixed asset %1"_s.arg(propNo));
}

} // namespace

void FixedAssetWriter::UpdateProperty(int propNo, int sanadNum, const AssetPurchase &a, const QString &asRead)
{
    // Both checks run before anything is cleared. The old voucher's open cheques are deleted
    // before purchaseRows adds the new cheque; the reverse order would delete the new cheque too.
    requireAssetAsRead(m_posting.db(), propNo, asRead);
    requireAsset(m_posting.db(), propNo, sanadNum);
    clearVoucher(sanadNum);
    PaymentCheques(m_posting).DeleteOpenCheckOuts(sanadNum);
    purchaseRows(sanadNum, a);
    // SanadNum is set to the same voucher it was checked against, so only the purchase fields
    // change.
    runNamedSql(
        m_posting.db(),
        uR"(UPDATE "ConstProperty" SET "PropName" = :PropName, "MoienNO" = :MoienNO, "SanadNum" = :SanadNum,
            "Date1" = :Date1, "year1" = :year1, "PropCost" = :PropCost, "Descr" = :Descr
            WHERE "PropNO" = :PropNo)"_s,
        assetValues(propNo, sanadNum, m_posting.documentDate(), a));
}

void FixedAssetWriter::DelProperty(int sanadNum, int propNo, const QString &asRead)
{
    requireAssetAsRead(m_posting.db(), propNo, asRead);
    requireAsset(m_posting.db(), propNo, sanadNum);
    clearVoucher(sanadNum);
    // Destroy rows of the asset are left in place, and GetNextPropNo keeps counting them.
    runSql(m_posting.db(), uR"(DELETE FROM "ConstProperty" WHERE "PropNO" = ?)"_s, {propNo});
    PaymentCheques(m_posting).DeleteOpenCheckOuts(sanadNum);
}

int FixedAssetWriter::AddDestroy(const AssetChange &change)
{
    // The same query text checks this period and, through periodlink, the period before it.
    const QString held = uR"(SELECT 1 FROM "ConstProperty" WHERE "PropNO" = ?)"_s;
    if (!queryValue(m_posting.db(), held, {change.PropNo}).isValid()) {
        // An asset of the period this one follows stayed there: the year end
        // carries no fixed asset.
        if (const QString earlier = periodlink::previousPeriodHolding(m_posting.db(), held, {change.PropNo});
            !earlier.isEmpty())
            refuse(ServerMessage::AssetStayed,
                   {QString::number(change.PropNo), periodlink::periodTitle(earlier)},
                   QStringLiteral("Fixed asset %1 stayed in %2").arg(change.PropNo).arg(earlier));
        // Reached when the asset is in neither this period nor the previous one.
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"دارائي ثابت %1 در دفاتر نيست (ممكن است كاربر ديگري آن را حذف كرده باشد)،"_s.arg(change.PropNo),
            u"Fixed asset %1 does not exist: its change is not written"_s.arg(change.PropNo));
    }
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    const qint64 cost = change.DestCost;
    // For an increase, DestCost is below 0. Row 1's -cost is then a positive debit to the asset
    // and row 2's cost a credit, and the cheque takes -cost as a positive amount. Example:
    // DestCost -250 gives asset +250, payer -250 and a cheque of 250.
    if (change.IncrDecr) {
        const QString descr = rowDescr(change.Descr, u"افزايش دارائي"_s);
        v.AccDetailAddRecord(sanad, 1, descr, -cost, 0, change.MoienNo);
        if (MoienIsBank(m_posting.db(), change.Moien) > 0) {
            v.AccDetailAddRecord(sanad, 2, descr, cost, 0, FixedMoien::ChequesPayable);
            IssuedCheque cheque;
            cheque.BankNo = GetMoienBankNo(m_posting.db(), change.Moien);
            cheque.Cost = -cost;
            cheque.CheckNum = change.CheckNum;
            cheque.PDate = m_posting.documentDate();
            cheque.PassDate = change.CheckDate;
            cheque.Descr = u"چک بابت افزايش دارائي"_s;
            cheque.CMoien = change.MoienNo;
            cheque.SanadNum = sanad;
            PaymentCheques(m_posting).AddCheckOut(cheque);
        } else {
            v.AccDetailAddRecord(sanad, 2, descr, cost, 0, change.Moien);
        }
    } else {
        // Depreciation with DestCost 100: the depreciation account gets +100 and the asset -100.
        v.AccDetailAddRecord(sanad, 1, rowDescr(change.Descr, u"وجه استهلاک"_s), cost, 0, change.Moien);
        v.AccDetailAddRecord(sanad, 2, rowDescr(change.Descr, u"استهلاک دارائي"_s), -cost, 0, change.MoienNo);
    }
    // The change number is read inside the same transaction as the insert, and Destroy keeps the
    // signed cost as given.
    const int destNo = GetNextDestNo(change.PropNo);
    runSql(m_posting.db(),
           uR"(INSERT INTO "Destroy" ("PropNo", "DestNo", "SanadNum", "Yearth", "Descr", "DestCost")
        VALUES (?, ?, ?, ?, ?, ?))"_s,
           {change.PropNo, destNo, sanad, change.Yearth, change.Descr, cost});
    return destNo;
}

void FixedAssetWriter::Deletedest(int propNo, int destNo, int sanadNum)
{
    // Matching all three keys ensures that the voucher cleared below belongs to this change and
    // not to a row another operator renumbered or removed.
    if (!queryValue(m_posting.db(),
                    uR"(SELECT 1 FROM "Destroy" WHERE "PropNo" = ? AND "DestNo" = ? AND "SanadNum" = ?)"_s,
                    {propNo, destNo, sanadNum})
             .isValid())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"تغيير %1 دارائي ثابت %2 با سند %3 در دفاتر نيست (ممكن است كاربر ديگري آن را حذف كرده باشد)،"_s
                .arg(destNo)
                .arg(propNo)
                .arg(sanadNum),
            QStringLiteral("There is no change %1 of fixed asset %2 with voucher %3")
                .arg(destNo)
                .arg(propNo)
                .arg(sanadNum));
    clearVoucher(sanadNum);
    // SanadNum was matched above, so the delete keys on the asset and change numbers alone.
    runSql(m_posting.db(), uR"(DELETE FROM "Destroy" WHERE "DestNo" = ? AND "PropNo" = ?)"_s,
           {destNo, propNo});
    PaymentCheques(m_posting).DeleteOpenCheckOuts(sanadNum);
}

} // namespace korvalis
