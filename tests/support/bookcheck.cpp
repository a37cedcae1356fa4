#include "tests/support/bookcheck.h"

#include "tests/support/serverfixture.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <stdexcept>

namespace korvalis::test {

namespace {

// The ledger accounts whose detail accounts are the item groups
// (StGroups.TafziliNo): the goods rows of sales, purchases, returns,
// conversions and the item groups' own accounts.
const char *const kItemGroupLedgers = "(1502, 1601, 1603, 5101, 5201, 5301, 5302, 5401)";

// A received or issued cheque of number 1 is the placeholder every period
// keeps; it carries no day.
enum Rule
{
    VoucherBalance,
    TrialBalance,
    VoucherRowWithoutVoucher,
    LedgerInChart,
    DetailInChart,
    ChartGroups,
    PartiesAndBanksInChart,
    ItemGroups,
    RowsOnItems,
    RowsOnStorages,
    StockEqualsMovements,
    InvoiceRows,
    InvoiceHeaders,
    InvoiceSettlement,
    InvoiceCheques,
    ReturnHeaders,
    Instalments,
    LoansAndGuarantees,
    MoneyTransfers,
    Cheques,
    Counts,
    DocumentDays,
    RuleCount
};

const char *const kRuleNames[RuleCount] = {
    "voucher sums to 0",
    "trial balance nets to 0",
    "voucher row without its voucher",
    "voucher row's ledger account in the chart",
    "voucher row's detail account in the chart",
    "ledger and detail accounts under an existing group and ledger",
    "parties and banks on ledger accounts and groups in the books",
    "items in an existing item group",
    "rows name items in the books",
    "rows name storages in the books",
    "stock per storage equals its movements",
    "invoice rows: quantity above 0, price not below 0",
    "invoice header equals its rows",
    "cash + cheques + credit equals the final amount",
    "cheque part equals the cheques registered with it",
    "return header equals its rows and its settlement",
    "instalments above 0, on real days, collected within",
    "loans and guarantees on real days, above 0",
    "money transfers above 0 on real days",
    "cheques due on real days",
    "counted quantities not below 0",
    "dated documents on real days",
};

bool leapYear(int year)
{
    return ((25 * qint64(year) + 11) % 33) < 8;
}

// Sum over the rows of quantity x price, each product rounded to a whole
// unit with halves to even.
qint64 rowsTotal(const QList<QVariantList> &rows, int qtyColumn, int priceColumn)
{
    qint64 total = 0;
    for (const QVariantList &r : rows)
        total += qint64(std::nearbyint(r.at(qtyColumn).toDouble() * r.at(priceColumn).toDouble()));
    return total;
}

QString joined(const QVariantList &row)
{
    QStringList parts;
    for (const QVariant &v : row)
        parts.append(v.isNull() ? QStringLiteral("NULL") : v.toString());
    return parts.join(u", ");
}

} // namespace

QString BookCheck::detailInChart(const QString &moien, const QString &tafzili)
{
    return QStringLiteral("%2 = 0 OR EXISTS (SELECT 1 FROM Tafzili T WHERE T.MoienNo = %1 AND T.TafziliNo "
                          "= %2) OR (%1 IN %3 AND %2 IN (SELECT TafziliNo FROM StGroups))")
        .arg(moien, tafzili, QLatin1String(kItemGroupLedgers));
}

QStringList BookCheck::ruleNames()
{
    QStringList names;
    for (const char *n : kRuleNames)
        names.append(QString::fromLatin1(n));
    return names;
}

bool BookCheck::isRealDay(qint64 date)
{
    if (date <= 0)
        return false;
    const int year = int(date / 10000);
    const int month = int(date / 100 % 100);
    const int day = int(date % 100);
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    const int length = month <= 6 ? 31 : month <= 11 ? 30 : leapYear(year) ? 30 : 29;
    return day <= length;
}

QList<QVariantList> BookCheck::rows(const QString &sql)
{
    return queryRows(m_db, sql);
}

QStringList BookCheck::lines(const QString &sql, int limit)
{
    QStringList result;
    for (const QVariantList &r : rows(sql)) {
        if (result.size() == limit)
            break;
        result.append(joined(r));
    }
    return result;
}

QStringList BookCheck::brokenIn(const QString &path)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        qFatal("open: %s", qPrintable(error));
    QStringList found;
    for (const Broken &b : BookCheck(db.database()).broken())
        found.append(b.rule + QStringLiteral(": ") + b.detail);
    return found;
}

