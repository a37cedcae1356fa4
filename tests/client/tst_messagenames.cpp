// The names of the message codes: every header that names codes compiles in
// this one translation unit (the client's catalogue, the shared one, the
// server's refusals, and the item entry and stock rules that once named codes
// of their own); each catalogue's names stand in one header, one name a code,
// every name leads to a row of its catalogue, and no other file turns a
// number into a name. Each catalogue's names are a type of their own: a bare
// number, or a name of another catalogue, does not compile as a message.

#include "client/parts/items/selectitem.h"
#include "client/shell/clientcatalogue.h"
#include "client/trade/stock/stockrules.h"
#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "server/db/refusals/refusal.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <type_traits>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {

QString sourceRoot()
{
    return QStringLiteral(KORVALIS_SOURCE_ROOT);
}

QString read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The bodies of the enums named `type` in `text` ("enum class ClientMessage :
// int" as the formatter writes it), up to the line that closes them.
QStringList enumBlocks(const QString &text, const QString &type)
{
    const QRegularExpression block(u"^enum class "_s + type + u" : int\\n\\{\\n(.*?)^\\};"_s,
                                   QRegularExpression::MultilineOption |
                                       QRegularExpression::DotMatchesEverythingOption);
    QStringList blocks;
    for (auto it = block.globalMatch(text); it.hasNext();)
        blocks << it.next().captured(1);
    return blocks;
}

// A bare number made into a name of `type`: ClientMessage{84}, a cast.
bool makesNameOfNumber(const QString &text, const QString &type)
{
    const QRegularExpression made(u"\\b"_s + type + u"\\s*[{(]|_cast<\\s*"_s + type + u"\\s*>"_s);
    return made.match(text).hasMatch();
}

// Neither a bare number nor another catalogue's name is a message.
static_assert(!std::is_convertible_v<int, ClientMessage>);
static_assert(!std::is_convertible_v<int, SharedMessage>);
static_assert(!std::is_convertible_v<SharedMessage, ClientMessage>);
static_assert(!std::is_convertible_v<ClientMessage, SharedMessage>);
static_assert(!std::is_invocable_v<decltype(&ClientCreateError), int, const QString &>);
static_assert(!std::is_invocable_v<decltype(&ClientCreateError), SharedMessage, const QString &>);
static_assert(std::is_invocable_v<decltype(&ClientCreateError), ClientMessage, const QString &>);
static_assert(!std::is_invocable_v<decltype(&TMB::CreateError), TMB &, int, const QString &>);
static_assert(!std::is_invocable_v<decltype(&TMB::CreateError), TMB &, ClientMessage, const QString &>);
static_assert(std::is_invocable_v<decltype(&TMB::CreateError), TMB &, SharedMessage, const QString &>);
static_assert(!std::is_invocable_v<decltype(&AnyCreateError), int, const QString &>);
static_assert(!std::is_constructible_v<AnyMessage, int>);
static_assert(!std::is_invocable_v<decltype(&refuseAsWindow), ClientMessage, const QString &>);

} // namespace

class TstMessageNames : public QObject
{
    Q_OBJECT

private slots:
    void oneCatalogue_data()
    {
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("client");
        QTest::newRow("client") << u"ClientMessage"_s << u"client/shell/clientcatalogue.h"_s << true;
        QTest::newRow("shared") << u"SharedMessage"_s << u"common/ui/sharedmessages.h"_s << false;
    }
    // No other file of the programs opens the catalogue's names again or
    // makes a name of a bare number; each code has one name, each name one
    // code, and the catalogue a row for it.
    void oneCatalogue()
    {
        QFETCH(QString, ns);
        QFETCH(QString, header);
        QFETCH(bool, client);
        QStringList holders;
        QStringList makers;
        for (const char *top : {"client", "common", "platform", "server", "phone"}) {
            QDirIterator it(sourceRoot() + u'/' + QLatin1String(top), {u"*.h"_s, u"*.cpp"_s}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString text = read(path);
                if (!enumBlocks(text, ns).isEmpty())
                    holders << path.mid(sourceRoot().size() + 1);
                if (makesNameOfNumber(text, ns))
                    makers << path.mid(sourceRoot().size() + 1);
            }
        }
        QCOMPARE(holders.join(u", "_s), header);
        QCOMPARE(makers.join(u", "_s), QString());

        const QStringList blocks = enumBlocks(read(sourceRoot() + u'/' + header), ns);
        QCOMPARE(blocks.size(), 1);
        const QRegularExpression name(u"^\\s*(\\w+) = (\\d+),"_s, QRegularExpression::MultilineOption);
        QHash<int, QString> names;
        QHash<QString, int> codes;
        for (auto it = name.globalMatch(blocks.first()); it.hasNext();) {
            const auto m = it.next();
            const int code = m.captured(2).toInt();
            QVERIFY2(!names.contains(code),
                     qPrintable(u"%1 is both %2 and %3"_s.arg(code).arg(names.value(code), m.captured(1))));
            QVERIFY2(!codes.contains(m.captured(1)), qPrintable(m.captured(1) + u" twice"_s));
            QVERIFY2((client ? clientCatalogueEntry(ClientMessage{code})
                             : catalogueEntry(SharedMessage{code})) != nullptr,
                     qPrintable(u"%1 (%2) has no row in its catalogue"_s.arg(m.captured(1)).arg(code)));
            names.insert(code, m.captured(1));
            codes.insert(m.captured(1), code);
        }
        // The names read are those the compiler sees.
        QCOMPARE(codes.value(client ? u"UnknownItemQuestion"_s : u"BadDate"_s),
                 client ? messageNumber(ClientMessage::UnknownItemQuestion)
                        : messageNumber(SharedMessage::BadDate));
    }

    // The server answers a refusal it repeats from a window with that
    // window's message, as the client's catalogue words it.
    void windowTextsAreTheClients_data()
    {
        QTest::addColumn<int>("code");
        for (const WindowMessage m :
             {WindowMessage::ItemExists, WindowMessage::FillEverything, WindowMessage::PartyExists,
              WindowMessage::BankAccountExists, WindowMessage::PartyCodeExists,
              WindowMessage::CannotSaveBecause, WindowMessage::ReportTooLong})
            QTest::addRow("%d", int(m)) << int(m);
    }
    void windowTextsAreTheClients()
    {
        QFETCH(int, code);
        const CatalogueEntry *entry = clientCatalogueEntry(ClientMessage{code});
        QVERIFY(entry);
        const QString argument = entry->takesText ? u"مبلغ،"_s : QString();
        QCOMPARE(windowMessageText(WindowMessage{code}, argument), entry->text(argument));
    }
};

QTEST_GUILESS_MAIN(TstMessageNames)
#include "tst_messagenames.moc"
