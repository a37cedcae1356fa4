#include "client/shell/failuremessages.h"

#include "client/shell/clientcatalogue.h"
#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"

#include <QRegularExpression>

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
    bool shared; // a code of the shared catalogue, else of the client's
    int message;
};
constexpr KnownRefusal kKnownRefusals[] = {
    {"names no next period", false, ClientMessage::NoNextPeriod},
    {"The next period", false, ClientMessage::NoNextPeriod},
    {"is not a period file of", false, ClientMessage::NoNextPeriod},
};

QString catalogueText(bool shared, int code)
{
    const CatalogueEntry *entry = shared ? catalogueEntry(code) : clientCatalogueEntry(code);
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
            return catalogueText(known.shared, known.message);
    if (isPersian(text))
        return withoutMachinePaths(text);
    return catalogueText(true, SharedMessage::CannotDoIt);
}

QString failureMessage(const std::exception &failure)
{
    if (const auto *server = dynamic_cast<const ServerError *>(&failure)) {
        if (server->code() == QLatin1String("timeout") || server->code() == QLatin1String("connection"))
            return catalogueText(true, SharedMessage::NoServerAnswer);
        return serverFailureMessage(server->message());
    }
    return withoutMachinePaths(QString::fromUtf8(failure.what()));
}

} // namespace korvalis
