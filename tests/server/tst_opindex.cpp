// The operation index: its completeness, its flags and a sample of exact signatures.
#include "platform/core/operationindex.h"

#include <QSet>
#include <QTest>

using namespace korvalis;

// Qt test class for the operation index; each *_data slot builds a table, and QTest runs the slot
// of the same name once per row, reading that row's columns with QFETCH under the names declared
// by addColumn.
class TstOpIndex : public QObject
{
    Q_OBJECT

private slots:
    void totals();
    void areaCounts_data();
    void areaCounts();
    void signatures_data();
    void signatures();
    void flags_data();
    void flags();
    void lookup_data();
    void lookup();
};

// Walks the whole index once, checking rules that hold for each row and tallying flags, then pins
// the totals and a few positions, so any row that is added, dropped or moved fails here.
void TstOpIndex::totals()
{
    const auto ops = operationIndex();
    QCOMPARE(ops.size(), size_t(228));

    QSet<int> ids;
    QSet<QString> names;
    int lock = 0, unlocked = 0, notClient = 0, beforeLogin = 0, withResult = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        const OperationInfo &op = ops[i];
        // Each row's index field must equal its position in the returned sequence, starting from
        // 0.
        QCOMPARE(op.index, int(i));
        QVERIFY2(op.id > 0, qPrintable(op.name));
        ids.insert(op.id);
        // Names are collected lower-cased, so two names that differ only in case count once and
        // the 228 check below fails; the lookup rows also expect matching that ignores case.
        names.insert(op.name.toLower());
        // A row may take the lock or write vouchers unlocked, but not both; the operation's name
        // is printed when the check fails.
        QVERIFY2(!(op.takesLock && op.writesVouchersUnlocked), qPrintable(op.name));
        // Each bool adds 1 when true, so these counters count the rows that carry each flag.
        lock += op.takesLock;
        unlocked += op.writesVouchersUnlocked;
        notClient += !op.clientCalls;
        beforeLogin += op.allowedBeforeLogin;
        withResult += op.hasResult();
        for (const ParamInfo &p : op.params)
            QVERIFY2(!p.name.isEmpty(), qPrintable(op.name));
    }
    // Both sets must be as large as the index, which proves every id is unique and every name is
    // unique even when case is ignored.
    QCOMPARE(ids.size(), 228);
    QCOMPARE(names.size(), 228);
    QCOMPARE(lock, 48); // the 47 of the list, and the sales return that posts
    QCOMPARE(unlocked, 13);
    QCOMPARE(notClient, 65);
    QCOMPARE(beforeLogin, 5);
    QCOMPARE(withResult, 98);

    // The first and last rows keep their place in the order of the index.
    QCOMPARE(ops.front().name, QStringLiteral("NewItem"));
    // Row 217 is pinned by both name and id; rows 218, 221 and 223 to 226 are not checked by name
    // here, and ops.back() is row 227.
    QCOMPARE(ops[217].name, QStringLiteral("MoveStoToNext"));
    QCOMPARE(ops[217].id, 391);
    // The stored reports' operations follow it, then the password, the
    // voucher editor's and viewer's own three, the opening step as read, the
    // party's permanent save and the bank account's deletion, the
    // stock-taking's start.
    QCOMPARE(ops[219].name, QStringLiteral("ExportReports"));
    QCOMPARE(ops[220].name, QStringLiteral("SetPassword"));
    QCOMPARE(ops[222].name, QStringLiteral("AccTrashLoadSanad"));
    QCOMPARE(ops.back().name, QStringLiteral("StartSTG"));
}

