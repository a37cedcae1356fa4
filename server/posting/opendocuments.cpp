#include "server/posting/opendocuments.h"

#include "common/core/errorlog.h"
#include "server/db/perioddb.h"
#include "server/db/sql/sqlrun.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QHash>
#include <atomic>
#include <mutex>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

struct NotedDocuments
{
    QString period;
    QList<OpenNaming> names;
};

struct OpenDocumentRegistry
{
    std::mutex mutex;
    QHash<const void *, NotedDocuments> byHolder;
    // The holders noted, read without the mutex by a session that has
    // nothing to note: none of its own can be there when it is 0.
    std::atomic<int> holders{0};

    // Never destroyed: a session may end while the program's statics go.
    static OpenDocumentRegistry &instance()
    {
        static auto *registry = new OpenDocumentRegistry;
        return *registry;
    }
};

bool sameRecord(const OpenNaming &n, Named kind, qint64 number, qint64 second)
{
    return n.kind == kind && n.number == number && (kind != Named::DetailAccount || n.second == second);
}

// The documents of one buffer of the session: its item and storage of each
// row held and not written.
void bufferNames(TKorvalis &s, PendingBuffer &buffer, const QString &document, QList<OpenNaming> &out)
{
    if (!buffer.hasChanges())
        return;
    PeriodDb &db = s.db();
    const qsizetype item = buffer.columnIndex(db, u"ItemID");
    const qsizetype storage = buffer.columnIndex(db, u"StorageNo");
    for (const QVariantList &row : buffer.heldRows()) {
        const OpenNaming itemNamed{Named::Item, row.value(item).toLongLong(), 0, s.UserID, document};
        const OpenNaming storageNamed{Named::Storage, row.value(storage).toLongLong(), 0, s.UserID, document};
        if (item >= 0 && !out.contains(itemNamed))
            out.append(itemNamed);
        if (storage >= 0 && !out.contains(storageNamed))
            out.append(storageNamed);
    }
}

} // namespace

void OpenDocuments::note(const void *holder, const QString &period, QList<OpenNaming> names)
{
    OpenDocumentRegistry &r = OpenDocumentRegistry::instance();
    if (names.isEmpty() && r.holders.load() == 0)
        return;
    const std::lock_guard lock(r.mutex);
    if (names.isEmpty()) {
        if (r.byHolder.remove(holder) > 0)
            --r.holders;
        return;
    }
    auto it = r.byHolder.find(holder);
    if (it == r.byHolder.end()) {
        r.byHolder.insert(holder, NotedDocuments{period, std::move(names)});
        ++r.holders;
        return;
    }
    it->period = period;
    it->names = std::move(names);
}

QString OpenDocuments::naming(PeriodDb &db, Named kind, qint64 number, qint64 second)
{
    OpenDocumentRegistry &r = OpenDocumentRegistry::instance();
    if (r.holders.load() == 0)
        return QString();
    // The candidates are copied out: the period's key and the operator's
    // name are read with the mutex let go.
    QList<std::pair<QString, OpenNaming>> found;
    {
        const std::lock_guard lock(r.mutex);
        for (const NotedDocuments &d : std::as_const(r.byHolder)) {
            for (const OpenNaming &n : d.names) {
                if (sameRecord(n, kind, number, second)) {
                    found.append({d.period, n});
                    break;
                }
            }
        }
    }
    if (found.isEmpty())
        return QString();
    const QString period = ServerState::fileKey(db.path());
    for (const auto &[notedPeriod, n] : std::as_const(found)) {
        if (notedPeriod != period)
            continue;
        const QVariant user =
            queryValue(db, uR"(SELECT "NicName" FROM "Operators" WHERE "UserID" = ?)"_s, {n.userId});
        return n.document.arg(user.isValid() ? user.toString() : QString::number(n.userId));
    }
    return QString();
}

namespace {

// What the session's open documents name now.
void openNames(TKorvalis &s, QList<OpenNaming> &names)
{
    if (!s.isConnected() || !s.loggedIn())
        return;
    bufferNames(s, s.Buffers.SelDetail, u"پيش فاكتور يا ارسال كالاي در دست ثبت كاربر %1"_s, names);
    bufferNames(s, s.Buffers.BuyDetail, u"رديفهاي در دست ثبت كاربر %1"_s, names);
    if (s.AccDetailCatch.isOpen()) {
        const QString voucher = u"سند در دست ثبت كاربر %1"_s;
        for (const PendingRow &row : s.AccDetailCatch.rows()) {
            const OpenNaming ledger{Named::LedgerAccount, row.MoienNo, 0, s.UserID, voucher};
            const OpenNaming detail{Named::DetailAccount, row.TafziliNo, row.MoienNo, s.UserID, voucher};
            if (!names.contains(ledger))
                names.append(ledger);
            if (row.TafziliNo != 0 && !names.contains(detail))
                names.append(detail);
        }
    }
}

} // namespace

void noteOpenDocuments(TKorvalis &s)
{
    QList<OpenNaming> names;
    try {
        openNames(s, names);
    } catch (const std::exception &e) {
        // A buffer whose table cannot be read names what it named before.
        AddException(QStringLiteral("What the open documents of operator %1 name is not noted: %2")
                         .arg(s.UserID)
                         .arg(QString::fromStdString(e.what())));
        return;
    }
    const QString period = names.isEmpty() ? QString() : s.periodKey();
    OpenDocuments::note(&s, period, std::move(names));
}

} // namespace korvalis
