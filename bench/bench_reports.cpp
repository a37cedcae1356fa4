// The account reports on a book of a million voucher rows (the book of
// bench_balances, with an eighth-or-so of the rows on its busiest ledger
// account so that its turnover passes 100,000 rows), through the server
// into the client's dataset and the report's one pass, against the bare
// statement stepped in SQLite reading every value:
//  - the busiest ledger account's turnover over the year (fetch, running
//    balance, totals), the largest group's general ledger and the year's
//    journal (goal 2x);
//  - the trial balance in each scope, with and without detail accounts,
//    through the server (fetch and the five sums) against the bare
//    grouped-first statement (goal 1.25x, and under 1 s), and that statement
//    against the earlier one pass, both bare, over the year and its first
//    month;
//  - title-click sort, an amount filter and the xlsx export of the
//    turnover's rows, timed per 100,000 rows;
//  - the memory the client holds for the year's journal;
//  - the query plans: no full scan of AccDetail where an account or a range
//    narrows the rows.
//
//  - the closing statements on 5,000 items and 200,000 purchase rows: the
//    year's profit-and-loss statement and balance sheet against the bare
//    grouped statements (goal 1.5x), one stock valuation from two
//    statements against the walk item by item (time and round trips), the
//    twelve-month profit chart from four statements against the same
//    statements bare (goal 1.5x, and under 1.5 s) and beside it the walk
//    month by month, and both debtor lists against the bare provider
//    statement.
//
//     bench_reports [rows, default 1000000] [rounds, default 5] [folder, default the temporary folder]

#include "bench/barerunner.h"
#include "bench/book.h"
#include "bench/rounds.h"
#include "bench/servedperiod.h"
#include "bench/stockbook.h"
#include "client/ledger/reports/accroundrpt4form1.h"
#include "client/ledger/reports/closingstatements.h"
#include "client/parts/report/reportcore.h"
#include "client/shell/stockvaluation.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/ui/xlsxexport.h"
#include "server/catalogue/catalogue.h"
#include "server/db/perioddb.h"
#include "server/providers/providers.h"
#include "tests/support/onepasstrialbalance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

using namespace korvalis;

namespace {

constexpr int kYearStart = 14050101;
constexpr int kYearEnd = 14051229;
constexpr int kBusyMoien = 9101;
constexpr int kBusyColl = 91;

using bench::die;

// The providers' statements as the server runs them.
const char *const kTurnover = R"(SELECT * FROM (
SELECT A.SanadNum, Date1, Cost, Descr, D.TafziliNo, ' ندارد                        ' AS TafziliName,
  0 AS FactNum, 0 AS UnitPrice
FROM Account A, AccDetail D
WHERE A.SanadNum=D.SanadNum AND MoienNo=:Moien AND Date1>=:D1 AND Date1<=:D2 AND D.TafziliNo=0
UNION ALL
SELECT A.SanadNum, Date1, Cost, Descr, D.TafziliNo, TafziliName, 0 AS FactNum, 0
FROM Account A, AccDetail D, Tafzili T
WHERE A.SanadNum=D.SanadNum AND D.MoienNo=:Moien AND Date1>=:D1 AND Date1<=:D2
AND D.TafziliNo=T.TafziliNo AND D.MoienNo=T.MoienNo
) ORDER BY Date1, SanadNum, FactNum)";
const char *const kGeneralLedger = R"(SELECT D.SanadNum, Cost, Descr, Date1, MoienName
FROM AccDetail D, Account A, Moien M
WHERE A.Date1<=:d2 AND A.Date1>=:d1 AND D.SanadNum=A.SanadNum AND M.Moien=D.MoienNo AND Coll=:Coll
ORDER BY Date1, D.SanadNum)";
const char *const kJournal = R"(SELECT D.SanadNum, A.Date1, D.Descr, M.MoienName, Cost, D.MoienNo
FROM AccDetail D, Account A, Moien M
WHERE D.TafziliNo=0 AND D.SanadNum IN (
  SELECT A1.SanadNum FROM Account A1
  WHERE Date1>=:d1 AND Date1<=:D2 AND A1.SanadNum>=:s1 AND A1.SanadNum<=:s2)