QList<BookCheck::Broken> BookCheck::broken()
{
    QList<Broken> all;
    for (int rule = 0; rule < RuleCount; ++rule)
        all += run(rule);
    return all;
}

QList<BookCheck::Broken> BookCheck::broken(const QString &rule)
{
    const int i = int(ruleNames().indexOf(rule));
    return i < 0 ? QList<Broken>() : run(i);
}

QList<BookCheck::Broken> BookCheck::run(int rule)
{
    const QString name = QString::fromLatin1(kRuleNames[rule]);
    QStringList found;
    // Each rule lists what breaks it, one line each.
    const auto sql = [&](const QString &statement, const QString &label) {
        for (const QString &line : lines(statement))
            found.append(label + QStringLiteral(": ") + line);
    };
    switch (rule) {
    case VoucherBalance:
        sql(QStringLiteral(
                "SELECT SanadNum, SUM(Cost) FROM AccDetail GROUP BY SanadNum HAVING SUM(Cost) <> 0 "
                "ORDER BY SanadNum"),
            QStringLiteral("voucher, sum"));
        break;
    case TrialBalance:
        sql(QStringLiteral("SELECT SUM(Cost) FROM AccDetail HAVING SUM(Cost) <> 0"), QStringLiteral("sum"));
        break;
    case VoucherRowWithoutVoucher:
        sql(QStringLiteral("SELECT SanadNum, RowNum, MoienNo, Cost FROM AccDetail WHERE SanadNum > 0 AND "
                           "SanadNum NOT IN (SELECT SanadNum FROM Account) ORDER BY SanadNum, RowNum"),
            QStringLiteral("voucher, row, ledger, amount"));
        break;
    case LedgerInChart:
        sql(QStringLiteral("SELECT SanadNum, RowNum, MoienNo, Cost FROM AccDetail WHERE MoienNo NOT IN "
                           "(SELECT Moien FROM Moien) ORDER BY SanadNum, RowNum"),
            QStringLiteral("voucher, row, ledger, amount"));
        break;
    case DetailInChart:
        sql(QStringLiteral("SELECT D.SanadNum, D.RowNum, D.MoienNo, D.TafziliNo, D.Cost FROM AccDetail D "
                           "WHERE NOT (%1) ORDER BY D.SanadNum, D.RowNum")
                .arg(detailInChart(QStringLiteral("D.MoienNo"), QStringLiteral("D.TafziliNo"))),
            QStringLiteral("voucher, row, ledger, detail, amount"));
        break;
    case ChartGroups:
        sql(QStringLiteral("SELECT Moien, Coll FROM Moien WHERE Coll NOT IN (SELECT Coll FROM Coll) "
                           "ORDER BY Moien"),
            QStringLiteral("ledger under a missing group"));
        sql(QStringLiteral("SELECT MoienNo, TafziliNo FROM Tafzili WHERE MoienNo NOT IN (SELECT Moien FROM "
                           "Moien) ORDER BY MoienNo, TafziliNo"),
            QStringLiteral("detail account under a missing ledger"));
        break;
    case PartiesAndBanksInChart:
        sql(QStringLiteral(
                "SELECT CID, MoienNo FROM Customers WHERE MoienNo NOT IN (SELECT Moien FROM Moien) "
                "ORDER BY CID"),
            QStringLiteral("party on a missing ledger"));
        sql(QStringLiteral("SELECT CID, CGID FROM Customers WHERE CGID NOT IN (SELECT CGID FROM CustGroup) "
                           "ORDER BY CID"),
            QStringLiteral("party in a missing group"));
        sql(QStringLiteral("SELECT CGID, Coll FROM CustGroup WHERE Coll NOT IN (SELECT Coll FROM Coll) "
                           "ORDER BY CGID"),
            QStringLiteral("party group on a missing account group"));
        sql(QStringLiteral("SELECT BankNo, Moien FROM Bank WHERE Moien NOT IN (SELECT Moien FROM Moien) "
                           "ORDER BY BankNo"),
            QStringLiteral("bank account on a missing ledger"));
        break;
    case ItemGroups:
        sql(QStringLiteral("SELECT ItemID, TafziliNo FROM Storage WHERE TafziliNo NOT IN (SELECT TafziliNo "
                           "FROM StGroups) ORDER BY ItemID"),
            QStringLiteral("item, group"));
        break;
    case RowsOnItems:
    case RowsOnStorages: {
        const QString column = rule == RowsOnItems ? QStringLiteral("ItemID") : QStringLiteral("StorageNo");
        const QString master = rule == RowsOnItems ? QStringLiteral("SELECT ItemID FROM Storage")
                                                   : QStringLiteral("SELECT StorageNo FROM StName");
        const QList<std::pair<QString, QString>> tables{
            {QStringLiteral("SelDet"), QStringLiteral("FactNum, RowNum")},
            {QStringLiteral("BuyDet"), QStringLiteral("FactNum, RowNum")},
            {QStringLiteral("SelRejDet"), QStringLiteral("FactNum, RowNum")},
            {QStringLiteral("StoDet"), QStringLiteral("SanadNum, RowNum")},
            {QStringLiteral("StorageMojudi"), QStringLiteral("ItemID, StorageNo, Num")},
            {QStringLiteral("STGardani"), QStringLiteral("STGID, RowNum")},
            {QStringLiteral("ConvertItem"), QStringLiteral("SanadNum")}};
        for (const auto &[table, key] : tables)
            sql(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 NOT IN (%4) %5 ORDER BY %1")
                    .arg(key, column, table, master,
                         table == u"ConvertItem" ? QStringLiteral("AND SanadNum > 0") : QString()),
                table);
        break;
    }
    case StockEqualsMovements: {
        // Goods only: a service is never stocked. Each movement is rounded
        // to thousandths where the figure is kept, so the two may differ
        // by that much per movement.
        const QList<QVariantList> pairs = rows(QStringLiteral(
            "SELECT P.ItemID, P.StorageNo, COALESCE(M.Num, 0), COALESCE(J.Moved, 0), COALESCE(J.N, 0) FROM "
            "(SELECT ItemID, StorageNo FROM StorageMojudi UNION SELECT ItemID, StorageNo FROM StoDet) P "
            "JOIN Storage S ON S.ItemID = P.ItemID AND S.Kind > 0 "
            "LEFT JOIN StorageMojudi M ON M.ItemID = P.ItemID AND M.StorageNo = P.StorageNo "
            "LEFT JOIN (SELECT ItemID, StorageNo, SUM(ItemNum) AS Moved, COUNT(*) AS N FROM StoDet GROUP BY "
            "ItemID, StorageNo) J ON J.ItemID = P.ItemID AND J.StorageNo = P.StorageNo "
            "ORDER BY P.ItemID, P.StorageNo"));
        for (const QVariantList &p : pairs) {
            const double diff = std::abs(p.at(2).toDouble() - p.at(3).toDouble());
            if (diff > 0.0005 * (p.at(4).toDouble() + 1) && found.size() < 5)
                found.append(QStringLiteral("item %1 in storage %2: stock %3, movements sum to %4")
                                 .arg(p.at(0).toInt())
                                 .arg(p.at(1).toInt())
                                 .arg(p.at(2).toDouble())
                                 .arg(p.at(3).toDouble()));
        }
        break;
    }
    case InvoiceRows:
        sql(QStringLiteral("SELECT FactNum, RowNum, ItemNum, UnitPrice FROM SelDet WHERE ItemNum <= 0 OR "
                           "UnitPrice < 0 ORDER BY FactNum, RowNum"),
            QStringLiteral("sale or pre-invoice, row, quantity, price"));
        sql(QStringLiteral("SELECT FactNum, RowNum, ItemNum, UnitPrice FROM BuyDet WHERE ItemNum <= 0 OR "
                           "UnitPrice < 0 ORDER BY FactNum, RowNum"),
            QStringLiteral("purchase, row, quantity, price"));
        sql(QStringLiteral("SELECT FactNum, RowNum, RejNum, UnitPrice FROM SelRejDet WHERE RejNum <= 0 OR "
                           "UnitPrice < 0 ORDER BY FactNum, RowNum"),
            QStringLiteral("sales return, row, quantity, price"));
        sql(QStringLiteral("SELECT FactNum, RowNum, RejNum, ItemNum FROM SelDet WHERE RejNum < 0 OR RejNum > "
                           "ItemNum + 0.0005 ORDER BY FactNum, RowNum"),
            QStringLiteral("sale, row, returned, sold"));
        sql(QStringLiteral("SELECT FactNum, RowNum, RejNum, ItemNum FROM BuyDet WHERE RejNum < 0 OR RejNum > "
                           "ItemNum + 0.0005 ORDER BY FactNum, RowNum"),
            QStringLiteral("purchase, row, returned, bought"));
        break;
    case InvoiceHeaders:
    case InvoiceSettlement:
    case InvoiceCheques: {
        for (const bool sale : {true, false}) {
            const QString header = sale ? QStringLiteral("SelFactor") : QStringLiteral("BuyFactor");
            const QString detail = sale ? QStringLiteral("SelDet") : QStringLiteral("BuyDet");
            const QList<QVariantList> docs = rows(
                QStringLiteral("SELECT FactNum, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Nesieh, "
                               "Takhfif, %1, SanadNum FROM %2 ORDER BY FactNum")
                    .arg(sale ? QStringLiteral("Pre1") : QStringLiteral("0"), header));
            QHash<qint64, QList<QVariantList>> lines;
            for (const QVariantList &r :
                 rows(QStringLiteral("SELECT FactNum, ItemNum, UnitPrice FROM %1").arg(detail)))
                lines[r.at(0).toLongLong()].append(r);
            // The cheques registered under each voucher, and the vouchers
            // of instalment sales (their cheque part is the amount financed).
            QHash<qint64, qint64> cheques;
            for (const QVariantList &r : rows(
                     QStringLiteral("SELECT SanadNum, SUM(Cost) FROM %1 WHERE SanadNum > 0 GROUP BY SanadNum")
                         .arg(sale ? QStringLiteral("CheckIn") : QStringLiteral("CheckOut"))))
                cheques.insert(r.at(0).toLongLong(), r.at(1).toLongLong());
            QSet<qint64> instalmentVouchers;
            for (const QVariantList &r : rows(QStringLiteral("SELECT SanadNum FROM Aghsat")))
                instalmentVouchers.insert(r.at(0).toLongLong());
            const QString kind = sale ? QStringLiteral("sale") : QStringLiteral("purchase");
            for (const QVariantList &d : docs) {
                const qint64 fact = d.at(0).toLongLong();
                const qint64 total = d.at(1).toLongLong(), other = d.at(2).toLongLong();
                const qint64 cash = d.at(3).toLongLong(), cheque = d.at(4).toLongLong();
                const qint64 credit = d.at(5).toLongLong(), discount = d.at(6).toLongLong();
                const bool pre = d.at(7).toBool();
                const qint64 sanad = d.at(8).toLongLong();
                const QString which =
                    (pre ? QStringLiteral("pre-invoice") : kind) + u' ' + QString::number(fact);
                if (found.size() >= 5)
                    break;
                if (rule == InvoiceHeaders) {
                    const qint64 rowsSum = rowsTotal(lines.value(fact), 1, 2);
                    if (total < 0)
                        found.append(QStringLiteral("%1: final amount %2 below 0").arg(which).arg(total));
                    else if (total + discount - other != rowsSum)
                        found.append(
                            QStringLiteral("%1: final %2 + discount %3 - other %4 is not its rows' %5")
                                .arg(which)
                                .arg(total)
                                .arg(discount)
                                .arg(other)
                                .arg(rowsSum));
                } else if (rule == InvoiceSettlement) {
                    if (!pre && cash + cheque + credit != total)
                        found.append(
                            QStringLiteral("%1: cash %2 + cheques %3 + credit %4 is not the final %5")
                                .arg(which)
                                .arg(cash)
                                .arg(cheque)
                                .arg(credit)
                                .arg(total));
                } else if (!pre && sanad > 0 && !instalmentVouchers.contains(sanad) &&
                           cheque != cheques.value(sanad)) {
                    found.append(QStringLiteral("%1: cheque part %2, cheques registered with it %3")
                                     .arg(which)
                                     .arg(cheque)
                                     .arg(cheques.value(sanad)));
                }
            }
        }
        break;
    }
    case ReturnHeaders: {
        QHash<qint64, QList<QVariantList>> lines;
        for (const QVariantList &r : rows(QStringLiteral("SELECT FactNum, RejNum, UnitPrice FROM SelRejDet")))
            lines[r.at(0).toLongLong()].append(r);
        for (const QVariantList &d :
             rows(QStringLiteral("SELECT FactNum, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Nesieh, "
                                 "Takhfif FROM SelRej ORDER BY FactNum"))) {
            const qint64 total = d.at(1).toLongLong();
            const qint64 rowsSum = rowsTotal(lines.value(d.at(0).toLongLong()), 1, 2);
            if (total < 0 || total + d.at(6).toLongLong() - d.at(2).toLongLong() != rowsSum ||
                d.at(3).toLongLong() + d.at(4).toLongLong() + d.at(5).toLongLong() != total)
                found.append(
                    QStringLiteral("sales return %1 (final, other, cash, cheques, credit, discount: %2) "
                                   "for rows of %3")
                        .arg(d.at(0).toLongLong())
                        .arg(joined(d.mid(1)))
                        .arg(rowsSum));
        }
        // A purchase return's rows are the purchase's returned quantities;
        // its other amounts are kept only on its voucher (1604, negated).
        QHash<qint64, QList<QVariantList>> bought;
        for (const QVariantList &r : rows(QStringLiteral("SELECT FactNum, RejNum, UnitPrice FROM BuyDet")))
            bought[r.at(0).toLongLong()].append(r);
        for (const QVariantList &d : rows(QStringLiteral(
                 "SELECT R.FactNum, R.TotalPrice, R.NaghdPrice, R.CheckPrice, R.Nesie, R.Kasri, "
                 "-COALESCE((SELECT SUM(Cost) FROM AccDetail D WHERE D.SanadNum = R.SanadNum AND "
                 "D.MoienNo = 1604), 0) FROM BuyRej R ORDER BY R.FactNum"))) {
            const qint64 total = d.at(1).toLongLong();
            const qint64 rowsSum = rowsTotal(bought.value(d.at(0).toLongLong()), 1, 2);
            if (total < 0 || total + d.at(5).toLongLong() - d.at(6).toLongLong() != rowsSum ||
                d.at(2).toLongLong() + d.at(3).toLongLong() + d.at(4).toLongLong() != total)
                found.append(
                    QStringLiteral("purchase return %1 (final, cash, cheques, credit, deduction, other: "
                                   "%2) for rows of %3")
                        .arg(d.at(0).toLongLong())
                        .arg(joined(d.mid(1)))
                        .arg(rowsSum));
        }
        break;
    }
    case Instalments:
        sql(QStringLiteral("SELECT AghsatID, GhestNo, Cost FROM AghsatDetail WHERE AghsatID NOT IN (SELECT "
                           "AghsatID FROM Aghsat) ORDER BY AghsatID, GhestNo"),
            QStringLiteral("instalment without its plan"));
        // A deleted sale sets its plan's instalments to 0 and keeps them.
        sql(QStringLiteral(
                "SELECT D.AghsatID, D.GhestNo, D.Cost, D.Completed FROM AghsatDetail D JOIN Aghsat A "
                "ON A.AghsatID = D.AghsatID WHERE (D.Cost <= 0 OR D.Completed < 0 OR D.Completed > "
                "D.Cost) AND EXISTS (SELECT 1 FROM SelFactor F JOIN SelDet R ON R.FactNum = "
                "F.FactNum WHERE F.SanadNum = A.SanadNum) ORDER BY D.AghsatID, D.GhestNo"),
            QStringLiteral("plan, instalment, amount, collected"));
        for (const QVariantList &r : rows(QStringLiteral(
                 "SELECT AghsatID, GhestNo, Date1 FROM AghsatDetail ORDER BY AghsatID, GhestNo"))) {
            if (!isRealDay(r.at(2).toLongLong()) && found.size() < 5)
                found.append(QStringLiteral("plan %1, instalment %2 due %3")
                                 .arg(r.at(0).toInt())
                                 .arg(r.at(1).toInt())
                                 .arg(r.at(2).toLongLong()));
        }
        break;
    case LoansAndGuarantees:
        sql(QStringLiteral("SELECT LoanID, AghsatID, GhestCost FROM LoanGhestDet WHERE GhestCost <= 0 "
                           "ORDER BY LoanID, AghsatID"),
            QStringLiteral("loan plan, instalment, amount"));
        for (const QVariantList &r : rows(QStringLiteral(
                 "SELECT 'loan plan', LoanID, AghsatID, DatePay, 1 FROM LoanGhestDet "
                 "UNION ALL SELECT 'loan instalment', LoanID, AghsatID, DatePay, 1 FROM LoanGhest "
                 "UNION ALL SELECT 'loan instalment paid', LoanID, AghsatID, PayDate, 0 FROM "
                 "LoanGhest UNION ALL SELECT 'guarantee', ZemanatNo, 0, Date1, 1 FROM Zemanat "
                 "UNION ALL SELECT 'guarantee returned', ZemanatNo, 1, ReturnDate1, 0 FROM Zemanat "
                 "UNION ALL SELECT 'guarantee returned', ZemanatNo, 2, ReturnDate2, 0 FROM "
                 "Zemanat"))) {
            const qint64 day = r.at(3).toLongLong();
            const bool dated = r.at(4).toBool();
            if ((dated || day != 0) && !isRealDay(day) && found.size() < 5)
                found.append(QStringLiteral("%1 %2/%3 on %4")
                                 .arg(r.at(0).toString())
                                 .arg(r.at(1).toInt())
                                 .arg(r.at(2).toInt())
                                 .arg(day));
        }
        break;
    case MoneyTransfers:
        sql(QStringLiteral("SELECT HNO, Cost FROM Havaleh WHERE Cost <= 0 ORDER BY HNO"),
            QStringLiteral("transfer, amount"));
        for (const QVariantList &r : rows(QStringLiteral("SELECT HNO, Date1 FROM Havaleh ORDER BY HNO"))) {
            if (!isRealDay(r.at(1).toLongLong()) && found.size() < 5)
                found.append(
                    QStringLiteral("transfer %1 dated %2").arg(r.at(0).toInt()).arg(r.at(1).toLongLong()));
        }
        break;
    case Cheques:
        sql(QStringLiteral(
                "SELECT 'received', CheckID, Cost FROM CheckIn WHERE CheckID > 1 AND Cost <= 0 UNION "
                "ALL SELECT 'issued', CheckID, Cost FROM CheckOut WHERE CheckID > 1 AND Cost <= 0"),
            QStringLiteral("cheque of no amount"));
        for (const QVariantList &r : rows(QStringLiteral(
                 "SELECT 'received', CheckID, PassDate, PDate, Date1 FROM CheckIn WHERE CheckID > 1 "
                 "AND SanadNum <> -1 UNION ALL SELECT 'issued', CheckID, PassDate, PDate, Date1 "
                 "FROM CheckOut WHERE CheckID > 1 AND SanadNum <> -1"))) {
            const qint64 due = r.at(2).toLongLong(), issued = r.at(3).toLongLong(),
                         moved = r.at(4).toLongLong();
            if ((!isRealDay(due) || (issued != 0 && !isRealDay(issued)) ||
                 (moved != 0 && !isRealDay(moved))) &&
                found.size() < 5)
                found.append(QStringLiteral("%1 cheque %2: due %3, issued %4, moved %5")
                                 .arg(r.at(0).toString())
                                 .arg(r.at(1).toInt())
                                 .arg(due)
                                 .arg(issued)
                                 .arg(moved));
        }
        break;
    case Counts:
        sql(QStringLiteral("SELECT STGID, RowNum, ItemNum FROM STGardani WHERE ItemNum < 0 ORDER BY STGID, "
                           "RowNum"),
            QStringLiteral("count, row, quantity"));
        break;
    case DocumentDays: {
        // The opening voucher stands on day 00 of the period's first month.
        const qint64 start =
            rows(QStringLiteral("SELECT StartDate FROM info")).value(0).value(0).toLongLong();
        for (const QVariantList &r :
             rows(QStringLiteral("SELECT 'voucher', SanadNum, Date1, 1 FROM Account UNION ALL "
                                 "SELECT 'sale or pre-invoice', FactNum, Date1, 1 FROM SelFactor UNION ALL "
                                 "SELECT 'purchase', FactNum, Date1, 1 FROM BuyFactor UNION ALL "
                                 "SELECT 'sales return', FactNum, Date1, 1 FROM SelRej UNION ALL "
                                 "SELECT 'purchase return', FactNum, Date1, 1 FROM BuyRej UNION ALL "
                                 "SELECT 'count', STGID, Date1, 0 FROM STGMaster UNION ALL "
                                 "SELECT 'fixed asset', PropNO, Date1, 1 FROM ConstProperty"))) {
            const qint64 day = r.at(2).toLongLong();
            const bool opening = r.at(0).toString() == u"voucher" && day == start - 1;
            if ((r.at(3).toBool() || day != 0) && !opening && !isRealDay(day) && found.size() < 5)
                found.append(
                    QStringLiteral("%1 %2 dated %3").arg(r.at(0).toString()).arg(r.at(1).toInt()).arg(day));
        }
        break;
    }
    default:
        break;
    }
    QList<Broken> result;
    if (!found.isEmpty())
        result.append({name, found.mid(0, 5).join(u"; ")});
    return result;
}