// Each row gives an area, how many operations belong to it and how many of those the client does
// not call; the row tag must also equal the area's display name. The counts add up to 228 and the
// not-client counts to 65, the same totals that totals() checks.
void TstOpIndex::areaCounts_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("notClient");
    const struct
    {
        const char *tag;
        Area area;
        int count;
        int notClient;
    } rows[] = {
        {"server program", Area::ServerProgram, 2, 0},
        {"session", Area::Session, 14, 5},
        {"voucher core", Area::VoucherCore, 18, 3},
        {"chart and balances", Area::ChartBalances, 9, 1},
        {"server settings", Area::ServerSettings, 8, 0},
        {"invoice buffer", Area::InvoiceBuffer, 21, 3},
        {"sales posting", Area::SalesPosting, 1, 0},
        {"purchase posting", Area::PurchasePosting, 2, 0},
        {"invoice corrections", Area::InvoiceCorrections, 6, 1},
        {"pre-invoices", Area::PreInvoices, 2, 0},
        {"parties and banks", Area::PartiesBanks, 17, 1},
        {"invoice print", Area::InvoicePrint, 8, 2},
        {"received cheques", Area::ChequesIn, 18, 1},
        {"issued cheques", Area::ChequesOut, 11, 0},
        {"transfers", Area::Transfers, 6, 0},
        {"returns", Area::Returns, 11, 11},
        {"instalments", Area::Instalments, 6, 2},
        {"loans", Area::Loans, 7, 7},
        {"items", Area::Items, 9, 3},
        {"barcodes", Area::Barcodes, 7, 0},
        {"stock documents", Area::StockDocuments, 7, 2},
        {"production", Area::Production, 9, 9},
        {"payroll", Area::Payroll, 11, 10},
        {"fixed assets", Area::FixedAssets, 4, 4},
        {"fiscal periods", Area::FiscalPeriods, 8, 0},
        {"year end", Area::YearEnd, 4, 0},
        {"stored reports", Area::Reports, 2, 0},
    };
    // Compilation fails if kAreaCount changes and this table keeps its old length, but nothing
    // here checks that each area appears only once.
    static_assert(std::size(rows) == size_t(kAreaCount));
    for (const auto &r : rows)
        QTest::newRow(r.tag) << int(r.area) << r.count << r.notClient;
}

// Counts an area's rows with a linear scan over the whole index and compares that count with the
// table.
void TstOpIndex::areaCounts()
{
    QFETCH(int, area);
    QFETCH(int, count);
    QFETCH(int, notClient);
    int n = 0, nc = 0;
    for (const OperationInfo &op : operationIndex()) {
        if (int(op.area) == area) {
            ++n;
            nc += !op.clientCalls;
        }
    }
    QCOMPARE(n, count);
    QCOMPARE(nc, notClient);
    // The data tag doubles as the expected name, so areaName(Area::Reports) must return exactly
    // "stored reports".
    QCOMPARE(areaName(Area(area)), QString::fromLatin1(QTest::currentDataTag()));
}

// Signature notation: letters in order, "o" before an out letter and "x" before an
// in-out letter; the result as "Name letter" or "".
static QString signatureOf(const OperationInfo &op)
{
    // Builds one letter per parameter, with a direction prefix where needed. For example,
    // GetMandehTO has three in parameters of type i followed by two out parameters of type t,
    // which gives "iiiotot".
    QString s;
    for (const ParamInfo &p : op.params) {
        if (p.dir == ParamDir::Out)
            s += u'o';
        else if (p.dir == ParamDir::InOut)
            s += u'x';
        // The type's enum value is itself the letter, cast to char, so every parameter type value
        // must be a printable Latin-1 code.
        s += QChar::fromLatin1(char(p.type));
    }
    // An operation with no parameters yields "", as GetFactMessage and MoveStoToNext expect.
    return s;
}

