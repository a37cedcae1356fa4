#include "client/shell/failuremessages.h"

#include "client/shell/clientcatalogue.h"
#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"

#include <QList>
#include <QStringView>
#include <algorithm>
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

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Whether an absolute path starts at the "/" at `i`: one that does not
// follow a letter, digit or dot (so "1403/01/01" and "چک/بانک" stay) and is
// followed by a name (so "a / b" stays).
bool startsPath(const QString &text, qsizetype i)
{
    if (i > 0) {
        const QChar before = text.at(i - 1);
        if (before.isLetterOrNumber() || before == QLatin1Char('_') || before == QLatin1Char('.'))
            return false;
    }
    if (i + 1 >= text.size())
        return false;
    const QChar next = text.at(i + 1);
    return !next.isSpace() && next != QLatin1Char('/') && !isQuote(next);
}

// Where the path that starts at `begin` ends: a folder or a file may hold
// blanks, so a path runs to a known end: just after ".db", at a quote or a
// line break, before the blanks ahead of the next path, or at the end of
// the text.
qsizetype pathEnd(const QString &text, qsizetype begin)
{
    for (qsizetype j = begin + 1; j < text.size(); ++j) {
        const QChar c = text.at(j);
        if (isQuote(c) || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return j;
        if (QStringView(text).mid(j, 3).compare(QLatin1String(".db"), Qt::CaseInsensitive) == 0) {
            const qsizetype after = j + 3;
            if (after >= text.size() ||
                !(text.at(after).isLetterOrNumber() || text.at(after) == QLatin1Char('_')))
                return after;
        }
        if (c.isSpace()) {
            qsizetype k = j;
            while (k < text.size() && text.at(k).isSpace() && text.at(k) != QLatin1Char('\n') &&
                   text.at(k) != QLatin1Char('\r'))
                ++k;
            if (k < text.size() && text.at(k) == QLatin1Char('/') && startsPath(text, k))
                return j;
        }
    }
    return text.size();
}

// An absolute path in a text: where it begins, where its last part (the
// file's name) begins and where it ends.
struct PathSpan
{
    qsizetype begin;
    qsizetype lastPart;
    qsizetype end;
};

// Every absolute path of the text, in order; a "/" with no folder after it
// ("/tmp") is no path of the machine's.
QList<PathSpan> machinePaths(const QString &text)
{
    QList<PathSpan> spans;
    qsizetype i = 0;
    while ((i = text.indexOf(QLatin1Char('/'), i)) >= 0) {
        if (!startsPath(text, i)) {
            ++i;
            continue;
        }
        const qsizetype end = pathEnd(text, i);
        const qsizetype lastSlash = text.lastIndexOf(QLatin1Char('/'), end - 1);
        if (lastSlash > i)
            spans.append({i, lastSlash + 1, end});
        i = std::max(end, i + 1);
    }
    return spans;
}

// The text with each path replaced: keepName keeps the path's last part,
// else the whole path goes.
QString replacePaths(const QString &text, bool keepName)
{
    QString out;
    qsizetype from = 0;
    for (const PathSpan &span : machinePaths(text)) {
        out += QStringView(text).mid(from, span.begin - from);
        if (keepName)
            out += QStringView(text).mid(span.lastPart, span.end - span.lastPart);
        from = span.end;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QString withoutMachinePaths(const QString &text)
{
    return replacePaths(text, true);
}

QString serverFailureMessage(const QString &text)
{
    for (const KnownRefusal &known : kKnownRefusals)
        if (text.contains(QLatin1String(known.words)))
            return catalogueText(known.message);
    // A path of Persian folders does not make English text Persian.
    if (isPersian(replacePaths(text, false)))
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
