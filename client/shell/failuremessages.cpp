#include "client/shell/failuremessages.h"

#include "client/shell/clientcatalogue.h"
#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"

#include <QRegularExpression>
#include <type_traits>
#include <variant>

namespace korvalis {

namespace {

// The server's refusals that a catalogue message says in the operator's
// words, found by the words of the server's text that name the case. The
// next period's file is named by the period (NextAcc) or by the client; any
// fault of it (none named, no such file, the period itself) is the
// operator's to mend by creating the next period.
struct KnownRefusal
{
    const char *words;
    AnyMessage message;
};
const KnownRefusal kKnownRefusals[] = {
    {"names no next period", ClientMessage::NoNextPeriod},
    {"The next period", ClientMessage::NoNextPeriod},
    {"is not a period file of", ClientMessage::NoNextPeriod},
};

QString catalogueText(AnyMessage message)
{
    const CatalogueEntry *entry = std::visit(
        [](auto m) -> const CatalogueEntry * {
            if constexpr (std::is_same_v<decltype(m), ClientMessage>)
                return clientCatalogueEntry(m);
            else
                return catalogueEntry(m);
        },
        message);
    return entry ? entry->text(QString()) : QString();
}

// Whether the text is written for the operator: Persian (the server's
// refusals that name a catalogue message answer with its text).
bool isPersian(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    return false;
}

} // namespace

QString withoutMachinePaths(const QString &text)
{
    // An absolute path: a "/" that does not follow a letter, digit or dot
    // (so "1403/01/01" and "چک/بانک" stay), then folders each ended by "/",
    // then the last part, which is kept.
    static const QRegularExpression path(QStringLiteral(R"((?<![\w.])/(?:[^\s/'"]+/)+([^\s/'"]*))"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(path, QStringLiteral("\\1"));
    return out;
}

QString serverFailureMessage(const QString &text)
{
    for (const KnownRefusal &known : kKnownRefusals)
        if (text.contains(QLatin1String(known.words)))
            return catalogueText(known.message);
    if (isPersian(text))
        return withoutMachinePaths(text);
    return catalogueText(SharedMessage::CannotDoIt);
}

QString failureMessage(const std::exception &failure)
{
    if (const auto *server = dynamic_cast<const ServerError *>(&failure)) {
        if (server->code() == QLatin1String("timeout") || server->code() == QLatin1String("connection"))
            return catalogueText(SharedMessage::NoServerAnswer);
        return serverFailureMessage(server->message());
    }
    return withoutMachinePaths(QString::fromUtf8(failure.what()));
}

} // namespace korvalis