// Columns: the exact name, the id, the signature in the notation above, the result as "name
// letter" or "" when there is none, and the first parameter's name or "" when there are no
// parameters.
void TstOpIndex::signatures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("firstParam");

    QTest::newRow("GetMandehTO") << "GetMandehTO" << 72 << "iiiotot"
                                 << ""
                                 << "Date1";
    QTest::newRow("GetCollMandehTo") << "GetCollMandehTo" << 74 << "iiotot"
                                     << ""
                                     << "Date1";
    QTest::newRow("GetOtherInfo") << "GetOtherInfo" << 80 << "oiofofoioi"
                                  << ""
                                  << "N1";
    QTest::newRow("GetMyMessage") << "GetMyMessage" << 302 << "ototoiof"
                                  << "Rv b"
                                  << "Sender";
    // A long all-in signature with a result.
    QTest::newRow("NewSelFactor") << "NewSelFactor" << 59 << "iitittttttitbiti"
                                  << "Rv i"
                                  << "FactNum";
    QTest::newRow("Login") << "Login" << 76 << "tt"
                           << "Rv i"
                           << "UserName";
    QTest::newRow("NewCustomer") << "NewCustomer" << 4 << "tcttttti"
                                 << "Rv i"
                                 << "CName";
    QTest::newRow("SaveCustomer: Gender 8-bit, Cost money text") << "SaveCustomer" << 920 << "ittcttttttctttt"
                                                                 << ""
                                                                 << "CID";
    QTest::newRow("GetFactorProperties") << "GetFactorProperties" << 73 << "otototobobobobobobobobobot"
                                         << ""
                                         << "FirstRow";
    // An x marks an in-out parameter, so "ibxi" has three plain parameters and one in-out i.
    QTest::newRow("NaghdiOrAmaniCustomer") << "NaghdiOrAmaniCustomer" << 375 << "ibxi"
                                           << ""
                                           << "CID";
    QTest::newRow("TelCheckInfo") << "TelCheckInfo" << 381 << "itxixtxi"
                                  << ""
                                  << "SanadNum";
    QTest::newRow("CompleteIO") << "CompleteIO" << 114 << "iidd"
                                << ""
                                << "PID";
    QTest::newRow("NewAcc") << "NewAcc" << 346 << "totii"
                            << "Rv b"
                            << "Name1";
    // Result names vary, so the result's name is checked along with its type letter.
    QTest::newRow("OkConvert") << "OkConvert" << 355 << "i"
                               << "OutOkConvert i"
                               << "SN";
    QTest::newRow("GetFactMessage") << "GetFactMessage" << 318 << ""
                                    << "Msg t"
                                    << "";
    QTest::newRow("GiveSanadNumGetMoienNo") << "GiveSanadNumGetMoienNo" << 370 << "ii"
                                            << "MoienNo i"
                                            << "SanadNum";
    QTest::newRow("PersPay") << "PersPay" << 65 << "iiiittttttiiittitttttt"
                             << "Rv i"
                             << "PID";
    QTest::newRow("GetItemInfo1") << "GetItemInfo1" << 306 << "iiotofofof"
                                  << ""
                                  << "ItemID";
    QTest::newRow("ExportAll") << "ExportAll" << 386 << "i"
                               << ""
                               << "Key1";
    QTest::newRow("MoveStoToNext") << "MoveStoToNext" << 391 << ""
                                   << ""
                                   << "";
}

// findOperation returns a row or null; QVERIFY ends the test on null before the pointer is
// dereferenced.
void TstOpIndex::signatures()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(QString, params);
    QFETCH(QString, result);
    QFETCH(QString, firstParam);
    const OperationInfo *op = findOperation(name);
    QVERIFY(op);
    QCOMPARE(op->name, name);
    QCOMPARE(op->id, id);
    QCOMPARE(signatureOf(*op), params);
    // Rebuilds the result text only when hasResult() is true; Login, for example, gives "Rv" + ' '
    // + 'i' = "Rv i".
    QCOMPARE(op->hasResult() ? op->resultName + u' ' + QChar::fromLatin1(char(op->resultType)) : QString(),
             result);
    // Reads first() only when the list is not empty, so an operation with no parameters compares
    // "" with "".
    QCOMPARE(op->params.isEmpty() ? QString() : op->params.first().name, firstParam);
}

