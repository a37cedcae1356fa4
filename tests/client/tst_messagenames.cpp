// The names of the message codes: every header that names codes compiles in
// this one translation unit (the client's catalogue, the shared one, the
// server's refusals, and the item entry and stock rules that once named codes
// of their own); each catalogue's names stand in one header, one name a code,
// and every name leads to a row of its catalogue.

#include "client/parts/items/selectitem.h"
#include "client/shell/clientcatalogue.h"
#include "client/trade/stock/stockrules.h"
#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "server/db/refusal.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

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

// The blocks of `text` that open namespace `ns` (as "namespace ns {" or
// "namespace korvalis::ns {"), up to the line that closes it.
QStringList namespaceBlocks(const QString &text, const QString &ns)
{
    const QRegularExpression block(u"^namespace (?:korvalis::)?"_s + ns + u" \\{\\n(.*?)^\\}"_s,
                                   QRegularExpression::MultilineOption |
                                       QRegularExpression::DotMatchesEverythingOption);
    QStringList blocks;
    for (auto it = block.globalMatch(text); it.hasNext();)
        blocks << it.next().captured(1);
    return blocks;
}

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
    // No other file of the programs opens the catalogue's names again; each
    // code has one name, each name one code, and the catalogue a row for it.
    void oneCatalogue()
    {
        QFETCH(QString, ns);
        QFETCH(QString, header);
        QFETCH(bool, client);
        QStringList holders;
        for (const char *top : {"client", "common", "platform", "server", "phone"}) {
            QDirIterator it(sourceRoot() + u'/' + QLatin1String(top), {u"*.h"_s, u"*.cpp"_s}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!namespaceBlocks(read(path), ns).isEmpty())
                    holders << path.mid(sourceRoot().size() + 1);
            }
        }
        QCOMPARE(holders.join(u", "_s), header);

        const QStringList blocks = namespaceBlocks(read(sourceRoot() + u'/' + header), ns);
        QCOMPARE(blocks.size(), 1);
        const QRegularExpression name(u"^constexpr int (\\w+) = (\\d+);"_s,
                                      QRegularExpression::MultilineOption);
        QHash<int, QString> names;
        QHash<QString, int> codes;
        for (auto it = name.globalMatch(blocks.first()); it.hasNext();) {
            const auto m = it.next();
            const int code = m.captured(2).toInt();
            QVERIFY2(!names.contains(code),
                     qPrintable(u"%1 is both %2 and %3"_s.arg(code).arg(names.value(code), m.captured(1))));
            QVERIFY2(!codes.contains(m.captured(1)), qPrintable(m.captured(1) + u" twice"_s));
            QVERIFY2((client ? clientCatalogueEntry(code) : catalogueEntry(code)) != nullptr,
                     qPrintable(u"%1 (%2) has no row in its catalogue"_s.arg(m.captured(1)).arg(code)));
            names.insert(code, m.captured(1));
            codes.insert(m.captured(1), code);
        }
        // The names read are those the compiler sees.
        QCOMPARE(codes.value(client ? u"UnknownItemQuestion"_s : u"BadDate"_s),
                 client ? ClientMessage::UnknownItemQuestion : SharedMessage::BadDate);
    }
};

QTEST_GUILESS_MAIN(TstMessageNames)
#include "tst_messagenames.moc"
