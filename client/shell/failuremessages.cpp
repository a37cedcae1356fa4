#include "client/shell/failuremessages.h"

#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"

namespace korvalis {

namespace {

QString sharedText(SharedMessage message)
{
    const CatalogueEntry *entry = catalogueEntry(message);
    return entry ? entry->text(QString()) : QString();
}

// Whether the text is written for the operator: Persian.
bool isPersian(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    return false;
}

} // namespace

QString serverFailureMessage(const QString &text)
{
    return isPersian(text) ? text : sharedText(SharedMessage::CannotDoIt);
}

QString failureMessage(const std::exception &failure)
{
    if (const auto *server = dynamic_cast<const ServerError *>(&failure)) {
        if (server->code() == QLatin1String("timeout") || server->code() == QLatin1String("connection"))
            return sharedText(SharedMessage::NoServerAnswer);
        return serverFailureMessage(server->message());
    }
    return serverFailureMessage(QString::fromUtf8(failure.what()));
}

} // namespace korvalis
