// Server calls by the parameters' names: the arguments go in the order of
// the operation index whatever order they are written in, a missing,
// unknown or doubled name is refused before anything is sent, and out values
// are read back by name. A fake connection stands in for the server.

#include "client/shell/namedcall.h"
#include "platform/core/wire/client.h"

#include <QTest>
#include <algorithm>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {

// NewSelFactor's arguments, each a different value so that two swapped
// parameters of one kind show in the list sent.
const QStringList kSelNames = {u"FactNum"_s,    u"CID"_s,         u"CName"_s,         u"Date1"_s,
                               u"TotalPrice"_s, u"OtherPrices"_s, u"NaghdPrice"_s,    u"CheckPrice"_s,
                               u"Nesie"_s,      u"Takhfif"_s,     u"ResellerMoien"_s, u"ResellerCost"_s,
                               u"Rej"_s,        u"CTafziliNO"_s,  u"Descr"_s,         u"NewFactNum"_s};
// Each value lines up with the name at the same index in kSelNames, so index 4 is TotalPrice
// ("1000") and index 5 is OtherPrices ("20"); kSelValues is also what a correct call must send.
const QVariantList kSelValues = {-1,       12,     u"Ali"_s, 14030101, u"1000"_s, u"20"_s, u"300"_s, u"400"_s,
                                 u"300"_s, u"0"_s, 0,        u"0"_s,   false,     3,       u""_s,    0};

// The list is taken by value, so the shared constants stay unchanged; reversing names and values
// alike keeps each name with its own value.
template <typename T> QList<T> reversed(QList<T> list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// Applied at the same index to both names and values, this drops one whole argument, leaving the
// other fifteen pairs matched.
template <typename T> QList<T> without(QList<T> list, qsizetype at)
{
    list.removeAt(at);
    return list;
}

// Replaces one entry of a copy; the rows use it on names only, so values still sit where kSelNames
// puts them.
template <typename T> QList<T> with(QList<T> list, qsizetype at, const T &value)
{
    list[at] = value;
    return list;
}

} // namespace

class TestNamedCall : public QObject
{
    Q_OBJECT
private slots:
    void call_data();
    void call();
    void outOfAnInParameterIsRefused();
};

// Each row gives either a refusal text or the list expected on the wire, never both, and the reply
// columns are filled only for rows that read an out value.
void TestNamedCall::call_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    // What the connection is given, in index order; empty when refused.
    QTest::addColumn<QVariantList>("sent");
    // The part of the refusal's reason that names the fault.
    QTest::addColumn<QString>("refusal");
    // What the server writes back into the list, and the out value then read.
    QTest::addColumn<QVariantList>("reply");
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QVariant>("outValue");

    // An empty list means nothing is expected to be sent, or, as a reply, that the fake leaves the
    // argument list as it got it.
    const QVariantList none;
    QTest::newRow("index order") << u"NewSelFactor"_s << kSelNames << kSelValues << kSelValues << QString()
                                 << none << QString() << QVariant();
    QTest::newRow("written backwards") << u"NewSelFactor"_s << reversed(kSelNames) << reversed(kSelValues)
                                       << kSelValues << QString() << none << QString() << QVariant();
    QTest::newRow("any letter case") << u"newselfactor"_s << with(kSelNames, 4, u"totalprice"_s) << kSelValues
                                     << kSelValues << QString() << none << QString() << QVariant();
    QTest::newRow("amount missing") << u"NewSelFactor"_s << without(kSelNames, 4) << without(kSelValues, 4)
                                    << none << u"TotalPrice of NewSelFactor is not named"_s << none
                                    << QString() << QVariant();
    QTest::newRow("name misspelt") << u"NewSelFactor"_s << with(kSelNames, 4, u"TotalPrise"_s) << kSelValues
                                   << none << u"NewSelFactor has no parameter TotalPrise"_s << none
                                   << QString() << QVariant();
    // "totalPrice" replaces OtherPrices at index 5, so the refusal must name the doubled
    // TotalPrice even though OtherPrices is now missing as well.
    QTest::newRow("name doubled") << u"NewSelFactor"_s << with(kSelNames, 5, u"totalPrice"_s) << kSelValues
                                  << none << u"TotalPrice of NewSelFactor is named twice"_s << none
                                  << QString() << QVariant();
    // Differs from NewSelFactor by one letter, so the refusal must come from the operation lookup,
    // not from a parameter check.
    QTest::newRow("unknown operation")
        << u"NewSellFactor"_s << kSelNames << kSelValues << none << u"Unknown operation: NewSellFactor"_s
        << none << QString() << QVariant();

    // ItemID i, StorageNo i, Name1 out t, Unit1 out t, Num1 out f
    QTest::newRow("out parameters left out")
        << u"GetItemInfo"_s << QStringList{u"StorageNo"_s, u"ItemID"_s} << QVariantList{2, 7}
        << QVariantList{7, 2, QString(), QString(), 0.0} << QString()
        << QVariantList{7, 2, u"Tea"_s, u"box"_s, 4.5} << u"Unit1"_s << QVariant(u"box"_s);
    // Num1 is named with 0.0 and lands at index 4; the out value is then read as "num1", so out
    // names are matched without regard to letter case too.
    QTest::newRow("out parameter named")
        << u"GetItemInfo"_s << QStringList{u"ItemID"_s, u"StorageNo"_s, u"Num1"_s} << QVariantList{7, 2, 0.0}
        << QVariantList{7, 2, QString(), QString(), 0.0} << QString()
        << QVariantList{7, 2, u"Tea"_s, u"box"_s, 4.5} << u"num1"_s << QVariant(4.5);
    // CID i, Naghdi b, CTafziliNO inout i
    QTest::newRow("in-out parameter missing")
        << u"NaghdiOrAmaniCustomer"_s << QStringList{u"CID"_s, u"Naghdi"_s} << QVariantList{5, true} << none
        << u"CTafziliNO of NaghdiOrAmaniCustomer is not named"_s << none << QString() << QVariant();
    // Written in reverse, yet sent as 5, true, 0; the reply then puts 9 where CTafziliNO was.
    QTest::newRow("in-out parameter comes back")
        << u"NaghdiOrAmaniCustomer"_s << QStringList{u"CTafziliNO"_s, u"Naghdi"_s, u"CID"_s}
        << QVariantList{0, true, 5} << QVariantList{5, true, 0} << QString() << QVariantList{5, true, 9}
        << u"CTafziliNO"_s << QVariant(9);
}

