/*
 * Chooses the text the operator sees for a failure. A server failure that carries a catalogue
 * number keeps its own text. A timeout or lost connection gets the shared no-answer message.
 * Anything else, including a server failure without a catalogue number, gets the shared
 * cannot-do-it message.
 */
#include "client/shell/failuremessages.h"

#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"

namespace korvalis {

namespace {

// A message missing from the catalogue gives an empty string rather than a null pointer
// dereference.
QString sharedText(SharedMessage message)
{
    const CatalogueEntry *entry = catalogueEntry(message);
    return entry ? entry->text(QString()) : QString();
}

} // namespace

QString serverFailureMessage(const wire::Failure &failure)
{
    const bool catalogued = failure.shared > 0 || failure.window > 0 || failure.server > 0;
    return catalogued ? failure.text : sharedText(SharedMessage::CannotDoIt);
}

QString failureMessage(const std::exception &failure)
{
    if (const auto *server = dynamic_cast<const ServerError *>(&failure)) {
        if (server->code() == QLatin1String("timeout") || server->code() == QLatin1String("connection"))
            return sharedText(SharedMessage::NoServerAnswer);
        return server->catalogued() ? server->message() : sharedText(SharedMessage::CannotDoIt);
    }
    return sharedText(SharedMessage::CannotDoIt);
}

} // namespace korvalis