// Samples each flag combination that occurs, such as lock with or without client calls, unlocked
// writes, client-only calls and calls allowed before login, together with GetTime, which carries
// no flag at all.
void TstOpIndex::flags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<bool>("client");
    QTest::addColumn<bool>("beforeLogin");

    QTest::newRow("SaveCatchSanad") << "SaveCatchSanad" << true << false << false << false;
    QTest::newRow("NewSelFactor") << "NewSelFactor" << true << false << true << false;
    QTest::newRow("GetGhest") << "GetGhest" << true << false << false << false;
    QTest::newRow("SaveTrashSanad") << "SaveTrashSanad" << false << true << true << false;
    QTest::newRow("OkConvert") << "OkConvert" << false << true << false << false;
    QTest::newRow("DelPrePay") << "DelPrePay" << false << true << false << false;
    QTest::newRow("AccTrashDelRecord") << "AccTrashDelRecord" << false << false << true << false;
    QTest::newRow("ExportAll") << "ExportAll" << false << false << true << true;
    QTest::newRow("Login") << "Login" << false << false << true << true;
    QTest::newRow("IsBackUp") << "IsBackUp" << false << false << true << true;
    QTest::newRow("GetDate") << "GetDate" << false << false << true << true;
    QTest::newRow("Revalidate") << "Revalidate" << false << false << true << true;
    QTest::newRow("GotoBackUp") << "GotoBackUp" << false << false << true << false;
    QTest::newRow("GetTime") << "GetTime" << false << false << false << false;
}

// Checks all four flags of one named operation against its row.
void TstOpIndex::flags()
{
    QFETCH(QString, name);
    QFETCH(bool, lock);
    QFETCH(bool, unlocked);
    QFETCH(bool, client);
    QFETCH(bool, beforeLogin);
    const OperationInfo *op = findOperation(name);
    QVERIFY(op);
    QCOMPARE(op->takesLock, lock);
    QCOMPARE(op->writesVouchersUnlocked, unlocked);
    QCOMPARE(op->clientCalls, client);
    QCOMPARE(op->allowedBeforeLogin, beforeLogin);
}

void TstOpIndex::lookup_data()
{
    QTest::addColumn<QString>("query");
    // An empty expected name means no operation may be found.
    QTest::addColumn<QString>("found"); // empty: not found

    QTest::newRow("exact") << "GetDefaultAcc"
                           << "GetDefaultAcc";
    // Case is ignored but spelling is not: "GetdefaultAcc" still finds the stored "GetDefaultAcc".
    QTest::newRow("other case") << "GetdefaultAcc"
                                << "GetDefaultAcc";
    QTest::newRow("client spelling") << "GetcustomerMoien"
                                     << "GetCustomerMoien";
    QTest::newRow("GoToBackUp") << "GoToBackUp"
                                << "GotoBackUp";
    // A name stored all in lower case is found by an all upper-case query.
    QTest::newRow("lower-case name") << "BHESABCHECK"
                                     << "bhesabcheck";
    QTest::newRow("upper") << "NEWSELFACTOR"
                           << "NewSelFactor";
    // One extra letter after a real name finds nothing, so matching is on the whole name.
    QTest::newRow("unknown") << "GetMandehTOO"
                             << "";
    // "GetMandeh" is itself an operation name, so a query that is a prefix of another name still
    // finds the exact match.
    QTest::newRow("prefix") << "GetMandeh"
                            << "GetMandeh";
    QTest::newRow("empty") << ""
                           << "";
    // Leading spaces are not trimmed, so " Login" finds nothing.
    QTest::newRow("spaces") << " Login"
                            << "";
    // U+017F upper-cases to 'S' under Unicode rules, and the row expects that no operation is
    // found for this query.
    QTest::newRow("non-ASCII") << QString::fromUtf8("\u017FetDate") << "";
    // A name with the AS_ prefix is not in the index.
    QTest::newRow("provider method") << "AS_GetRecords"
                                     << "";
}

void TstOpIndex::lookup()
{
    QFETCH(QString, query);
    QFETCH(QString, found);
    // Checks the result as a null pointer when the expected name is empty, and otherwise checks
    // the stored name, whose case may differ from the query's.
    const OperationInfo *op = findOperation(query);
    if (found.isEmpty()) {
        QVERIFY(!op);
    } else {
        QVERIFY(op);
        QCOMPARE(op->name, found);
    }
}

// Runs the slots without creating an application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TstOpIndex)
#include "tst_opindex.moc"
