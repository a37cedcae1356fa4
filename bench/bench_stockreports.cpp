// The stock reports on a generated period of 100,000 items, 1,000,000 stock
// movements and 300,000 purchase rows (with production receipts and 2,000
// sales invoices), through the server against the same statements stepped
// bare in SQLite in this one process:
//  - the stock value: the two reads and the one walk in memory of
//    StockValuation::StockValues (goal 2x), and beside it the item-by-item
//    walks (GetItemMojudiIn and GetItemPriceMojudiIn) on 1,000 items;
//  - the item list's stock view of every item (100,000 rows) with its filter;
//  - an item card of 10,000 movements with its running balance;
//  - the profit of 2,000 sales invoices (GetFactorsoodRange: two statements
//    and one walk in memory; goal 1.5x), and beside it the cost walk row by
//    row (two statements a row) bare, with the statements it runs.
//
//     bench_stockreports [items, default 100000] [rounds, default 5] [folder, default the temporary folder]

#include "bench/barerunner.h"
#include "bench/rounds.h"
#include "bench/servedperiod.h"
#include "client/shell/stockvaluation.h"
#include "common/core/numbers.h"
#include "platform/core/dataset/clientdataset.h"
#include "server/catalogue/catalogue.h"
#include "server/db/perioddb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <cstdio>
#include <random>
#include <sqlite3.h>

using namespace korvalis;

namespace {

constexpr int kYearStart = 14050101;
constexpr int kYearEnd = 14051229;
constexpr int kBeyond = 40000101;
constexpr int kBusyItem = 1;
constexpr int kCardMovements = 10000;
constexpr int kSalesInvoices = 2000;

using bench::BareRunner;
using bench::die;

// Counts the statements a walk runs through another runner.
class CountingRunner : public StatementRunner
{
public:
    explicit CountingRunner(StatementRunner &inner) : m_inner(inner) {}
    QList<QVariantList> run(const QString &statement, const QVariantMap &params) override
    {
        ++statements;
        return m_inner.run(statement, params);
    }
    int statements = 0;

private:
    StatementRunner &m_inner;
};

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        die(QString::fromUtf8(message));
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        die(QString::fromUtf8(sqlite3_errmsg(db)));
    return s;
}

