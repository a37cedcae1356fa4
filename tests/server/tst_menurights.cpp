// The menu rights over the whole server: every operation, write statement
// and table provider that changes the period is either guarded by menu items
// or on the one list open to every operator; a level that forbids every menu
// item is refused the rest with message 34 and writes nothing, over the
// whole operation index and along the document paths a client could take
// around its windows; the opening checklist's steps stay open while the
// opening is under way. Before a login every operation but the login's own
// is answered "Not logged in"; a session whose operator is gone, or whose
// level has no row, is refused everything but a new login.

#include "platform/core/menucodes.h"
#include "platform/core/operationindex.h"
#include "server/catalogue/catalogue.h"
#include "server/providers/providers.h"
#include "server/session/menurights.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QFile>
#include <sqlite3.h>

using namespace korvalis;
using namespace korvalis::test;

namespace {

const MenuRight *rightOf(QStringView name)
{
    for (const MenuRight &r : menuRights()) {
        if (name.compare(QStringView(r.name), Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

bool listed(QStringView name)
{
    return rightOf(name) || openToEveryOperator(name);
}

// The codes of the menus of the bar: a level holding them may use no item.
QString everyMenuForbidden()
{
    QString codes;
    for (const MenuCode &c : menuCodes()) {
        if (!c.parent)
            codes += QStringLiteral("%1").arg(c.code, 4, 10, QLatin1Char('0'));
    }
    return codes;
}

// Arguments of the operation's types with nothing in them.
QVariantList blankArgs(const OperationInfo &op)
{
    QVariantList args;
    for (const ParamInfo &p : op.params) {
        if (p.dir == ParamDir::Out) {
            args.append(QVariant());
            continue;
        }
        switch (p.type) {
        case ArgType::Int:
        case ArgType::Int8:
            args.append(0);
            break;
        case ArgType::Float:
            args.append(0.0);
            break;
        case ArgType::Text:
            args.append(QString(""));
            break;
        case ArgType::Bool:
            args.append(false);
            break;
        case ArgType::DateTime:
            args.append(QDateTime(QDate(2026, 6, 5), QTime(10, 0)));
            break;
        }
    }
    return args;
}

QCborMap statementRequest(const char *t, const QString &stmt, const QVariantMap &params = {})
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String(t));
    r.insert(QLatin1String("prov"), QLatin1String("DSP3"));
    r.insert(QLatin1String("stmt"), stmt);
    QCborArray list;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QCborMap p;
        p.insert(QLatin1String("n"), it.key());
        p.insert(QLatin1String("v"), QCborValue::fromVariant(it.value()));
        list.append(p);
    }
    r.insert(QLatin1String("params"), list);
    return r;
}

// The phone book's new entry, a write statement.
QCborMap telAddRequest()
{
    return statementRequest("exec", QStringLiteral("TelAdd"),
                            {{QStringLiteral("Name"), QStringLiteral("new")},
                             {QStringLiteral("Tel"), QStringLiteral("2")},
                             {QStringLiteral("Tel1"), QString("")},
                             {QStringLiteral("Fax"), QString("")},
                             {QStringLiteral("Address"), QString("")}});
}

QCborMap applyRequest(const QString &prov, const QCborArray &delta = {})
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("apply"));
    r.insert(QLatin1String("prov"), prov);
    r.insert(QLatin1String("maxErrors"), -1);
    r.insert(QLatin1String("delta"), delta);
    return r;
}

// An inserted row for a provider's apply.
QCborArray insertDelta(const QVariantMap &values)
{
    QCborMap row;
    row.insert(QLatin1String("op"), QLatin1String("ins"));
    row.insert(QLatin1String("new"), QCborMap::fromVariantMap(values));
    return QCborArray{row};
}

} // namespace

// Calls in order: an operation and its first arguments.
using Steps = QList<QPair<QString, QVariantList>>;

