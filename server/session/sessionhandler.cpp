#include "server/session/sessionhandler.h"

#include "platform/core/operationindex.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"
#include "server/db/files/diskspace.h"
#include "server/db/refusals/refusal.h"
#include "server/db/statementwatch.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/opendocuments.h"
#include "server/session/menurights.h"
#include "server/session/providerrequests.h"
#include "server/session/tkorvalis.h"

#include <chrono>
#include <optional>
#include <sqlite3.h>

namespace korvalis {

namespace {

Dispatcher buildDispatcher()
{
    Dispatcher d;
    registerServerProgram(d);
    registerSession(d);
    registerServerSettings(d);
    registerVoucherCore(d);
    registerChartBalances(d);
    registerPartiesBanks(d);
    registerInvoicePrint(d);
    registerPayroll(d);
    registerFixedAssets(d);
    registerItems(d);
    registerBarcodes(d);
    registerInvoiceBuffer(d);
    registerChequesIn(d);
    registerChequesOut(d);
    registerFiscalPeriods(d);
    registerYearEnd(d);
    registerSalesPosting(d);
    registerPreInvoices(d);
    registerPurchasePosting(d);
    registerInvoiceCorrections(d);
    registerStockDocuments(d);
    registerProduction(d);
    registerLoans(d);
    registerInstalments(d);
    registerTransfers(d);
    registerReturns(d);
    registerReports(d);
    // Before a successful login only the handshake, the login itself and the
    // few calls the login window needs are served: this gate comes first, so
    // a call before the login is answered "Not logged in" whatever it is.
    d.setGate([](TKorvalis &s, const OperationInfo &op) { return op.allowedBeforeLogin || s.loggedIn(); });
    // Then the operator's standing and the menu rights of the operation,
    // before anything else of it runs.
    d.setCheck([](TKorvalis &s, const OperationInfo &op) { checkCallAccess(s, op); });
    return d;
}

bool isError(const QCborMap &reply)
{
    return reply.value(QStringLiteral("t")).toString() == QLatin1String("err");
}

// Waits, before a reply goes out, for the sync of every commit the request's
// reads could have seen (PeriodDb::answerDurable).
class DurableReplies : public SessionHandler::ReplyWriter
{
public:
    DurableReplies(TKorvalis &session, ReplyWriter &out) : m_session(session), m_out(out) {}

    // Each frame of a packet: its rows were read by then.
    void sendFrame(const QByteArrayList &parts) override
    {
        QString error;
        if (m_session.isConnected() && !m_session.db().answerDurable(true, &error))
            throw std::runtime_error(error.toStdString());
        m_out.sendFrame(parts);
    }
    qint64 frameLimit() const override { return m_out.frameLimit(); }

private:
    TKorvalis &m_session;
    ReplyWriter &m_out;
};

// A request other than a call as the error log names it: its kind and the
// provider it asks.
QString failureRequestName(const QCborMap &request)
{
    const QString provider = request.value(QStringLiteral("prov")).toString();
    const QString t = request.value(QStringLiteral("t")).toString();
    return provider.isEmpty() ? t : QStringLiteral("%1 %2").arg(t, provider);
}

class ServerSession : public SessionHandler
{
public:
    explicit ServerSession(const SessionInfo &info)
        : m_serverStopping(info.serverStopping), m_peerClosed(info.peerClosed)
    {
        // The temporary rows of a batch share one transaction: settled
        // (openWork) before any reply leaves.
        m_session.connection().setSharesScratch(true);
        m_session.connection().setChecksAfterAnswers(true);
    }

    QCborMap handle(const QCborMap &request) override
    {
        const StatementWatch::Request watch(m_serverStopping, m_peerClosed);
        const QString t = request.value(QStringLiteral("t")).toString();
        const QString op =
            t == QLatin1String("call") ? request.value(QStringLiteral("op")).toString() : QString();
        begin(op);
        HeldFailureLog held;
        FailureContext context(op.isEmpty() ? failureRequestName(request) : op, m_session.UserID);
        QCborMap reply;
        if (t == QLatin1String("call")) {
            reply = serverDispatcher().call(m_session, request);
            // What the session's open documents name, as the call left them.
            noteOpenDocuments(m_session);
        } else if (isProviderRequest(t)) {
            try {
                checkOperatorStanding(m_session, t);
                reply = handleProviderRequest(m_session, request);
            } catch (const std::exception &e) {
                reply = errorReply(request, clientFailure(e));
            }
        } else {
            return wire::errorMap(QStringLiteral("proto"),
                                  clientFailure(QStringLiteral("Unsupported request: %1").arg(t)),
                                  wire::checkedInteger(request.value(QStringLiteral("id")), 0).value_or(-1));
        }
        return answer(request, reply, t == QLatin1String("call"), held);
    }