void insert(sqlite3 *db, sqlite3_stmt *s, std::initializer_list<double> values)
{
    int i = 1;
    for (double v : values) {
        if (v == double(qint64(v)))
            sqlite3_bind_int64(s, i++, qint64(v));
        else
            sqlite3_bind_double(s, i++, v);
    }
    if (sqlite3_step(s) != SQLITE_DONE)
        die(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_reset(s);
}

// The period: `items` goods; vouchers of four stock rows dated over the
// year: three in ten purchases (a purchase invoice of four rows), one in ten
// a production receipt with three components, one in 125 a sales invoice of
// four rows, the rest sales and transfers without invoice; the first row of
// every 25th voucher on the busy item in storage 1 (10,000 movements);
// StorageMojudi as the rows sum up.
void generate(const QString &path, int items, int movements)
{
    PeriodDb period;
    QString error;
    if (!period.open(path, &error))
        die(error);
    sqlite3 *db = period.handle();
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "INSERT INTO StName (StorageNo, StName) VALUES (2, 'انبار 2')");
    std::mt19937 random(57);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    sqlite3_stmt *item = prepare(
        db, "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, MidBuy, Kind, SelPrice, "
            "MinNum, MaxNum, TafziliNo, SVisible) VALUES (?, 'item', ?, 'unit', ?, 1, ?, ?, ?, 0, 1)");
    sqlite3_stmt *barcode = prepare(db, "INSERT INTO BarCode (BarCode, ItemID, BarDefault) VALUES (?, ?, 1)");
    for (int i = 1; i <= items; ++i) {
        insert(db, item, {double(i), double(i), double(pick(10, 5000)), double(pick(20, 9000)), 5, 200});
        if (i % 10 != 0)
            insert(db, barcode, {double(6260000000 + i), double(i)});
    }
    sqlite3_stmt *header = prepare(db, "INSERT INTO Account (SanadNum, Date1) VALUES (?, ?)");
    sqlite3_stmt *move = prepare(
        db, "INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt *buy =
        prepare(db, "INSERT INTO BuyFactor (FactNum, CID, Date1, SanadNum) VALUES (?, 1, ?, ?)");
    sqlite3_stmt *buyRow = prepare(db, "INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, "
                                       "UnitPrice) VALUES (?, ?, ?, ?, ?, ?)");
    sqlite3_stmt *made = prepare(
        db,
        "INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt *sale =
        prepare(db, "INSERT INTO SelFactor (FactNum, CID, Date1, SanadNum) VALUES (?, 1, ?, ?)");
    sqlite3_stmt *saleRow =
        prepare(db, "INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, "
                    "MidPrice) VALUES (?, ?, ?, ?, ?, ?, 0)");
    const int vouchers = movements / 4;
    int buyNum = 0, saleNum = 0;
    for (int v = 1; v <= vouchers; ++v) {
        const int day = (v - 1) * 348 / vouchers;
        const int date = 14050000 + (1 + day / 29) * 100 + 1 + day % 29;
        insert(db, header, {double(v), double(date)});
        const int kind = v % 10;
        const bool invoiced = v % 125 == 4 && saleNum < kSalesInvoices;
        if (kind <= 2) {
            insert(db, buy, {double(++buyNum), double(date), double(v)});
        } else if (invoiced) {
            insert(db, sale, {double(++saleNum), double(date), double(v)});
        }
        for (int r = 1; r <= 4; ++r) {
            const bool busy = r == 1 && v % 25 == 0;
            const int itemId = busy ? kBusyItem : pick(1, items);
            const int storage = busy ? 1 : pick(1, 2);
            double num = 0;
            if (kind <= 2) {
                num = pick(1, 20);
                insert(db, buyRow,
                       {double(buyNum), double(r), double(itemId), double(storage), num,
                        double(pick(10, 5000))});
            } else if (kind == 3) {
                num = r == 1 ? pick(1, 10) : -pick(1, 3);
                if (r == 1)
                    insert(db, made,
                           {double(v), double(itemId), double(storage), num, double(pick(10, 5000))});
            } else {
                num = -pick(1, 5) / (r == 4 ? 4.0 : 1.0);
                if (invoiced)
                    insert(db, saleRow,
                           {double(saleNum), double(r), double(itemId), double(storage), -num,
                            double(pick(20, 9000))});
            }
            insert(db, move, {double(v), double(r), double(itemId), double(storage), num});
        }
    }
    exec(db, "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) "
             "SELECT ItemID, StorageNo, Sum(ItemNum) FROM StoDet GROUP BY ItemID, StorageNo");
    for (sqlite3_stmt *s : {item, barcode, header, move, buy, buyRow, made, sale, saleRow})
        sqlite3_finalize(s);
    exec(db, "COMMIT");
    exec(db, "ANALYZE");
}

const char *const kItemCard = R"(SELECT * FROM StoDet D, Account A
WHERE ItemID=:ItemID AND StorageNo=:StorageNo AND D.SanadNum=A.SanadNum AND
A.Date1>=:D1 AND A.Date1<=:D2
ORDER BY A.Date1, A.SanadNum)";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::Arguments arguments = bench::arguments(argc, argv, 100000, 2000);
    const int items = arguments.size, rounds = arguments.rounds;
    const int movements = items * 10;
    const bench::BenchPeriod period(arguments.folder, kYearStart, kYearEnd);
    const QString &db = period.db();
    std::printf("Stock reports on %d items and %d stock movements (%d rounds each, files in %s)\n", items,
                movements, rounds, qPrintable(period.path()));
    bench::printLoad("before generating");
    const double generated = bench::seconds([&] { generate(db, items, movements); });
    BareRunner bare(db);
    const auto count = [&](const char *sql) {
        return bare.runSql(QLatin1String(sql), {}).value(0).value(0).toInt();
    };
    std::printf("  generated in %.1f s: %.1f MB period file; %d purchase rows, %d production receipts, "
                "%d sales invoices\n",
                generated, QFileInfo(db).size() / 1e6, count("SELECT count(*) FROM BuyDet"),
                count("SELECT count(*) FROM ConvertItem WHERE ItemNum>0"),
                count("SELECT count(*) FROM SelFactor"));

    bench::ServedPeriod served(db, kYearEnd);
    SocketConnection &conn = served.conn();
    // The catalogue's statements through the server into a client dataset,
    // as the data module's walks run them.
    ClientDataSet walkRows(QStringLiteral("Walk"));
    walkRows.setRemoteServer(&conn);
    walkRows.setProviderName(QStringLiteral("DSP1"));
    DataSetStatementRunner viaServer(walkRows);
    StockValuation serverWalks(viaServer), bareWalks(bare);

    bench::printLoad("before timing");
    std::printf("  %-40s %13s %13s\n", "per report (median of rounds)", "server", "bare SQL");

    // The stock value: the same figures on both sides.
    QHash<int, ItemStockValue> fromServer, fromBare;
    bench::printComparison("stock value, every item",
                           bench::alternate(
                               rounds, [&] { fromServer = serverWalks.StockValues(kBeyond); },
                               [&] { fromBare = bareWalks.StockValues(kBeyond); }),
                           1, 2.0);
    qint64 total = 0;
    for (auto it = fromServer.cbegin(); it != fromServer.cend(); ++it) {
        total += it->value;
        if (fromBare.value(it.key()).value != it->value)
            die(QStringLiteral("item %1 valued differently").arg(it.key()));
    }
    std::printf("  the stock is worth %lld over %lld items\n", total, qint64(fromServer.size()));

    // Item by item, as the stock value ran before: 1,000 items, the same values.
    {
        const int sample = 1000;
        const double seconds = bench::median(bench::roundTimes(qMin(rounds, 3), [&] {
            for (int i = 1; i <= sample; ++i) {
                const double q = serverWalks.GetItemMojudiIn(i, kBeyond);
                if (serverWalks.GetItemPriceMojudiIn(i, kBeyond, q) != fromServer.value(i).value)
                    die(QStringLiteral("item %1: the walks disagree").arg(i));
            }
        }));
        std::printf("  item by item through the server: %.3f ms per item, %.1f s for %d items at that rate\n",
                    seconds * 1000 / sample, seconds / sample * items, items);
    }

    // The item list's stock view of every item, the view's filter applied.
    {
        ClientDataSet list(QStringLiteral("ItemRpt"));
        list.setRemoteServer(&conn);
        list.setProviderName(QStringLiteral("DSP1"));
        list.setCommandText(QStringLiteral("ItemRptAllStorages"));
        int shown = 0;
        const auto client = [&] {
            return bench::seconds([&] {
                list.Close();
                list.ParamByName(QStringLiteral("StorageNo")).setValue(0);
                list.Open();
                list.setFilter([](ClientDataSet &d) {
                    const double m = d.FieldByName(QStringLiteral("Mojudi")).AsFloat();
                    return m > 0.001 || m < -0.001;
                });
                list.setFiltered(true);
                shown = list.RecordCount();
            });
        };
        const auto bareSide = [&] {
            return bench::seconds([&] {
                bare.run(QStringLiteral("ItemRptAllStorages"), {{QStringLiteral("StorageNo"), 0}});
            });
        };
        client();
        std::printf("  the stock view: %d items shown\n", shown);
        bench::printComparison("item list, stock view", bench::alternateTimed(rounds, client, bareSide), 1,
                               2.0);
    }

    // The item card of the busy item over the year, with its running balance.
    {
        ClientDataSet card(QStringLiteral("StorageQuery1"));
        card.setRemoteServer(&conn);
        card.setProviderName(QStringLiteral("StorageQueryDSP1"));
        card.addInternalField(QStringLiteral("Mandeh"), FieldType::String, 20);
        for (const char *p : {"ItemID", "StorageNo", "D1", "D2"})
            card.Params().CreateParam(FieldType::Integer, QLatin1String(p));
        const auto client = [&] {
            return bench::seconds([&] {
                card.Close();
                card.ParamByName(QStringLiteral("ItemID")).setValue(kBusyItem);
                card.ParamByName(QStringLiteral("StorageNo")).setValue(1);
                card.ParamByName(QStringLiteral("D1")).setValue(kYearStart);
                card.ParamByName(QStringLiteral("D2")).setValue(kYearEnd);
                card.Open();
                double balance = 0;
                Field &num = card.FieldByName(QStringLiteral("ItemNum"));
                Field &mandeh = card.FieldByName(QStringLiteral("Mandeh"));
                for (card.First(); !card.Eof(); card.Next()) {
                    balance += num.AsFloat();
                    mandeh.setValue(QString::number(balance, 'f', 3));
                }
            });
        };
        const auto bareSide = [&] {
            return bench::seconds([&] {
                bare.runSql(QLatin1String(kItemCard), {{QStringLiteral("ItemID"), kBusyItem},
                                                       {QStringLiteral("StorageNo"), 1},
                                                       {QStringLiteral("D1"), kYearStart},
                                                       {QStringLiteral("D2"), kYearEnd}});
            });
        };
        client();
        std::printf("  the item card: %d movements\n", card.RecordCount());
        bench::printComparison("item card", bench::alternateTimed(rounds, client, bareSide), 1, 2.0);
    }

    // The profit of every sales invoice: two statements and one walk in
    // memory, through the server and bare; beside it the cost walk row by
    // row (two statements a row) bare, for its time and its figures.
    {
        qint64 costA = 0, saleA = 0, costB = 0, saleB = 0;
        bench::printComparison("profit of the sales invoices",
                               bench::alternate(
                                   rounds,
                                   [&] { serverWalks.GetFactorsoodRange(1, kSalesInvoices, costA, saleA); },
                                   [&] { bareWalks.GetFactorsoodRange(1, kSalesInvoices, costB, saleB); }),
                               1, 1.5);
        if (costA != costB || saleA != saleB)
            die(QStringLiteral("the profit differs"));
        CountingRunner counted(bare);
        StockValuation rowByRow(counted);
        qint64 costW = 0, saleW = 0;
        int rows = 0;
        const double walked = bench::seconds([&] {
            const QList<QVariantList> lines =
                counted.run(QStringLiteral("GetFactorsoodRange"),
                            {{QStringLiteral("First1"), 1}, {QStringLiteral("Last1"), kSalesInvoices}});
            rows = int(lines.size());
            for (const QVariantList &l : lines) {
                const double n = l[1].toDouble(), price = l[2].toDouble();
                costW += roundAmount(n * double(rowByRow.GetItemPriceIn(l[0].toInt(), l[3].toInt(), price)));
                saleW += roundAmount(n * price);
            }
        });
        const double twoStatements = bench::median(bench::roundTimes(
            rounds, [&] { bareWalks.GetFactorsoodRange(1, kSalesInvoices, costB, saleB); }));
        std::printf("  %d invoices, %d rows: cost %lld, sales %lld; the cost walk row by row bare %.0f ms "
                    "(%d statements), %.1fx the two statements bare (%.1f ms), figures %s\n",
                    kSalesInvoices, rows, costA, saleA, walked * 1000, counted.statements,
                    walked / twoStatements, twoStatements * 1000,
                    costW == costA && saleW == saleA ? "equal" : "DIFFERENT");
        for (const char *name : {"FactorsoodRangeStock", "FactorsoodRangePurchases"}) {
            std::printf("  plan of %s:\n", name);
            for (const QVariantList &l :
                 bare.runSql(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                 statementCatalogue().find(QString::fromLatin1(name))->sql,
                             {{QStringLiteral("First1"), 1}, {QStringLiteral("Last1"), kSalesInvoices}}))
                std::printf("      %s\n", qPrintable(l.value(3).toString()));
        }
    }
    bench::printLoad("after timing");
    return 0;
}
