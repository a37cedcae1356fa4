#include "server/session/sessionhandler.h"

#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"
#include "server/db/refusal.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/providers/providerservice.h"
#include "server/session/menurights.h"
#include "server/session/tkorvalis.h"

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
    // few calls the login window needs are served.
    d.setGate([](TKorvalis &s, const OperationInfo &op) { return op.allowedBeforeLogin || s.loggedIn(); });
    return d;
}

class ServerSession : public SessionHandler
{
public:
    QCborMap handle(const QCborMap &request) override
    {
        const QString t = request.value(QStringLiteral("t")).toString();
        // The write queue's place kept after a temporary-row call serves the
        // next call of the same operation alone.
        const QString op =
            t == QLatin1String("call") ? request.value(QStringLiteral("op")).toString() : QString();
        if (op.isEmpty() || op.compare(m_lastCall, Qt::CaseInsensitive) != 0)
            m_session.releaseWritePlace();
        m_lastCall = op;
        if (t == QLatin1String("call")) {
            // The menu rights of the operation, before anything else of it runs.
            try {
                checkCallMenuRight(m_session, op);
            } catch (const std::exception &e) {
                return wire::errorMap(
                    QStringLiteral("server"), failureText(e),
                    wire::checkedInteger(request.value(QStringLiteral("id")), 0).value_or(-1));
            }
            return serverDispatcher().call(m_session, request);
        }
        if (isProviderRequest(t))
            return handleProviderRequest(m_session, request);
        return wire::errorMap(QStringLiteral("proto"), QStringLiteral("Unsupported request: %1").arg(t),
                              wire::checkedInteger(request.value(QStringLiteral("id")), 0).value_or(-1));
    }

    // Data packets are written straight into their frames as rows come.
    bool handleStreamed(const QCborMap &request, ReplyWriter &out) override
    {
        if (request.value(QStringLiteral("t")).toString() != QLatin1String("fetch"))
            return false;
        m_session.releaseWritePlace();
        m_lastCall.clear();
        fetchReply(m_session, request, out);
        return true;
    }

    void idle() override { m_session.releaseWritePlace(); }

private:
    TKorvalis m_session;
    QString m_lastCall; // the operation of the call served last
};

} // namespace

const Dispatcher &serverDispatcher()
{
    static const Dispatcher dispatcher = buildDispatcher();
    return dispatcher;
}

std::unique_ptr<SessionHandler> makeServerSession(const SessionInfo &)
{
    return std::make_unique<ServerSession>();
}

} // namespace korvalis
