#pragma once

#include "server/posting/masteruse.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class TKorvalis;

// A record that a document open in a connection's memory alone names: the
// rows of its open-invoice buffers (a pre-invoice or a transfer between
// storages being entered) and the voucher rows it collects (the
// opening-balance windows). Such rows are in no table another connection
// could read, so each session notes here what its own name, and a delete of
// a master asks here as it asks the tables (whatNames).
struct OpenNaming
{
    Named kind = Named::Item; // Item, Storage, LedgerAccount or DetailAccount
    qint64 number = 0;
    qint64 second = 0; // a detail account's ledger account; 0 otherwise
    int userId = 0;    // the operator of the document
    QString document;  // the document in Persian, "%1" its operator's user name

    bool operator==(const OpenNaming &) const = default;
};

// What the open documents of every session of the server name, by period
// (ServerState::fileKey). Its mutex is taken alone and held only to note or
// look up, never across a write, a read of the period or a report (the lock
// order of server/db/writepath/writequeue.h).
namespace OpenDocuments {

// Replaces what the documents of `holder` (a session) name in `period`; an
// empty list forgets the holder.
void note(const void *holder, const QString &period, QList<OpenNaming> names);

// The first open document of any session in the period of `db` that names
// the record (a detail account under its ledger account `second`), told with
// its operator's user name ("پيش فاكتور يا ارسال كالاي در دست ثبت كاربر
// OP3"); empty when none does.
QString naming(PeriodDb &db, Named kind, qint64 number, qint64 second);

} // namespace OpenDocuments

// Notes what the session's open documents name now. Called after each call
// of the session, and by the calls that add such rows inside their write
// turn: a delete checks inside its own write transaction, so it either sees
// the row or was made before the row was added.
void noteOpenDocuments(TKorvalis &session);

} // namespace korvalis