AND A.SanadNum=D.SanadNum AND M.Moien=D.MoienNo
UNION ALL
SELECT D.SanadNum, A.Date1, D.Descr, M.MoienName || '-' || TafziliName, Cost, D.MoienNo
FROM AccDetail D, Account A, Moien M, Tafzili T
WHERE D.SanadNum IN (
  SELECT A1.SanadNum FROM Account A1
  WHERE Date1>=:d1 AND Date1<=:D2 AND A1.SanadNum>=:s1 AND A1.SanadNum<=:s2)
AND A.SanadNum=D.SanadNum AND M.Moien=D.MoienNo AND D.MoienNo=T.MoienNo AND D.TafziliNo=T.TafziliNo
ORDER BY D.SanadNum)";

// A statement stepped bare on a connection of its own, every value of every
// row read (what any reader of the rows pays).
class Bare
{
public:
    explicit Bare(const QString &path)
    {
        QString error;
        if (!m_db.open(path, &error))
            die(error);
    }
    sqlite3 *handle() { return m_db.handle(); }
    // The rows read; the named parameters bound by name (absent ones skipped).
    int step(const char *sql, const QList<std::pair<const char *, qint64>> &params)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db.handle(), sql, -1, &s, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
        for (const auto &[name, value] : params) {
            const int i = sqlite3_bind_parameter_index(s, name);
            if (i > 0)
                sqlite3_bind_int64(s, i, value);
        }
        int rows = 0;
        const int n = sqlite3_column_count(s);
        qint64 sink = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                    sink += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)),
                                              sqlite3_column_bytes(s, c))
                                .size();
                else
                    sink += sqlite3_column_int64(s, c);
            }
        }
        sqlite3_finalize(s);
        m_sink += sink;
        return rows;
    }
    // The plan's lines; a line "SCAN D" or "SCAN AccDetail" is a full scan.
    QStringList plan(const char *sql)
    {
        QStringList lines;
        sqlite3_stmt *s = nullptr;
        const QByteArray explain = QByteArray("EXPLAIN QUERY PLAN ") + sql;
        if (sqlite3_prepare_v2(m_db.handle(), explain.constData(), -1, &s, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
        while (sqlite3_step(s) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 3)));
        sqlite3_finalize(s);
        return lines;
    }

private:
    PeriodDb m_db;
    qint64 m_sink = 0;
};

// The SQL of a statement of the catalogue.
QByteArray sqlOf(const char *name)
{
    return statementCatalogue().find(QString::fromLatin1(name))->sql.toUtf8();
}