void TestNamedCall::call()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    QFETCH(QVariantList, sent);
    QFETCH(QString, refusal);
    QFETCH(QVariantList, reply);
    QFETCH(QString, outName);
    QFETCH(QVariant, outValue);
    // Names and values are paired by position below, so unequal lengths would make the row
    // meaningless.
    QCOMPARE(names.size(), values.size());

    QList<NamedArg> args;
    for (qsizetype i = 0; i < names.size(); ++i)
        args.append({names.at(i), values.at(i)});
    int sends = 0;
    QString sentOperation;
    QVariantList sentArgs;
    // The fake records the operation and a copy of the list before it writes the reply into it, so
    // sentArgs shows what the caller passed, not what came back; 42 is its return value.
    const PositionalCall fake = [&](const QString &op, QVariantList &list) {
        ++sends;
        sentOperation = op;
        sentArgs = list;
        if (!reply.isEmpty())
            list = reply;
        return QVariant(42);
    };

    // Refused rows must throw ServerError with code "args", and sends staying at 0 proves the
    // check happens before the connection is used.
    if (!refusal.isEmpty()) {
        try {
            callNamed(operation, args, fake);
            QFAIL("the call was not refused");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), u"args"_s);
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        }
        QCOMPARE(sends, 0);
        return;
    }
    const CallResult result = callNamed(operation, args, fake);
    QCOMPARE(sends, 1);
    // Compared in lower case because the "any letter case" row passes "newselfactor", so the name
    // given to the connection is not checked for case.
    QCOMPARE(sentOperation.toLower(), operation.toLower());
    QCOMPARE(sentArgs, sent);
    QCOMPARE(result.toInt(), 42);
    // Rows without an out name check only the sent list and the returned value.
    if (!outName.isEmpty())
        QCOMPARE(result.out(outName), outValue);
}

// The fake fills index 2, Name1, and returns an empty QVariant, so value() is invalid while out
// values can still be read.
void TestNamedCall::outOfAnInParameterIsRefused()
{
    const NamedArg args[] = {{u"ItemID", 7}, {u"StorageNo", 2}};
    const CallResult result = callNamed(u"GetItemInfo", args, [](const QString &, QVariantList &list) {
        list[2] = u"Tea"_s;
        return QVariant();
    });
    QCOMPARE(result.out<QString>(u"Name1"), u"Tea"_s);
    QVERIFY(!result.value().isValid());
    // ItemID is an in parameter of GetItemInfo, so asking for it as an out value must throw rather
    // than return the 7 that was sent.
    QVERIFY_THROWS_EXCEPTION(ServerError, result.out(u"ItemID"));
}

QTEST_GUILESS_MAIN(TestNamedCall)
#include "tst_namedcall.moc"