QStringList BookCheck::tableDigests()
{
    QStringList result;
    const QList<QVariantList> tables = rows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (const QVariantList &t : tables) {
        const QString table = t.at(0).toString();
        // The operators' presence and last choices are written by a login,
        // a heartbeat and the windows' settings, not by the books.
        const QString columns =
            table == u"Operators"
                ? QStringLiteral("UserID, NicName, Password, FirstName, LastName, Gender, AccessLevel")
                : QStringLiteral("*");
        QCryptographicHash hash(QCryptographicHash::Sha1);
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columns, table)))
            throw std::runtime_error(q.lastError().text().toStdString());
        int count = 0;
        while (q.next()) {
            ++count;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                hash.addData(v.isNull() ? QByteArrayView("\x01N") : QByteArrayView(v.toString().toUtf8()));
                hash.addData(QByteArrayView("\x00", 1));
            }
            hash.addData(QByteArrayView("\n"));
        }
        result.append(QStringLiteral("%1:%2:%3")
                          .arg(table)
                          .arg(count)
                          .arg(QString::fromLatin1(hash.result().toHex().left(12))));
    }
    return result;
}

QByteArray BookCheck::digest()
{
    return QCryptographicHash::hash(tableDigests().join(u'\n').toUtf8(), QCryptographicHash::Sha1);
}

} // namespace korvalis::test
