#pragma once

#include "common/ui/sharedmessages.h"

#include <QString>
#include <span>

namespace korvalis {

// The shared message catalogue: the routine messages and questions that the
// client and the server show by name (SharedMessage) through TMB::CreateError, so that a
// message reads the same wherever it is raised.
enum class MessageKind
{
    Message,
    Question
};

struct CatalogueEntry
{
    int code;
    MessageKind kind;
    const char16_t *before; // the text before the caller's text
    bool takesText;         // whether the caller's text is inserted
    const char16_t *after;  // the text after the caller's text
    const char16_t *caption;
    bool defaultYes;

    // The entry's text with the caller's text in its place. A line break is
    // kept as CR CR LF, as stored.
    QString text(const QString &callerText) const;
};

// The entry of a shared message, or null for a number the catalogue does not
// hold.
const CatalogueEntry *catalogueEntry(SharedMessage message);

// The row of `rows` numbered `number`, or null: how every catalogue finds
// the entry of a name (messageNumber()).
const CatalogueEntry *entryNumbered(std::span<const CatalogueEntry> rows, int number);

} // namespace korvalis