// The closing statements and the stock valuation, after the other
// figures: it adds the stock and turns two groups into the operating
// account's (kind 1 and -1) and the busiest group into the parties' (11).
void benchClosing(const QString &db, Bare &bare, SocketConnection &conn, int rounds)
{
    constexpr int kItems = 5000, kPurchaseRows = 200000;
    const double made = bench::seconds([&] {
        bench::generateStock(bare.handle(), kItems, kPurchaseRows, 50000000, kYearStart);
        bench::exec(bare.handle(), "UPDATE Coll SET Kind=1 WHERE Coll=95");
        bench::exec(bare.handle(), "UPDATE Coll SET Kind=-1 WHERE Coll=96");
        bench::exec(bare.handle(), "UPDATE Moien SET Coll=11 WHERE Coll=92");
    });
    std::printf("  closing statements: %d items, %d purchase rows added in %.1f s\n", kItems, kPurchaseRows,
                made);
    ClientDataSet scratch(QStringLiteral("ClientDataSet1"));
    scratch.setRemoteServer(&conn);
    scratch.setProviderName(QStringLiteral("DSP1"));
    DataSetStatementRunner runner(scratch);
    const QByteArray profitSql = sqlOf("ProfitGroupSums"), balanceSql = sqlOf("BalanceGroupSums");

    // The statement and the balance sheet, the stock given.
    const auto statement = [&]() {
        return bench::seconds([&] {
            runClosingStatements(
                runner, [](int) { return qint64(1000000); }, kYearStart, kYearEnd);
        });
    };
    const auto bareStatement = [&]() {
        return bench::seconds([&] {
            bare.step(profitSql.constData(), {{":D1", kYearStart}, {":D2", kYearEnd}});
            bare.step(balanceSql.constData(), {{":D2", kYearEnd}});
        });
    };
    statement();
    bench::printComparison("year's statement and balance sheet",
                           bench::alternateTimed(rounds, statement, bareStatement), 1, 1.5);

    // One valuation: two statements against three a item.
    qint64 fastValue = 0, walkValue = 0;
    std::vector<double> fastTimes;
    int fastStatements = 0;
    for (int r = 0; r < rounds; ++r) {
        DataSetStatementRunner counted(scratch);
        StockValuation fast(counted);
        fastTimes.push_back(bench::seconds([&] { fastValue = fast.GetStoragePriceMojudiIn(kYearEnd); }));
        fastStatements = counted.statements();
    }
    const QByteArray stockSql = sqlOf("ValuationStockAt"), receiptsSql = sqlOf("ValuationReceiptsTo");
    const std::vector<double> bareTimes = bench::roundTimes(rounds, [&] {
        bare.step(stockSql.constData(), {{":Date", kYearEnd}});
        bare.step(receiptsSql.constData(), {{":Date", kYearEnd}});
    });
    for (const QByteArray &sql : {stockSql, receiptsSql}) {
        std::printf("  plan of a valuation statement:\n");
        for (const QString &l : bare.plan(sql.constData()))
            std::printf("      %s\n", qPrintable(l));
    }
    DataSetStatementRunner counted(scratch);
    StockValuation walk(counted);
    const double walkTime = bench::seconds([&] {
        for (const QVariantList &item : counted.run(QStringLiteral("GetStoragePriceMojudiIn"), {})) {
            const int id = item.value(0).toInt();
            walkValue += walk.GetItemPriceMojudiIn(id, kYearEnd, walk.GetItemMojudiIn(id, kYearEnd));
        }
    });
    std::printf("  %-40s %10.3f ms (%d statements) against the walk item by item %10.3f ms (%d statements): "
                "%.1fx faster, values %s; its two statements bare %.3f ms\n",
                "stock valuation at the year's end", bench::median(fastTimes) * 1000, fastStatements,
                walkTime * 1000, counted.statements(), walkTime / bench::median(fastTimes),
                fastValue == walkValue ? "equal" : "DIFFERENT", bench::median(bareTimes) * 1000);

    // The twelve-month chart: every month's profit from four statements and
    // one walk, through the server against the same statements stepped bare
    // and the same walk (goal 1.5x, and under 1.5 s); beside it, once, the
    // walk month by month it replaced (GetSood a month, each month's end
    // valued once), with its statements and the same figures.
    {
        const QList<int> months = profitChartMonths(kYearStart / 100, kYearEnd / 100);
        bench::BareRunner bareRunner(db);
        QHash<int, StockValuation::MonthSood> viaServer, viaBare;
        int chartStatements = 0;
        const bench::Comparison c = bench::alternate(
            rounds,
            [&] {
                DataSetStatementRunner served(scratch);
                StockValuation v(served);
                viaServer = v.GetSoodMonths(months);
                chartStatements = served.statements();
            },
            [&] {
                StockValuation v(bareRunner);
                viaBare = v.GetSoodMonths(months);
            });
        bench::printComparison("twelve-month profit chart", c, 1, 1.5);
        std::printf("  %-40s %d statements, %.3f s through the server: under 1.5 s %s\n", "", chartStatements,
                    bench::median(c.a), bench::median(c.a) < 1.5 ? "met" : "MISSED");
        DataSetStatementRunner months1(scratch);
        bool same = viaServer.size() == months.size();
        const double walked = bench::seconds([&] {
            StockValueReuse reuse;
            for (int m : months) {
                StockValuation v(months1);
                double gross = 0;
                const double net = v.GetSood(m * 100, (m + 1) * 100, gross);
                same = same && viaServer.value(m).net == net && viaServer.value(m).gross == gross &&
                       viaBare.value(m).net == net;
            }
        });
        std::printf("  %-40s %10.3f ms (%d statements): %.1fx the one pass; figures %s\n",
                    "the walk month by month", walked * 1000, months1.statements(),
                    walked / bench::median(c.a), same ? "equal" : "DIFFERENT");
        for (const char *name : {"GetSoodMonths", "ValuationStockMonths", "ValuationReceiptDates"}) {
            std::printf("  plan of %s:\n", name);
            for (const QString &l : bare.plan(sqlOf(name).constData()))
                std::printf("      %s\n", qPrintable(l));
        }
    }

    // Both debtor lists through the provider against its bare statement.
    ClientDataSet debtors(QStringLiteral("BedBesQuery1"));
    debtors.setRemoteServer(&conn);
    debtors.setProviderName(QStringLiteral("BedBesQueryDSP1"));
    debtors.Params().CreateParam(FieldType::Integer, QStringLiteral("D1"));
    const QByteArray debtorsSql = findProvider(u"BedBesQueryDSP1")->sql.toUtf8();
    for (const auto &[label, d1] :
         {std::pair{"debtors by balance", 0}, std::pair{"debtors by due date (30 days)", 14051129}}) {
        const auto client = [&, d1 = d1]() {
            return bench::seconds([&] {
                debtors.Close();
                debtors.ParamByName(QStringLiteral("D1")).setValue(d1);
                debtors.Open();
                report::sumFields(debtors, {QStringLiteral("Expr1002")});
            });
        };
        const auto bareList = [&, d1 = d1]() {
            return bench::seconds([&] { bare.step(debtorsSql.constData(), {{":D1", d1}, {":A", 1}}); });
        };
        client();
        std::printf("  %s: %d rows\n", label, debtors.RecordCount());
        bench::printComparison(label, bench::alternateTimed(rounds, client, bareList));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::Arguments arguments = bench::arguments(argc, argv, 1000000, 1000);
    const int rows = arguments.size, rounds = arguments.rounds;
    const bench::BenchPeriod period(arguments.folder, kYearStart, kYearEnd);
    const QString &db = period.db();
    std::printf("Account reports on a book of %d voucher rows (%d rounds each, files in %s)\n", rows, rounds,
                qPrintable(period.path()));
    bench::printLoad("before generating");
    const double made = bench::seconds(
        [&] { bench::generate(db, rows, period.filePath(QStringLiteral("book.ledger")), 0.08); });
    std::printf("  generated in %.1f s: %.1f MB period file\n", made, QFileInfo(db).size() / 1e6);

    bench::ServedPeriod served(db, kYearEnd);
    SocketConnection &conn = served.conn();
    Bare bare(db);

    const auto provider = [&](const char *name, const char *providerName) {
        auto *ds = new ClientDataSet(QLatin1String(name));
        ds->setRemoteServer(&conn);
        ds->setProviderName(QLatin1String(providerName));
        return ds;
    };
    ClientDataSet *turnover = provider("AccRoundRpt", "AccRoundRptQueryDSP1");
    turnover->addInternalField(QStringLiteral("Mandeh"), FieldType::String, 25);
    turnover->addInternalField(QStringLiteral("Selected"), FieldType::String, 2);
    ClientDataSet *group = provider("AccCollRoundRpt1", "AccCollRoundRptDSP1");
    ClientDataSet *journal = provider("AccRoundAllRpt1", "AccRoundAllRptQueryDSP1");
    ClientDataSet *taraz = provider("Taraz4", "DSP1");

    // One report through the server: open, then the report's one pass.
    const auto run = [](ClientDataSet *ds, const QList<std::pair<const char *, QVariant>> &params,
                        const QString &balanceField) {
        for (const auto &[name, value] : params)
            if (!ds->Params().FindParam(QLatin1String(name)))
                ds->Params().CreateParam(value.typeId() == QMetaType::Bool ? FieldType::Boolean
                                                                           : FieldType::Integer,
                                         QLatin1String(name));
        return [=]() {
            return bench::seconds([&] {
                ds->Close();
                for (const auto &[name, value] : params)
                    ds->ParamByName(QLatin1String(name)).setValue(value);
                ds->Open();
                report::walkTurnover(*ds, 0, 0, QStringLiteral("Cost"), balanceField);
            });
        };
    };
    const auto bareRun = [&](const char *sql, const QList<std::pair<const char *, qint64>> &params) {
        return [&bare, sql, params]() { return bench::seconds([&] { bare.step(sql, params); }); };
    };

    bench::printLoad("before timing");
    std::printf("  %-40s %13s %13s\n", "per report (median of rounds)", "client", "bare SQL");
    const QList<std::pair<const char *, qint64>> year{
        {":Moien", kBusyMoien}, {":D1", kYearStart}, {":D2", kYearEnd}};
    {
        auto client =
            run(turnover, {{"Moien", kBusyMoien}, {"D1", kYearStart}, {"D2", kYearEnd}, {"Detail", false}},
                QStringLiteral("Mandeh"));
        client();
        std::printf("  the busiest ledger account: %d rows\n", turnover->RecordCount());
        bench::printComparison("turnover of one account (year)",
                               bench::alternateTimed(rounds, client, bareRun(kTurnover, year)), 1, 2.0);
    }
    {
        auto client = run(group, {{"Coll", kBusyColl}, {"d1", kYearStart}, {"d2", kYearEnd}}, QString());
        client();
        std::printf("  the largest group: %d rows\n", group->RecordCount());
        bench::printComparison(
            "general ledger of a group (year)",
            bench::alternateTimed(
                rounds, client,
                bareRun(kGeneralLedger, {{":Coll", kBusyColl}, {":d1", kYearStart}, {":d2", kYearEnd}})),
            1, 2.0);
    }
    {
        auto client =
            run(journal, {{"d1", kYearStart}, {"d2", kYearEnd}, {"s1", 0}, {"s2", 2100000000}}, QString());
        client();
        std::printf("  the year's journal: %d rows, the client holds about %.1f MB for them\n",
                    journal->RecordCount(), journal->memoryEstimate() / 1e6);
        bench::printComparison(
            "journal (year)",
            bench::alternateTimed(
                rounds, client,
                bareRun(kJournal, {{":d1", kYearStart}, {":D2", kYearEnd}, {":s1", 0}, {":s2", 2100000000}})),
            1, 2.0);
        journal->Close();
    }

    // The trial balance, scope by scope: through the server against the
    // catalogue's grouped-first statement bare (goal 1.25x, and under 1 s),
    // and the grouped-first statement against the earlier one pass, both
    // bare, over the year and over its first month.
    struct Scope
    {
        const char *label;
        const char *statement;
        int coll;
        int detail;
        const char *onePass;
    };
    const Scope scopes[] = {
        {"trial balance: groups", "Taraz4Coll", 0, 0, kOnePassColl},
        {"trial balance: ledger accounts", "Taraz4Moien", 0, 0, kOnePassMoien},
        {"trial balance: ledger and detail", "Taraz4Moien", 0, 1, kOnePassMoien},
        {"trial balance: one group, by detail", "Taraz4Moien", kBusyColl, 1, kOnePassMoien},
    };
    const int d1 = 14050701;
    std::vector<QByteArray> tarazSql;
    for (const Scope &s : scopes) {
        tarazSql.push_back(sqlOf(s.statement));
        const char *sql = tarazSql.back().constData();
        const auto client = [&, s]() {
            return bench::seconds([&] {
                taraz->Close();
                taraz->setCommandText(QLatin1String(s.statement));
                taraz->ParamByName(QStringLiteral("D1")).setValue(d1);
                taraz->ParamByName(QStringLiteral("D2")).setValue(kYearEnd);
                if (QLatin1String(s.statement) == QLatin1String("Taraz4Moien")) {
                    taraz->ParamByName(QStringLiteral("Coll")).setValue(s.coll);
                    taraz->ParamByName(QStringLiteral("Detail")).setValue(s.detail);
                }
                taraz->Open();
                trialBalanceTotals(*taraz);
            });
        };
        const QList<std::pair<const char *, qint64>> params{
            {":D1", d1}, {":D2", kYearEnd}, {":Coll", s.coll}, {":Detail", s.detail}, {":A", 1}};
        const bench::Comparison c = bench::alternateTimed(rounds, client, bareRun(sql, params));
        bench::printComparison(s.label, c, 1, 1.25);
        std::printf("  %-40s %d rows, %.3f s through the server: under 1 s %s\n", "", taraz->RecordCount(),
                    bench::median(c.a), bench::median(c.a) < 1.0 ? "met" : "MISSED");
        if (s.detail != 0)
            continue;
        bench::printComparison(
            "  grouped first / one pass, year (bare)",
            bench::alternateTimed(rounds, bareRun(sql, params), bareRun(s.onePass, params)));
        const QList<std::pair<const char *, qint64>> firstMonth{
            {":D1", kYearStart}, {":D2", kYearStart + 28}, {":Coll", s.coll}, {":Detail", 0}, {":A", 1}};
        bench::printComparison(
            "  grouped first / one pass, month 1 (bare)",
            bench::alternateTimed(rounds, bareRun(sql, firstMonth), bareRun(s.onePass, firstMonth)));
    }

    // Sorting, filtering and exporting the turnover's rows, per 100,000.
    {
        run(turnover, {{"Moien", kBusyMoien}, {"D1", kYearStart}, {"D2", kYearEnd}, {"Detail", false}},
            QStringLiteral("Mandeh"))();
        const double per = 100000.0 / qMax(1, turnover->RecordCount());
        std::vector<double> sort, filter, xlsx;
        for (int r = 0; r < rounds; ++r) {
            sort.push_back(bench::seconds([&] {
                               turnover->setIndexFieldNames(QStringLiteral("Cost"));
                               turnover->setIndexFieldNames(QString());
                           }) *
                           per);
            filter.push_back(
                bench::seconds([&] {
                    report::applyFilter(*turnover, report::RowFilter{-1, report::MarkShow::All, 2000000, 0});
                    report::applyFilter(*turnover, report::RowFilter{});
                }) *
                per);
            xlsx.push_back(bench::seconds([&] {
                               // The grid's columns as the turnover shows them, read from the dataset.
                               const QStringList fields{QStringLiteral("Date1"), QStringLiteral("Descr"),
                                                        QStringLiteral("Cost"), QStringLiteral("TafziliName"),
                                                        QStringLiteral("Mandeh")};
                               XlsxSheet sheet;
                               sheet.headers = {QStringLiteral("تاريخ"), QStringLiteral("شرح"),
                                                QStringLiteral("مبلغ"), QStringLiteral("تفضيلي"),
                                                QStringLiteral("مانده")};
                               sheet.rowCount = turnover->RecordCount();
                               sheet.cell = [&](int row, int column) {
                                   if (turnover->RecNo() != row + 1)
                                       turnover->setRecNo(row + 1);
                                   return turnover->FieldByName(fields.at(column)).Value();
                               };
                               QString why;
                               if (!writeXlsx(period.filePath(QStringLiteral("turnover.xlsx")), sheet, &why))
                                   die(why);
                           }) *
                           per);
        }
        std::printf("  per 100,000 rows (median): title-click sort and back %.3f s, amount filter and back "
                    "%.3f s, xlsx export %.3f s\n",
                    bench::median(sort), bench::median(filter), bench::median(xlsx));
    }

    // Query plans of the statements an account or a range narrows.
    const std::pair<const char *, const char *> plans[] = {
        {"turnover", kTurnover},
        {"general ledger", kGeneralLedger},
        {"journal", kJournal},
        {"trial balance, groups", tarazSql[0].constData()},
        {"trial balance, ledger accounts", tarazSql[1].constData()}};
    for (const auto &[label, sql] : plans) {
        const QStringList lines = bare.plan(sql);
        // A scan of the covering index reads every row's entry in account
        // order (the trial balance of a year must read them all); a scan of
        // the table reads the rows themselves.
        bool fullScan = false, wholeIndex = false;
        for (const QString &l : lines) {
            const bool scan =
                l.startsWith(QLatin1String("SCAN D")) || l.startsWith(QLatin1String("SCAN AccDetail"));
            const bool covering = l.contains(QLatin1String("COVERING INDEX AccDetail_Balance"));
            fullScan |= scan && !covering;
            wholeIndex |= scan && covering;
        }
        std::printf("  plan of %-32s %s\n", label,
                    fullScan     ? "FULL SCAN of AccDetail"
                    : wholeIndex ? "every entry of the covering index AccDetail_Balance, no row read"
                                 : "no full scan of AccDetail");
        for (const QString &l : lines)
            std::printf("      %s\n", qPrintable(l));
    }
    benchClosing(db, bare, conn, rounds);
    bench::printLoad("after timing");
    return 0;
}