    // Data packets are written straight into their frames as rows come.
    bool handleStreamed(const QCborMap &request, ReplyWriter &out) override
    {
        if (request.value(QStringLiteral("t")).toString() != QLatin1String("fetch"))
            return false;
        const StatementWatch::Request watch(m_serverStopping, m_peerClosed);
        begin(QString());
        FailureContext context(failureRequestName(request), m_session.UserID);
        checkOperatorStanding(m_session, u"fetch");
        DurableReplies durable(m_session, out);
        fetchReply(m_session, request, durable);
        return true;
    }

    // Once the replies have gone: the place kept for the next temporary row
    // goes back, and the books of a period whose file changed under the
    // server are saved (by the first of its sessions to get here).
    void idle() override
    {
        m_session.giveBackWritePlace();
        m_filesLookedAt.reset();
        if (m_session.isConnected())
            m_session.db().keepBooksIfChanged();
    }

    bool openWork(bool settle, QCborMap *lost) override
    {
        PeriodDb &db = m_session.connection();
        if (settle)
            db.settleShared();
        if (lost) {
            const QString text = db.takeSharedLost();
            if (!text.isEmpty())
                *lost = wire::errorMap(QStringLiteral("server"), clientFailure(text));
        }
        return db.sharedOpen();
    }

    // A request that threw past its handler (a packet that failed halfway,
    // a reply over the frame limit): told in the operator's words, the
    // technical text logged.
    QCborMap failureReply(const std::exception &e) override
    {
        return wire::errorMap(QStringLiteral("server"), clientFailure(e));
    }

private:
    // Before a request is served: the write queue's place kept after a
    // temporary-row call serves the next call of the same operation alone,
    // or of another that writes only temporary rows (continuesRun),
    // and only within its bound in time; the reads noted for the last
    // answer are forgotten; a connection of a failed period writes no more
    // (and, when the period's file changed under the server, the books it
    // had open are saved first, unless a session has done so).
    void begin(const QString &op)
    {
        if (!serverDispatcher().continuesRun(m_lastCall, op) || m_session.writePlaceDue())
            m_session.giveBackWritePlace();
        m_lastCall = op;
        m_spaceRefusals = DiskSpace::refusalsOnThisThread();
        if (m_session.isConnected()) {
            PeriodDb &db = m_session.db();
            // A file that changed under the server is told before anything
            // reads it, once the books it had open are saved. The files are
            // looked at before the first of the requests that came together
            // (a client's batch), and again once kLookHoldsMs have passed;
            // the others go by that look and by what the period's watch and
            // the other connections found since. Every commit looks again
            // (PeriodDb::beforeCommit), and so does a failed request. A
            // request that reads nothing of the period (a voucher's pending
            // rows, kept in the session) needs no look, nor one that reads it
            // only inside its posting (a voucher's save): nothing it reads
            // reaches its answer unless its commit, which looks, is made.
            // The first request after it that reads otherwise looks.
            const OperationInfo *info = op.isEmpty() ? nullptr : findOperation(op);
            const auto now = std::chrono::steady_clock::now();
            const bool look = !(info && (info->sessionOnly || info->postingOnly)) &&
                              (!m_filesLookedAt || now - *m_filesLookedAt > kLookHolds);
            if (look)
                m_filesLookedAt = now;
            if (look ? db.fileChanged() : db.fileChangedAsLastSeen())
                db.keepBooksIfChanged();
            db.startAnswer();
            db.refuseWritesIfFailed();
        }
    }