class TstMenuRights : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Operator 2 on level 3, a level that forbids nothing; `opened` marks the
    // opening checklist done, so that vouchers are his to post.
    void onLevelThree(bool opened)
    {
        m_f.rows(
            QStringLiteral("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (3, '', '')"));
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 3 WHERE UserID = 2"));
        if (opened)
            m_f.rows(QStringLiteral("UPDATE Init SET Completed = 1"));
    }
    static QList<Row> twoRowVoucher()
    {
        return {{1, 1001, 0, QStringLiteral("700"), QStringLiteral("a")},
                {2, 1101, 0, QStringLiteral("-700"), QStringLiteral("b")}};
    }
    // Every row of every table of the period file.
    QList<QVariantList> periodRows()
    {
        QList<QVariantList> all;
        for (const QVariantList &t :
             m_f.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite_%' ORDER BY 1"))) {
            const QString table = t.value(0).toString();
            for (QVariantList row : m_f.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table))) {
                row.prepend(table);
                all.append(row);
            }
        }
        return all;
    }

    // Operator 2 at a level whose codes forbid every menu of the bar; the
    // opening complete or under way.
    void forbidEverything(bool openingComplete)
    {
        m_f.rows(QStringLiteral("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (2, ?, '')"),
                 {everyMenuForbidden()});
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 2 WHERE UserID = 2"));
        m_f.rows(QStringLiteral("UPDATE Init SET Completed = ?"), {openingComplete ? 1 : 0});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(3, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init() { QVERIFY(m_f.freshDb()); }
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    // Every name that can change the period is in the rights table or on
    // the open list; every name of either is one the server has; every item
    // a right names has an access code, so that no right passes by default.
    void everyWriterListed()
    {
        QStringList unlisted;
        for (const OperationInfo &op : operationIndex()) {
            if ((op.takesLock || op.writesVouchersUnlocked) && !listed(op.name))
                unlisted << op.name;
        }
        for (const CatalogueStatement *st : statementCatalogue().statements()) {
            if (st->kind == CatalogueStatement::Kind::Write && !st->administratorOnly &&
                !listed(QStringLiteral("stmt:") + st->name))
                unlisted << QStringLiteral("stmt:") + st->name;
        }
        for (const ProviderDef &d : providerTable()) {
            if (d.kind == ProviderKind::Table && !d.administratorApply && !d.programmerApply &&
                !listed(QStringLiteral("apply:") + d.name))
                unlisted << QStringLiteral("apply:") + d.name;
        }
        QVERIFY2(unlisted.isEmpty(), qPrintable(unlisted.join(QLatin1Char(' '))));

        QStringList unknown;
        const auto known = [](QStringView name) {
            if (name.startsWith(u"stmt:", Qt::CaseInsensitive)) {
                const CatalogueStatement *st = statementCatalogue().find(name.mid(5));
                return st && st->kind == CatalogueStatement::Kind::Write;
            }
            if (name.startsWith(u"apply:", Qt::CaseInsensitive)) {
                const ProviderDef *d = findProvider(name.mid(6));
                return d && d->kind == ProviderKind::Table;
            }
            if (name.startsWith(u"report:", Qt::CaseInsensitive))
                return true;
            if (name.startsWith(u"fetch:", Qt::CaseInsensitive)) {
                const ProviderDef *d = findProvider(name.mid(6));
                return d && (d->kind == ProviderKind::StoredReport || d->kind == ProviderKind::ReportLookup);
            }
            return findOperation(name) != nullptr;
        };
        for (const MenuRight &r : menuRights()) {
            if (!known(QStringView(r.name)))
                unknown << QString::fromUtf16(r.name);
            for (const char16_t *item : r.anyOf) {
                if (QStringView(item) != QStringView(kOpeningChecklist) && menuCodeOf(QStringView(item)) == 0)
                    unknown << QStringLiteral("%1 names %2, which has no access code")
                                   .arg(QString::fromUtf16(r.name), QString::fromUtf16(item));
            }
        }
        for (const OpenName &n : openToEveryOperator()) {
            if (!known(QStringView(n.name)) || rightOf(QStringView(n.name)) ||
                QStringView(n.reason).isEmpty())
                unknown << QString::fromUtf16(n.name);
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1String(", "))));
    }

    // The whole index, every write statement and every table provider, as
    // an operator whose level forbids every menu item, each with empty
    // arguments: each entry of the rights table is refused with message 34,
    // and the period file is the same afterwards, whatever the rest did.
    void forbiddenLevelWalksTheIndex()
    {
        forbidEverything(true);
        auto c = m_f.login(2);
        const QList<QVariantList> before = periodRows();
        QStringList notRefused;
        for (const OperationInfo &op : operationIndex()) {
            const MenuRight *right = rightOf(op.name);
            if (openToEveryOperator(op.name) || (right && right->byHandler))
                continue;
            QVariantList args = blankArgs(op);
            const QString message = serverDetail([&] { c->call(op.name, args); });
            if (right && message != menuRightRefusal())
                notRefused << QStringLiteral("%1 (%2)").arg(op.name, message);
            if (!right && message == menuRightRefusal())
                notRefused << QStringLiteral("%1 refused as a writer without a right").arg(op.name);
            QVERIFY2(c->isConnected(), qPrintable(op.name));
        }
        for (const CatalogueStatement *st : statementCatalogue().statements()) {
            if (st->kind != CatalogueStatement::Kind::Write)
                continue;
            const QString message = serverDetail([&] { c->request(statementRequest("exec", st->name)); });
            if (message != menuRightRefusal())
                notRefused << QStringLiteral("stmt:%1 (%2)").arg(st->name, message);
        }
        for (const ProviderDef &d : providerTable()) {
            if (d.kind != ProviderKind::Table)
                continue;
            const QString message = serverDetail([&] { c->request(applyRequest(d.name)); });
            // The stored reports' definitions are written in programmer mode alone.
            if (d.programmerApply ? message.isEmpty() : message != menuRightRefusal())
                notRefused << QStringLiteral("apply:%1 (%2)").arg(d.name, message);
        }
        QVERIFY2(notRefused.isEmpty(), qPrintable(notRefused.join(QLatin1String(", "))));
        QCOMPARE(periodRows(), before);
    }

    // The login gate comes before the rights: before a login every operation
    // but those of the login window is answered "Not logged in", never the
    // access message of a level the session does not have.
    void loginGateComesFirst()
    {
        auto c = m_f.connect();
        const QList<QVariantList> before = periodRows();
        QStringList answered;
        int gated = 0;
        for (const OperationInfo &op : operationIndex()) {
            if (op.allowedBeforeLogin)
                continue;
            ++gated;
            QVariantList args = blankArgs(op);
            const QString message = serverDetail([&] { c->call(op.name, args); });
            if (message != QLatin1String("Not logged in"))
                answered << QStringLiteral("%1 (%2)").arg(op.name, message);
        }
        QCOMPARE(gated, int(operationIndex().size()) - 5);
        QVERIFY2(answered.isEmpty(), qPrintable(answered.join(QLatin1String(", "))));
        QCOMPARE(periodRows(), before);
    }

    // A logged-in operator whose row is deleted, or whose level loses its
    // row (no menu right would refuse such a level anything), is refused
    // every call, statement and provider edit with the access message, and
    // nothing changes; a new login, which logs him out, is still answered.
    void operatorWithoutStanding_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("operator deleted") << "DELETE FROM Operators WHERE UserID = 2";
        QTest::newRow("level without a row") << "DELETE FROM AccessLevel WHERE AccessLevel = 3";
    }
    void operatorWithoutStanding()
    {
        QFETCH(QString, change);
        onLevelThree(false);
        auto c = m_f.login(2);
        const QList<Row> voucher = twoRowVoucher();
        QCOMPARE(saveCatch(*c, voucher).toInt(), 1);
        call(*c, QStringLiteral("InitNewSanad"));
        call(*c, QStringLiteral("AccDetailCatchAddRecord"),
             {1, -1, QStringLiteral("900"), 1001, 0, QString("c")});
        call(*c, QStringLiteral("AccDetailCatchAddRecord"),
             {2, -1, QStringLiteral("-900"), 1101, 0, QString("d")});
        m_f.rows(change);
        const QList<QVariantList> before = periodRows();

        QStringList notRefused;
        QVariantList none;
        if (serverDetail([&] { c->call(QStringLiteral("SaveCatchSanad"), none); }) != menuRightRefusal())
            notRefused << QStringLiteral("SaveCatchSanad with rows pending");
        for (const OperationInfo &op : operationIndex()) {
            if (op.name == QLatin1String("Login"))
                continue;
            QVariantList args = blankArgs(op);
            const QString message = serverDetail([&] { c->call(op.name, args); });
            if (message != menuRightRefusal())
                notRefused << QStringLiteral("%1 (%2)").arg(op.name, message);
        }
        const QString phone = serverDetail([&] { c->request(telAddRequest()); });
        if (phone != menuRightRefusal())
            notRefused << QStringLiteral("stmt:TelAdd (%1)").arg(phone);
        const QString bank = serverDetail([&] {
            c->request(applyRequest(QStringLiteral("BankDSP1"),
                                    insertDelta({{QStringLiteral("BankNo"), 77},
                                                 {QStringLiteral("BankName"), QStringLiteral("x")}})));
        });
        if (bank != menuRightRefusal())
            notRefused << QStringLiteral("apply:BankDSP1 (%1)").arg(bank);
        QVERIFY2(notRefused.isEmpty(), qPrintable(notRefused.join(QLatin1String(", "))));
        QCOMPARE(periodRows(), before);

        QVariantList other{QStringLiteral("OP3"), QStringLiteral("PW3")};
        QCOMPARE(c->call(QStringLiteral("Login"), other).toInt(), 3);
    }

    // A level's rights changed by the administrator while its operator is
    // logged in hold from his next call on.
    void rightsChangedWhileLoggedIn()
    {
        onLevelThree(true);
        auto c = m_f.login(2);
        const QList<Row> voucher = twoRowVoucher();
        QCOMPARE(saveCatch(*c, voucher).toInt(), 1);
        auto admin = m_f.login(1);
        QCborMap level{{QStringLiteral("AccessLevel"), 3},
                       {QStringLiteral("AccessName"), QCborValue(nullptr)},
                       {QStringLiteral("Access1"), QString()},
                       {QStringLiteral("Access2"), QString()}};
        QCborMap forbidden{{QStringLiteral("Access1"), everyMenuForbidden()}};
        const QCborMap applied = admin->request(
            applyRequest(QStringLiteral("ALDSP1"), {QCborMap{{QStringLiteral("op"), QStringLiteral("upd")},
                                                             {QStringLiteral("old"), level},
                                                             {QStringLiteral("new"), forbidden}}}));
        QCOMPARE(applied.value(QLatin1String("errors")).toArray().size(), 0);
        QCOMPARE(serverDetail([&] { saveCatch(*c, voucher); }), menuRightRefusal());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 1);
    }

    // The same changes made by another writer of the file (a second SQLite
    // connection, not the server's, as the sqlite3 shell or a restore tool
    // would be): his next call is refused, whatever he kept of his standing,
    // also when another operator's posting through the server came after the
    // change (the server's own commits since do not hide it).
    void rightsChangedOutsideTheServer_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("postingAfter");
        QTest::addColumn<bool>("emptyClearingAfter"); // a transaction that writes nothing
        const QString forbids = QStringLiteral("UPDATE AccessLevel SET Access1 = '%1' WHERE AccessLevel = 3")
                                    .arg(everyMenuForbidden());
        QTest::newRow("operator deleted") << "DELETE FROM Operators WHERE UserID = 2" << false << false;
        QTest::newRow("level forbids the voucher") << forbids << false << false;
        QTest::newRow("operator deleted, a posting after")
            << "DELETE FROM Operators WHERE UserID = 2" << true << false;
        QTest::newRow("level forbids the voucher, a posting after") << forbids << true << false;
        QTest::newRow("level forbids the voucher, an empty clearing after") << forbids << false << true;
    }
    void rightsChangedOutsideTheServer()
    {
        QFETCH(QString, change);
        QFETCH(bool, postingAfter);
        QFETCH(bool, emptyClearingAfter);
        onLevelThree(true);
        std::unique_ptr<WireClient> administrator;
        if (postingAfter || emptyClearingAfter)
            administrator = m_f.login(1);
        auto c = m_f.login(2);
        const QList<Row> voucher = twoRowVoucher();
        QCOMPARE(saveCatch(*c, voucher).toInt(), 1);
        QCOMPARE(saveCatch(*c, voucher).toInt(), 2);

        // SQLite's own file system, not the server's layer over it.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_f.dbPath()).constData(), &other, SQLITE_OPEN_READWRITE,
                                 "unix"),
                 SQLITE_OK);
        sqlite3_busy_timeout(other, 20000);
        const int rc = sqlite3_exec(other, change.toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(rc, SQLITE_OK);
        if (postingAfter)
            QCOMPARE(saveCatch(*administrator, voucher).toInt(), 3);
        if (emptyClearingAfter) {
            QVariantList openSale{-1, false};
            administrator->call(QStringLiteral("ClearSeltrashFactor"), openSale);
        }

        QCOMPARE(serverDetail([&] { saveCatch(*c, voucher); }), menuRightRefusal());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), postingAfter ? 3 : 2);
    }

    // The paths a client could take around its windows, with arguments that
    // would post: the open steps answer, the step that writes the books is
    // refused, nothing is written.
    void forbiddenPaths_data()
    {
        QTest::addColumn<Steps>("steps");
        const QString bank = QStringLiteral("ملت");
        QTest::newRow("manual voucher") << Steps{
            {"InitNewSanad", {}},
            {"AccDetailCatchAddRecord", {1, -1, QStringLiteral("500"), 1001, 0, QStringLiteral("a")}},
            {"AccDetailCatchAddRecord", {2, -1, QStringLiteral("-500"), 1101, 0, QStringLiteral("b")}},
            {"SaveCatchSanad", {}}};
        QTest::newRow("opening balance after the opening") << Steps{
            {"InitNewSanad", {}},
            {"AccDetailCatchAddRecord", {1, -1, QStringLiteral("500"), 1001, 0, QStringLiteral("a")}},
            {"AccDetailCatchAddRecord", {2, -1, QStringLiteral("-500"), 1701, 0, QStringLiteral("b")}},
            {"SaveSanadFor", {QStringLiteral("L2"), QString()}}};
        QTest::newRow("sales return") << Steps{{"SetSelRejTables", {1, 0}},
                                               {"RejectSelDet", {1, 1, 1.0}},
                                               {"NewSelRejFactor",
                                                {1, QStringLiteral("c"), QStringLiteral("1"), kWorkingDate,
                                                 QStringLiteral("100"), QStringLiteral("100")}}};
        QTest::newRow("purchase return")
            << Steps{{"SetBuyRejTables", {1, 0}},
                     {"RejectBuyDet", {1, 1, 1.0}},
                     {"NewBuyRejFactor", {1, 1, kWorkingDate, QStringLiteral("100"), QStringLiteral("100")}}};
        QTest::newRow("opening cheque in")
            << Steps{{"AddInitCheckIn",
                      {0, bank, QStringLiteral("11"), QStringLiteral("s"), QStringLiteral("a"),
                       QStringLiteral("900"), kWorkingDate, kWorkingDate, QStringLiteral("d")}}};
        QTest::newRow("opening cheque out") << Steps{{"AddInitCheckOut",
                                                      {1, QStringLiteral("900"), QStringLiteral("12"),
                                                       kWorkingDate, kWorkingDate, QStringLiteral("d"), 0}}};
        QTest::newRow("cheque cleared") << Steps{{"PassCheckIn", {1, 4001, QStringLiteral("d")}}};
        QTest::newRow("cheque to account") << Steps{{"bhesabcheck", {1, 4001}}};
        QTest::newRow("salary prepayment") << Steps{
            {"NewPrePay",
             {1, kWorkingDate, kWorkingDate, QStringLiteral("700"), 1001, 0, 1101, QStringLiteral("p")}}};
        QTest::newRow("loan") << Steps{
            {"AddNewLoan", {1000.0, 4001, 1100.0, 2, 1101, 0, QStringLiteral("l")}}};
        QTest::newRow("fixed asset") << Steps{
            {"AddProperty", {1201, 1201, 5000.0, 1405, QStringLiteral("p")}}};
        QTest::newRow("stock removed") << Steps{{"AddSubMojudi", {1, 1, 2.0, 0, QStringLiteral("d")}}};
        QTest::newRow("stock rows undone") << Steps{{"DeleteStoDetailAndUndo", {1}}};
        QTest::newRow("parties changed") << Steps{{"UpdateCustomers",
                                                   {QStringLiteral("n"), 0, QStringLiteral("1"), QString(""),
                                                    QString(""), QStringLiteral("0"), QString(""), 1}}};
        QTest::newRow("received cheque changed") << Steps{{"UpdateCheckInInfo", {1}}};
        QTest::newRow("issued cheque changed") << Steps{{"ModifyCheckOut", {1}}};
        QTest::newRow("bank added after the opening")
            << Steps{{"NewBank", {bank, QStringLiteral("s"), 1, QStringLiteral("a"), QStringLiteral("x")}}};
    }
    void forbiddenPaths()
    {
        QFETCH(Steps, steps);
        forbidEverything(true);
        auto c = m_f.login(2);
        const QList<QVariantList> before = periodRows();
        for (int i = 0; i < steps.size(); ++i) {
            const OperationInfo *op = findOperation(steps.at(i).first);
            QVERIFY2(op, qPrintable(steps.at(i).first));
            // Arguments the step leaves out are empty ones of their types.
            QVariantList args = blankArgs(*op);
            for (int a = 0; a < steps.at(i).second.size() && a < args.size(); ++a)
                args[a] = steps.at(i).second.at(a);
            const QString message = serverDetail([&] { c->call(op->name, args); });
            if (i == steps.size() - 1)
                QCOMPARE(message, menuRightRefusal());
            else
                QVERIFY2(message != menuRightRefusal(), qPrintable(op->name));
        }
        QCOMPARE(periodRows(), before);
    }

    // The phone book's statements, with values that would write.
    void forbiddenPhoneBook()
    {
        forbidEverything(true);
        m_f.rows(QStringLiteral("INSERT INTO Tel (Name, Tel) VALUES ('old', '1')"));
        auto c = m_f.login(2);
        const QList<QVariantList> before = periodRows();
        QCOMPARE(serverDetail([&] { c->request(telAddRequest()); }), menuRightRefusal());
        QCOMPARE(serverDetail([&] {
                     c->request(statementRequest("exec", QStringLiteral("TelDelete"),
                                                 {{QStringLiteral("Name"), QStringLiteral("old")}}));
                 }),
                 menuRightRefusal());
        QCOMPARE(periodRows(), before);
    }

    // While the opening is under way its steps serve every level: a bank
    // account from the bank step at a level without N30, the opening's
    // balances; the banks window's rows stay the banks window's.
    void openingServesEveryLevel()
    {
        forbidEverything(false);
        auto c = m_f.login(2);
        QVariantList bank{QStringLiteral("ملت"), QStringLiteral("s"), 1, QStringLiteral("a"),
                          QStringLiteral("x")};
        QCOMPARE(serverDetail([&] { c->call(QStringLiteral("NewBank"), bank); }), QString());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Bank WHERE BankName = 'ملت'")).toInt(), 1);
        QVariantList none;
        QVariantList row1{1, -1, QStringLiteral("500"), 1001, 0, QStringLiteral("a")};
        QVariantList row2{2, -1, QStringLiteral("-500"), 1701, 0, QStringLiteral("b")};
        QVariantList step{QStringLiteral("L2")};
        QCOMPARE(serverDetail([&] {
                     step.append(c->call(QStringLiteral("OpeningAsRead"), step).toString());
                     c->call(QStringLiteral("InitNewSanad"), none);
                     c->call(QStringLiteral("AccDetailCatchAddRecord"), row1);
                     c->call(QStringLiteral("AccDetailCatchAddRecord"), row2);
                     c->call(QStringLiteral("SaveSanadFor"), step);
                 }),
                 QString());
        QVERIFY(m_f.value(QStringLiteral("SELECT L2 FROM Init")).toInt() > 0);
        QCOMPARE(serverDetail([&] {
                     c->request(
                         applyRequest(QStringLiteral("BankDSP1"),
                                      insertDelta({{QStringLiteral("BankName"), QStringLiteral("x")}})));
                 }),
                 menuRightRefusal());
    }

    // The banks window's item alone lets a level change bank rows through
    // the provider; the new-account item does not.
    void bankRowsNeedTheBanksWindow_data()
    {
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("without N31") << "0156" << false;
        QTest::newRow("without N30") << "0155" << true;
    }
    void bankRowsNeedTheBanksWindow()
    {
        QFETCH(QString, forbidden);
        QFETCH(bool, allowed);
        m_f.rows(QStringLiteral("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (2, ?, '')"),
                 {forbidden});
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 2 WHERE UserID = 2"));
        m_f.rows(QStringLiteral("UPDATE Init SET Completed = 1"));
        auto c = m_f.login(2);
        const QString message = serverDetail([&] {
            c->request(applyRequest(QStringLiteral("BankDSP1"),
                                    insertDelta({{QStringLiteral("BankNo"), 77},
                                                 {QStringLiteral("BankName"), QStringLiteral("x")}})));
        });
        QCOMPARE(message == menuRightRefusal(), !allowed);
    }
};

QTEST_GUILESS_MAIN(TstMenuRights)
#include "tst_menurights.moc"