    // The reply once what it rests on is on disk. A failed request gives the
    // kept place back (a call may have ended no transaction, so nothing else
    // would). A call's answer without a result or an output, which says only
    // that it was done, does not wait for what a temporary row's transaction
    // could see. On a period whose sync failed, a failure that speaks of the
    // period already stands as it is: above all a posting whose commit is in
    // the file, told so, must not read "not accepted" instead, whatever else
    // its reads saw (an operator who believed that would post it twice).
    // Every other failure there is answered with the period's failure. A
    // request that failed after a write of it met a full disk is answered
    // with the full disk (SQLite's "database or disk is full" names neither
    // the disk nor what to do); its transaction was rolled back.
    QCborMap answer(const QCborMap &request, const QCborMap &reply, bool call, HeldFailureLog &held)
    {
        const bool failed = isError(reply);
        if (failed)
            m_session.giveBackWritePlace();
        // A request in flight when the server was told to stop (SIGTERM)
        // is told so, whatever stopped it: nothing of it is in the books. A
        // posting whose commit is in the file keeps the answer that says
        // so.
        if (failed && m_serverStopping && m_serverStopping() && !tellsPosted(reply))
            return errorReply(request,
                              serverFailure(ServerMessage::ServerStopping, {},
                                            QStringLiteral("The server is stopping: the request was "
                                                           "not done (%1)")
                                                .arg(reply.value(QStringLiteral("msg")).toString())));
        if (!m_session.isConnected())
            return reply;
        PeriodDb &db = m_session.db();
        const auto namesPeriod = [&] {
            return reply.value(QStringLiteral("msg")).toString().contains(db.periodName());
        };
        // A failure that came of a file changed meanwhile (a page of a cut
        // file read) is told as that; the commits of a WAL removed meanwhile
        // are written into the period file first, so that the operator is
        // told they are there.
        if (failed && db.fileChanged() && db.writeQueue()->walRemoved())
            db.keepBooksIfChanged();
        // Told as the failed period or the full disk, each logged once where
        // it was found: SQLite's own text of the request is not logged again.
        if (failed && db.hasFailed()) {
            held.drop();
            // Told while the commits of a removed WAL (or of a WAL whose
            // index was removed) were not yet in the period file, and they
            // are now: told as it stands.
            const QString told = reply.value(QStringLiteral("msg")).toString();
            const bool savedSince = db.writeQueue()->walSaved() &&
                                    (isServerMessageText(told, ServerMessage::WalRemovedNotSaved) ||
                                     isServerMessageText(told, ServerMessage::IndexRemovedNotSaved));
            return namesPeriod() && !savedSince ? reply : errorReply(request, clientFailure(db.failedText()));
        }
        // A write refused because the connection could open the period
        // file for reading alone (its disk or folder turned read-only before
        // it opened: a login, a session opened since) is told as a posting
        // on that disk is.
        if (failed && !namesPeriod() && db.handle() && sqlite3_db_readonly(db.handle(), "main") == 1 &&
            !isServerMessageText(reply.value(QStringLiteral("msg")).toString()))
            return errorReply(request, clientFailure(serverMessageText(ServerMessage::PostingNotTakenReadOnly,
                                                                       {db.periodName()})));
        if (failed && DiskSpace::refusalsOnThisThread() != m_spaceRefusals && !namesPeriod()) {
            held.drop();
            return errorReply(request, clientFailure(DiskSpace::writeRefusedText()));
        }
        const bool valueless = call && !failed && !reply.contains(QStringLiteral("rv")) &&
                               reply.value(QStringLiteral("out")).toMap().isEmpty();
        QString error;
        if (!db.answerDurable(!valueless, &error))
            return errorReply(request, clientFailure(error));
        // The period failed while this failed request waited for the disk
        // above (another connection's sync), or a write was refused by the
        // connection itself (query_only) once it failed: answered as above.
        if (failed && db.hasFailed() && !namesPeriod()) {
            held.drop();
            return errorReply(request, clientFailure(db.failedText()));
        }
        return reply;
    }

    // Whether a failure says its posting is in the books (committed, not
    // known to be on disk).
    static bool tellsPosted(const QCborMap &reply)
    {
        switch (ServerMessage(reply.value(QStringLiteral("srv")).toInteger())) {
        case ServerMessage::PostedNotOnDisk:
        case ServerMessage::PostedNotOnDiskNoSpace:
        case ServerMessage::PostedNotOnDiskReadOnly:
        case ServerMessage::PostedConnectionLost:
        case ServerMessage::PostedBooksNotKept:
            return true;
        default:
            return false;
        }
    }

    static QCborMap errorReply(const QCborMap &request, const wire::Failure &failure)
    {
        return wire::errorMap(QStringLiteral("server"), failure,
                              wire::checkedInteger(request.value(QStringLiteral("id")), 0).value_or(-1));
    }

    std::function<bool()> m_serverStopping; // SessionInfo's probes
    std::function<bool()> m_peerClosed;
    TKorvalis m_session;
    QString m_lastCall; // the operation of the call served last
    // How long the look at the period's files before a batch's first request
    // serves the batch's others.
    static constexpr std::chrono::milliseconds kLookHolds{50};
    // When the files were looked at in the batch being served; none
    // between batches.
    std::optional<std::chrono::steady_clock::time_point> m_filesLookedAt;
    quint64 m_spaceRefusals = 0; // DiskSpace::refusalsOnThisThread() when the request began
};

} // namespace

const Dispatcher &serverDispatcher()
{
    static const Dispatcher dispatcher = buildDispatcher();
    return dispatcher;
}

std::unique_ptr<SessionHandler> makeServerSession(const SessionInfo &info)
{
    return std::make_unique<ServerSession>(info);
}

} // namespace korvalis
