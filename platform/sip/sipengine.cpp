/*
 * Runs a SIP user agent on a thread of its own. It takes one incoming G.711 call at a time, plays
 * prompts into the call and records what the caller sends. The public methods run on other threads
 * and reach the agent only by posting closures through post(); the stack's message queue then runs
 * them on the agent's thread. The only state shared directly is the recording, which recMutex
 * guards, plus the atomics for media time and media port. start() blocks until setUp() reports
 * success or an error text, and stop() posts quit(), shuts off new posts and joins the thread.
 * Calls arrive through onConnect, media moves through onRtp and the paced onTransmit timer, and
 * everything reaches the program through the Events callbacks.
 */
#include "platform/sip/sipengine.h"

#include "platform/core/line/linewave.h"
#include "platform/core/wavefile.h"

#include <QFile>
#include <QRegularExpression>
#include <re.h>
#define DEBUG_MODULE "sipline"
#define DEBUG_LEVEL 0
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <re_dbg.h>
#include <thread>

namespace korvalis {

namespace {

constexpr int kFrameSamples = 160; // 20 ms at 8000 Hz
constexpr int kFrameMs = 20;
// These are the static RTP payload types of PCMU and PCMA. onTransmit uses kPcma to choose the
// encoder and takes every other value as PCMU.
constexpr int kPcmu = 0;
constexpr int kPcma = 8;
// Both strings are added as they are to replies and answers. Each one ends with CRLF, so further
// headers or the blank line can follow it.
const char kAllow[] = "Allow: INVITE, ACK, BYE, CANCEL, INFO, OPTIONS\r\n";
const char kAccept[] = "Accept: application/sdp, application/dtmf-relay, application/dtmf\r\n";

// A monotonic clock, so media ages and junk-report intervals do not jump when the wall clock is
// changed.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString errorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString plText(const struct pl &p)
{
    // A pl is a pointer and a length with no terminator, so the length bounds the copy.
    return QString::fromUtf8(p.p, qsizetype(p.l));
}

enum Command
{
    Run = 1, // data: a heap std::function<void()>
};

} // namespace

// For dtmf-relay, the value is the text after "Signal=" on the first line that has it, in any
// letter case. Otherwise the value is the whole trimmed body. Example: "Signal= 5\r\nDuration=160"
// gives "5", and a body with no Signal line gives empty text.
QString sipInfoValue(const QString &body, bool dtmfRelay)
{
    if (!dtmfRelay)
        return body.trimmed();
    static const QRegularExpression signal(QStringLiteral("^\\s*Signal\\s*=[ \\t]*([^\\r\\n]*)"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = signal.match(body);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Gives the key's character, or 0 when the value is no key. "10" and "11" are the event codes of *
// and #. A single character is turned to upper case and must be one of 0-9, *, #, A-D. Example:
// "b" gives 'B', and "12" gives 0.
char sipInfoKey(const QString &value)
{
    if (value == QLatin1String("10"))
        return '*';
    if (value == QLatin1String("11"))
        return '#';
    if (value.size() != 1)
        return 0;
    const char c = value.at(0).toUpper().toLatin1();
    // The test of c drops a character that toLatin1 turns into 0, because strchr would find the
    // string's terminator for it.
    return std::strchr("0123456789*#ABCD", c) && c ? c : 0;
}

struct SipEngine::Impl
{
    // The state of the one call. Impl::call owns it, and only the agent's thread touches it. ts
    // and txFrames count the RTP frames sent, and txStart is the time their pacing starts from.
    struct Call
    {
        quint64 id = 0;
        struct sipsess *sess = nullptr;
        struct sdp_session *sdp = nullptr;
        struct sdp_media *media = nullptr;
        struct rtp_sock *rtp = nullptr;
        struct telev *tel = nullptr;
        struct sa raddr;
        struct tmr tx;
        int pt = kPcmu;
        // Stays -1 when the caller offered no telephone-event format, and onRtp then reads no
        // packet as a key.
        int televPt = -1;
        // The event code of the key held now, or -1 when none is held. It lets a key count once
        // across its repeated packets.
        int activeEvent = -1;
        bool strangeInfoLogged = false; // a SIP INFO that carried no key
        bool answered = false;
        bool established = false;
        quint64 txStart = 0;
        quint64 txFrames = 0;
        quint32 ts = 0;
    };

    SipAccount account;
    Events events;
    std::thread thread;
    std::mutex postMutex;
    bool accepting = false; // commands are queued (guarded by postMutex)
    // running() reads it from other threads. It is true from a successful setUp until re_main
    // returns.
    std::atomic<bool> alive{false};

    // Objects of the agent's thread.
    struct mqueue *mq = nullptr;
    struct dnsc *dnsc = nullptr;
    struct sip *sip = nullptr;
    struct sipsess_sock *sock = nullptr;
    struct sipreg *reg = nullptr;
    // The SIP transport's local address. Each call's RTP socket is opened on it too.
    struct sa laddr;
    struct tmr quitTmr;
    std::unique_ptr<Call> call;
    // The last call id given out. Ids start at 1, and start() does not reset this counter, so this
    // engine never gives out the same id twice.
    quint64 lastCall = 0;
    QByteArray contactUser;
    struct sip_lsnr *lsnr = nullptr;

    // Datagrams on the SIP port that are no SIP message: counted and reported
    // at most once every junkIntervalMs, never one line each. The filter sits
    // on the transport's socket, which the stack hands out only with a
    // message received: the line sends itself one (probeId) at start.
    struct udp_helper *junkFilter = nullptr;
    QByteArray probeId;
    struct tmr junkTmr;
    quint64 junkPending = 0;
    // Stays -1 until the first report, so the first junk datagram is reported at once.
    qint64 junkReportedMs = -1;
    QString junkFrom;
    // Atomic because setJunkReportInterval writes it from another thread.
    std::atomic<int> junkIntervalMs{60000};

    // The prompt being played. onTransmit takes kFrameSamples of it per frame from promptPos, and
    // promptSerial names it in playDone.
    std::vector<std::int16_t> prompt;
    size_t promptPos = 0;
    quint64 promptSerial = 0;
    bool promptPlaying = false;

    // Shared with the threads that start and stop recordings.
    mutable std::mutex recMutex;
    WaveRecording rec;
    bool recFailed = false; // the file refused samples; reported once

    // -1 when there is no media to time. It is set when a call is answered and on each RTP packet,
    // and endCall clears it.
    std::atomic<qint64> lastMediaMs{-1};
    std::atomic<quint16> mediaPort{0};

    void post(std::function<void()> f)
    {
        // Holding postMutex makes the check and the push one step with respect to run(), which
        // clears accepting and frees mq under the same mutex. So a job is never pushed into a
        // freed queue; one posted before start succeeded, or after shutdown began, is simply
        // dropped.
        const std::lock_guard lock(postMutex);
        if (!accepting || !mq)
            return;
        auto *job = new std::function<void()>(std::move(f));
        // If the push fails, the queue never took the job, so it is freed here.
        if (mqueue_push(mq, Run, job) != 0)
            delete job;
    }

    static void onQueue(int id, void *data, void *)
    {
        // Runs a posted job and frees it; id is the Command it was pushed with.
        if (id != Run)
            return;
        auto *job = static_cast<std::function<void()> *>(data);
        (*job)();
        delete job;
    }

    void run(std::promise<QString> *started);
    QString setUp();
    void quit();
    void endCall();
    void finishRecording();
    void writeRecording(const std::int16_t *samples, size_t count);

    // SIP and RTP handlers (the agent's thread).
    static void onConnect(const struct sip_msg *msg, void *arg);
    static int onOffer(struct mbuf **descp, const struct sip_msg *msg, void *arg);
    static int onAnswer(const struct sip_msg *msg, void *arg);
    static void onEstablished(const struct sip_msg *msg, void *arg);
    static void onInfo(struct sip *sip, const struct sip_msg *msg, void *arg);
    static void onClose(int err, const struct sip_msg *msg, void *arg);
    static void onRtp(const struct sa *src, const struct rtp_header *hdr, struct mbuf *mb, void *arg);
    static void onTransmit(void *arg);
    static int onAuth(char **user, char **password, const char *realm, void *arg);
    static void onRegister(int err, const struct sip_msg *msg, void *arg);
    static void onSipExit(void *arg);
    static void onQuitTimer(void *arg);
    static bool onRequest(const struct sip_msg *msg, void *arg);
    static bool onDatagram(struct sa *src, struct mbuf *mb, void *arg);
    static void onJunkTimer(void *arg);
    void sendProbe();
    void junk(const struct sa *src);
    void reportJunk();

    bool chooseCodec(Call &c) const;
    void digit(Call &c, int code);
};

SipEngine::SipEngine() : d(std::make_unique<Impl>()) {}

SipEngine::~SipEngine()
{
    stop();
}

bool SipEngine::running() const
{
    return d->alive.load();
}

bool SipEngine::start(const SipAccount &account, Events events, QString *error)
{
    stop();
    d->account = account;
    d->events = std::move(events);
    // The thread gets a pointer to this frame's promise. result.get() keeps the promise alive
    // until run() has set it, and run() sets it exactly once on each of its paths.
    std::promise<QString> started;
    std::future<QString> result = started.get_future();
    d->thread = std::thread([this, &started] { d->run(&started); });
    const QString failure = result.get();
    if (!failure.isEmpty()) {
        // On failure run() has already freed what it made and returned, so this join does not
        // wait.
        d->thread.join();
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

void SipEngine::stop()
{
    if (!d->thread.joinable())
        return;
    // quit is posted while commands are still taken, and only then are new posts shut off. The
    // join waits for re_main to end and for run() to free the stack. The recording is finished
    // afterwards, so the file is closed even when no call ended it.
    d->post([this] { d->quit(); });
    {
        const std::lock_guard lock(d->postMutex);
        d->accepting = false;
    }
    d->thread.join();
    d->finishRecording();
}

void SipEngine::answer(quint64 call)
{
    d->post([this, call] {
        Impl::Call *c = d->call.get();
        // The id is checked when the job runs, so a call that has ended, was replaced or was
        // answered already is left alone.
        if (!c || c->id != call || c->answered)
            return;
        struct mbuf *desc = nullptr;
        int err = sdp_encode(&desc, c->sdp, false);
        if (!err)
            err = sipsess_answer(c->sess, 200, "OK", desc, kAllow);
        mem_deref(desc);
        // A call that cannot be answered is ended and reported closed, with the reason given.
        if (err) {
            const quint64 id = c->id;
            d->endCall();
            d->events.closed(id, QStringLiteral("the call cannot be answered: %1").arg(errorText(err)));
            return;
        }
        c->answered = true;
        // Pacing starts here: the first frame goes at once, and frame n is due at txStart + n*20
        // ms.
        c->txStart = tmr_jiffies();
        c->txFrames = 0;
        d->lastMediaMs = steadyMs();
        tmr_start(&c->tx, 0, Impl::onTransmit, d.get());
    });
}

void SipEngine::hangUp(quint64 call)
{
    d->post([this, call] {
        if (d->call && d->call->id == call)
            d->endCall();
    });
}

void SipEngine::play(quint64 serial, std::vector<std::int16_t> samples)
{
    d->post([this, serial, s = std::move(samples)]() mutable {
        // A new prompt replaces the one in progress, and no playDone is sent for the old serial.
        d->prompt = std::move(s);
        d->promptPos = 0;
        d->promptSerial = serial;
        d->promptPlaying = true;
        if (!d->call || !d->call->answered) {
            // Nothing to play into: the list ends at once.
            d->promptPlaying = false;
            d->prompt.clear();
            d->events.playDone(serial);
        }
    });
}

void SipEngine::stopPlaying()
{
    // No playDone follows a stop.
    d->post([this] {
        d->promptPlaying = false;
        d->prompt.clear();
    });
}

bool SipEngine::startRecording(const QString &file, bool ulaw, QString *error)
{
    // Taken under recMutex because onRtp writes from the agent's thread. recFailed is cleared so
    // that a failure of the new file is reported again.
    const std::lock_guard lock(d->recMutex);
    d->recFailed = false;
    return d->rec.open(file, ulaw, error);
}

void SipEngine::stopRecording()
{
    d->finishRecording();
}

bool SipEngine::recording() const
{
    const std::lock_guard lock(d->recMutex);
    return d->rec.isOpen();
}

qint64 SipEngine::msSinceMedia() const
{
    const qint64 last = d->lastMediaMs.load();
    // Gives -1 when no media time is set; otherwise the milliseconds since the answer or since the
    // last RTP packet.
    return last < 0 ? -1 : steadyMs() - last;
}

quint16 SipEngine::mediaPort() const
{
    return d->mediaPort.load();
}

void SipEngine::setJunkReportInterval(int ms)
{
    d->junkIntervalMs = ms;
}

// ---- the agent's thread ------------------------------------------------------------

void SipEngine::Impl::run(std::promise<QString> *started)
{
    // The body of the agent's thread. It starts the stack, reports the outcome through started,
    // serves events in re_main until re_cancel, then frees the stack's objects in reverse order.
    int err = libre_init();
    if (err) {
        started->set_value(QStringLiteral("the SIP stack does not start: %1").arg(errorText(err)));
        return;
    }
    // The stack's own diagnostics stay quiet; faults reach the program as events.
    dbg_init(DBG_EMERG, DBG_NONE);
    // Both timers are set up before any path can cancel them or test them.
    tmr_init(&quitTmr);
    tmr_init(&junkTmr);
    const QString failure = setUp();
    if (!failure.isEmpty()) {
        mem_deref(lsnr);
        lsnr = nullptr;
        mem_deref(sock);
        mem_deref(sip);
        mem_deref(dnsc);
        mem_deref(mq);
        sock = nullptr;
        sip = nullptr;
        dnsc = nullptr;
        mq = nullptr;
        libre_close();
        started->set_value(failure);
        return;
    }
    {
        const std::lock_guard lock(postMutex);
        accepting = true;
    }
    // alive is set only after accepting, so running() is never true while posts would still be
    // dropped.
    alive = true;
    started->set_value(QString());

    re_main(nullptr);

    alive = false;
    {
        const std::lock_guard lock(postMutex);
        accepting = false;
    }
    // Ends a call still open, also when re_main ended without quit(), as through onSipExit.
    endCall();
    tmr_cancel(&quitTmr);
    tmr_cancel(&junkTmr);
    // Junk counted since the last report is reported before the line closes.
    if (junkPending > 0)
        reportJunk();
    reg = static_cast<struct sipreg *>(mem_deref(reg));
    junkFilter = static_cast<struct udp_helper *>(mem_deref(junkFilter));
    lsnr = static_cast<struct sip_lsnr *>(mem_deref(lsnr));
    sock = static_cast<struct sipsess_sock *>(mem_deref(sock));
    if (sip)
        sip_close(sip, true);
    sip = static_cast<struct sip *>(mem_deref(sip));
    dnsc = static_cast<struct dnsc *>(mem_deref(dnsc));
    {
        // Commands queued after the end are dropped with the queue.
        const std::lock_guard lock(postMutex);
        mq = static_cast<struct mqueue *>(mem_deref(mq));
    }
    libre_close();
}

// Creates, in this order, the command queue, the DNS client, the SIP stack on UDP, the two
// listeners and, when a server is set, the registration. It returns the error text of the first
// step that fails, or empty text on success.
QString SipEngine::Impl::setUp()
{
    int err = mqueue_alloc(&mq, onQueue, this);
    if (err)
        return QStringLiteral("the SIP line cannot start: %1").arg(errorText(err));

    struct sa nameServers[4];
    uint32_t count = 4;
    char domain[64] = "";
    // A DNS client is made only when the system's name servers are found (at most four are used).
    // Without one, sip_alloc gets none.
    if (dns_srv_get(domain, sizeof domain, nameServers, &count) == 0 && count > 0)
        dnsc_alloc(&dnsc, nullptr, nameServers, count);

    const QByteArray address = account.localAddress.toUtf8();
    if (address.isEmpty()) {
        err = net_default_source_addr_get(AF_INET, &laddr);
        if (err)
            return QStringLiteral("the SIP line finds no local network address (set LocalAddress): %1")
                .arg(errorText(err));
    } else if (sa_set_str(&laddr, address.constData(), 0) != 0) {
        return QStringLiteral("the SIP line's LocalAddress \"%1\" is not an IP address")
            .arg(account.localAddress);
    }
    sa_set_port(&laddr, account.localPort);

    err = sip_alloc(&sip, dnsc, 32, 32, 32, "Teldrum", onSipExit, this);
    if (err)
        return QStringLiteral("the SIP stack does not start: %1").arg(errorText(err));
    err = sip_transp_add(sip, SIP_TRANSP_UDP, &laddr);
    if (err)
        return QStringLiteral("the SIP line cannot listen on %1 port %2 (UDP): %3")
            .arg(account.localAddress.isEmpty() ? QStringLiteral("the default address")
                                                : account.localAddress)
            .arg(account.localPort)
            .arg(errorText(err));
    // OPTIONS (and the probe) first; calls go to the session layer.
    err = sip_listen(&lsnr, sip, true, onRequest, this);
    if (!err)
        err = sipsess_listen(&sock, sip, 32, onConnect, this);
    if (err)
        return QStringLiteral("the SIP line cannot take calls: %1").arg(errorText(err));
    // Sent only after sip_listen is in place, so that the probe's OPTIONS reaches onRequest.
    sendProbe();

    contactUser = account.user.isEmpty() ? QByteArrayLiteral("teldrum") : account.user.toUtf8();
    if (!account.server.isEmpty()) {
        const QByteArray server = account.server.toUtf8();
        const QByteArray registrar = "sip:" + server;
        const QByteArray aor = "sip:" + contactUser + '@' + server;
        err = sipreg_register(&reg, sip, registrar.constData(), aor.constData(), nullptr, aor.constData(),
                              600, contactUser.constData(), nullptr, 0, 0, onAuth, this, false, onRegister,
                              this, nullptr, nullptr);
        if (err)
            return QStringLiteral("the SIP line cannot register at %1: %2")
                .arg(account.server, errorText(err));
    }
    return QString();
}

void SipEngine::Impl::quit()
{
    // With a registration, freeing it starts the unregistering, and the stack is closed without
    // force. re_main then ends through onSipExit once the transactions are done, or through
    // onQuitTimer after 1500 ms, whichever comes first. Without a registration, the agent ends at
    // once.
    endCall();
    if (reg) {
        // Unregistering takes a transaction: the agent ends when it is done,
        // or after a short wait.
        reg = static_cast<struct sipreg *>(mem_deref(reg));
        sip_close(sip, false);
        tmr_start(&quitTmr, 1500, onQuitTimer, this);
        return;
    }
    re_cancel();
}

void SipEngine::Impl::onSipExit(void *)
{
    re_cancel();
}

void SipEngine::Impl::onQuitTimer(void *)
{
    re_cancel();
}

void SipEngine::Impl::sendProbe()
{
    // Sends an OPTIONS to the line's own UDP transport. When onRequest sees its Call-ID, the
    // message carries the transport's socket, which is where the junk filter must go.
    struct sa to;
    if (sip_transp_laddr(sip, &to, SIP_TRANSP_UDP, &laddr) != 0)
        return;
    // A transport bound to the any-address is reached through loopback on the same port.
    if (sa_is_any(&to)) {
        const quint16 port = sa_port(&to);
        sa_set_str(&to, "127.0.0.1", port);
    }
    // A random id, written in hex, marks the probe in both the Call-ID and the branch.
    probeId = "teldrum-probe-" + QByteArray::number(quint64(rand_u64()), 16);
    const QByteArray text = "OPTIONS sip:probe@127.0.0.1 SIP/2.0\r\n"
                            "Via: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bK" +
                            probeId +
                            "\r\n"
                            "From: <sip:probe@127.0.0.1>;tag=probe\r\n"
                            "To: <sip:probe@127.0.0.1>\r\n"
                            "Call-ID: " +
                            probeId +
                            "\r\n"
                            "CSeq: 1 OPTIONS\r\n"
                            "Max-Forwards: 1\r\n"
                            "Content-Length: 0\r\n\r\n";
    struct mbuf *mb = mbuf_alloc(size_t(text.size()));
    if (!mb)
        return;
    mbuf_write_mem(mb, reinterpret_cast<const std::uint8_t *>(text.constData()), size_t(text.size()));
    // Rewound so that udp_send_anon sends from the start of the buffer.
    mb->pos = 0;
    udp_send_anon(&to, mb);
    mem_deref(mb);
}

bool SipEngine::Impl::onRequest(const struct sip_msg *msg, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    // Runs before the session layer. Returning false passes any other method on to sipsess. Every
    // OPTIONS except the probe is answered 200 with the Allow and Accept headers.
    if (pl_strcmp(&msg->met, "OPTIONS") != 0)
        return false;
    if (!d->probeId.isEmpty() && pl_strcmp(&msg->callid, d->probeId.constData()) == 0) {
        // The line's own message: it shows the transport's socket, where the
        // filter of datagrams that are no SIP goes. No answer.
        if (!d->junkFilter && msg->tp == SIP_TRANSP_UDP && msg->sock)
            udp_register_helper(&d->junkFilter, static_cast<struct udp_sock *>(msg->sock), 0, nullptr,
                                onDatagram, d);
        return true;
    }
    sip_replyf(d->sip, msg, 200, "OK", "%s%sContent-Length: 0\r\n\r\n", kAllow, kAccept);
    return true;
}

bool SipEngine::Impl::onDatagram(struct sa *src, struct mbuf *mb, void *arg)
{
    // Keep-alives (line ends only) are the stack's.
    const std::uint8_t *p = mbuf_buf(mb);
    const size_t n = mbuf_get_left(mb);
    bool keepAlive = true;
    for (size_t i = 0; i < n && keepAlive; ++i)
        keepAlive = p[i] == '\r' || p[i] == '\n';
    if (keepAlive)
        return false;
    const size_t pos = mb->pos;
    struct sip_msg *decoded = nullptr;
    const int err = sip_msg_decode(&decoded, mb);
    mem_deref(decoded);
    // The read position is restored, so the stack reads a datagram that decoded as SIP from where
    // it would have.
    mb->pos = pos;
    if (!err)
        return false;
    static_cast<Impl *>(arg)->junk(src);
    return true; // dropped here, before the stack prints a line for it
}

void SipEngine::Impl::junk(const struct sa *src)
{
    // Counts the datagram and keeps its source. It reports at once when no report was made within
    // the interval; otherwise it sets a timer for the end of the interval. Example: with an
    // interval of 60000 and the last report at t=10000, junk at t=25000 sets the timer for 45000
    // ms.
    ++junkPending;
    char from[64] = "";
    re_snprintf(from, sizeof from, "%J", src);
    junkFrom = QString::fromLatin1(from);
    const qint64 now = steadyMs();
    const qint64 interval = junkIntervalMs.load();
    if (junkReportedMs < 0 || now - junkReportedMs >= interval)
        reportJunk();
    else if (!tmr_isrunning(&junkTmr))
        tmr_start(&junkTmr, quint64(junkReportedMs + interval - now), onJunkTimer, this);
}

void SipEngine::Impl::onJunkTimer(void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    if (d->junkPending > 0)
        d->reportJunk();
}

void SipEngine::Impl::reportJunk()
{
    const quint64 count = junkPending;
    // The count is reset and the interval starts again, so a burst gives at most one line per
    // interval.
    junkPending = 0;
    junkReportedMs = steadyMs();
    events.problem(QStringLiteral("%1 datagram(s) on SIP port %2 that are no SIP message were ignored (the "
                                  "last from %3)")
                       .arg(count)
                       .arg(account.localPort)
                       .arg(junkFrom));
}

void SipEngine::Impl::endCall()
{
    // Clears the prompt and media state even when there is no call. The call is moved out first,
    // so call is null while its parts are freed.
    promptPlaying = false;
    prompt.clear();
    lastMediaMs = -1;
    mediaPort = 0;
    if (!call)
        return;
    std::unique_ptr<Call> c = std::move(call);
    // The pacing timer stops before the RTP socket it sends on is freed.
    tmr_cancel(&c->tx);
    // Freeing the session sends BYE for an answered call and a refusal for
    // one still ringing; nothing for one the far end has ended.
    mem_deref(c->sess);
    mem_deref(c->rtp);
    mem_deref(c->tel);
    mem_deref(c->sdp);
}

void SipEngine::Impl::finishRecording()
{
    const std::lock_guard lock(recMutex);
    rec.finish();
}

void SipEngine::Impl::writeRecording(const std::int16_t *samples, size_t count)
{
    QString error;
    {
        const std::lock_guard lock(recMutex);
        // Returns when no file is open, when the write succeeds, or when this file's failure was
        // already reported. The event is sent outside recMutex.
        if (!rec.isOpen() || rec.write(samples, count, &error) || recFailed)
            return;
        recFailed = true;
    }
    events.problem(QStringLiteral("the message cannot be recorded further: %1").arg(error));
}

bool SipEngine::Impl::chooseCodec(Call &c) const
{
    // The caller's first audio format that this line speaks.
    const struct list *formats = sdp_media_format_lst(c.media, false);
    for (struct le *le = list_head(formats); le; le = le->next) {
        const auto *fmt = static_cast<const struct sdp_format *>(le->data);
        if (!fmt->sup || fmt->srate != 8000)
            continue;
        if (str_casecmp(fmt->name, "PCMU") == 0 || str_casecmp(fmt->name, "PCMA") == 0) {
            c.pt = fmt->pt;
            return true;
        }
    }
    return false;
}

void SipEngine::Impl::onConnect(const struct sip_msg *msg, void *arg)
{
    // Each new INVITE is refused as busy while a call exists. Otherwise this builds the local SDP
    // (PCMU, PCMA, telephone-event), opens an RTP socket, checks the offer and accepts with 180
    // Ringing; answer() answers the call later. Each failure before acceptance sends a reply and
    // frees the parts made so far.
    auto *d = static_cast<Impl *>(arg);
    if (d->call) {
        sip_treply(nullptr, d->sip, msg, 486, "Busy Here");
        return;
    }
    auto c = std::make_unique<Call>();
    tmr_init(&c->tx);
    struct sa rtpAddress = d->laddr;
    // Port 0 for now. rtp_listen picks the real port between 10000 and 60000, and it is then set
    // on the media.
    sa_set_port(&rtpAddress, 0);
    int err = sdp_session_alloc(&c->sdp, &rtpAddress);
    if (!err)
        err = sdp_media_add(&c->media, c->sdp, "audio", 0, "RTP/AVP");
    if (!err)
        err = sdp_format_add(nullptr, c->media, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr, false,
                             nullptr);
    if (!err)
        err = sdp_format_add(nullptr, c->media, false, "8", "PCMA", 8000, 1, nullptr, nullptr, nullptr, false,
                             nullptr);
    if (!err)
        err = sdp_format_add(nullptr, c->media, false, "101", telev_rtpfmt, 8000, 1, nullptr, nullptr,
                             nullptr, false, "0-15");
    if (!err)
        err = rtp_listen(&c->rtp, IPPROTO_UDP, &rtpAddress, 10000, 60000, false, onRtp, nullptr, d);
    if (!err)
        err = telev_alloc(&c->tel, TELEV_PTIME);
    if (err) {
        sip_treply(nullptr, d->sip, msg, 500, "Server Internal Error");
        mem_deref(c->rtp);
        mem_deref(c->tel);
        mem_deref(c->sdp);
        return;
    }
    sdp_media_set_lport(c->media, sa_port(rtp_local(c->rtp)));

    // An INVITE with no body is refused too, because there is no offer to choose a codec from.
    const bool offered = mbuf_get_left(msg->mb) > 0 && sdp_decode(c->sdp, msg->mb, true) == 0;
    if (!offered || !d->chooseCodec(*c)) {
        // Only calls that offer G.711 are taken.
        sip_treply(nullptr, d->sip, msg, 488, "Not Acceptable Here");
        mem_deref(c->rtp);
        mem_deref(c->tel);
        mem_deref(c->sdp);
        return;
    }
    c->raddr = *sdp_media_raddr(c->media);
    // The payload type the caller uses for key events. Without it, keys can still come as SIP
    // INFO.
    if (const struct sdp_format *tf = sdp_media_rformat(c->media, telev_rtpfmt))
        c->televPt = tf->pt;

    err = sipsess_accept(&c->sess, d->sock, msg, 180, "Ringing", d->contactUser.constData(),
                         "application/sdp", nullptr, nullptr, nullptr, false, onOffer, onAnswer,
                         onEstablished, onInfo, nullptr, onClose, d, kAllow);
    if (err) {
        sip_treply(nullptr, d->sip, msg, 500, "Server Internal Error");
        mem_deref(c->rtp);
        mem_deref(c->tel);
        mem_deref(c->sdp);
        return;
    }
    // The id is given out only once the session exists, so a refused INVITE uses none.
    c->id = ++d->lastCall;
    d->mediaPort = sa_port(rtp_local(c->rtp));
    const quint64 id = c->id;
    d->call = std::move(c);
    d->events.incoming(id, plText(msg->from.uri.user));
}

int SipEngine::Impl::onOffer(struct mbuf **descp, const struct sip_msg *msg, void *arg)
{
    // A new offer inside the call (a re-INVITE): answered from the same media.
    auto *d = static_cast<Impl *>(arg);
    if (!d->call)
        return EINVAL;
    int err = sdp_decode(d->call->sdp, msg->mb, true);
    if (err)
        return err;
    // The new offer may change the codec. If none fits, the previous pt stays.
    d->chooseCodec(*d->call);
    d->call->raddr = *sdp_media_raddr(d->call->media);
    return sdp_encode(descp, d->call->sdp, false);
}

int SipEngine::Impl::onAnswer(const struct sip_msg *msg, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    if (!d->call)
        return EINVAL;
    return sdp_decode(d->call->sdp, msg->mb, false);
}

void SipEngine::Impl::onEstablished(const struct sip_msg *, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    // Reported once per call, even when the stack signals it again.
    if (!d->call || d->call->established)
        return;
    d->call->established = true;
    d->events.established(d->call->id);
}

void SipEngine::Impl::onInfo(struct sip *sip, const struct sip_msg *msg, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    // Every INFO gets a reply: 200 for the two DTMF types and 415 for any other type. A key counts
    // only in an established call, and a value that is no key is reported once per call.
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(mbuf_buf(msg->mb)),
                                           qsizetype(mbuf_get_left(msg->mb)));
    QString value;
    if (msg_ctype_cmp(&msg->ctyp, "application", "dtmf-relay")) {
        value = sipInfoValue(body, true);
    } else if (msg_ctype_cmp(&msg->ctyp, "application", "dtmf")) {
        value = sipInfoValue(body, false);
    } else {
        sip_reply(sip, msg, 415, "Unsupported Media Type");
        return;
    }
    sip_reply(sip, msg, 200, "OK");
    Call *c = d->call.get();
    if (!c || !c->established)
        return;
    if (const char key = sipInfoKey(value)) {
        d->events.digit(c->id, key);
    } else if (!c->strangeInfoLogged) {
        c->strangeInfoLogged = true;
        d->events.problem(QStringLiteral("a SIP INFO of the call carried \"%1\", which is no key: ignored")
                              .arg(value.left(40)));
    }
}

void SipEngine::Impl::onClose(int err, const struct sip_msg *msg, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    if (!d->call)
        return;
    QString reason;
    // ECONNRESET gives no reason text. Otherwise a final response of 300 or more gives its code
    // and phrase, for example "486 Busy Here".
    if (err && err != ECONNRESET)
        reason = errorText(err);
    else if (msg && !msg->req && msg->scode >= 300)
        reason = QStringLiteral("%1 %2").arg(msg->scode).arg(plText(msg->reason));
    const quint64 id = d->call->id;
    d->endCall();
    d->events.closed(id, reason);
}

void SipEngine::Impl::digit(Call &c, int code)
{
    // Codes that give no key (0 or below) are dropped.
    const int key = telev_code2digit(code);
    if (key > 0)
        events.digit(c.id, char(key));
}

void SipEngine::Impl::onRtp(const struct sa *, const struct rtp_header *hdr, struct mbuf *mb, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    Call *c = d->call.get();
    // Media of an unanswered call is ignored. Event packets become keys, and G.711 packets are
    // decoded one byte per sample into the recording; any other payload type is dropped.
    if (!c || !c->answered)
        return;
    d->lastMediaMs = steadyMs();
    if (c->televPt >= 0 && hdr->pt == c->televPt) {
        int event = -1;
        bool end = false;
        if (telev_recv(c->tel, mb, &event, &end) != 0)
            return;
        // A key counts once, when it starts; an end whose start was lost
        // still counts.
        if (!end) {
            // Example: the packets start 5, start 5, end 5 give one '5', and a lone end 5 whose
            // start was lost gives '5' too.
            if (c->activeEvent != event)
                d->digit(*c, event);
            c->activeEvent = event;
        } else {
            if (c->activeEvent != event)
                d->digit(*c, event);
            c->activeEvent = -1;
        }
        return;
    }
    if (hdr->pt != kPcmu && hdr->pt != kPcma)
        return;
    const size_t n = mbuf_get_left(mb);
    const std::uint8_t *p = mbuf_buf(mb);
    std::vector<std::int16_t> samples(n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = hdr->pt == kPcmu ? uLawToLinear(p[i]) : aLawToLinear(p[i]);
    d->writeRecording(samples.data(), n);
}

void SipEngine::Impl::onTransmit(void *arg)
{
    // Sends one 20 ms frame, prompt or silence, on each tick while the call lives. It sets the
    // next tick against an absolute due time so delays do not add up: after n frames the next is
    // due at txStart + n*20 ms, and a late tick sets the next one for at once.
    auto *d = static_cast<Impl *>(arg);
    Call *c = d->call.get();
    if (!c)
        return;
    // Zeroed, so the tail of a short last prompt frame, and every frame with no prompt, is
    // silence.
    std::int16_t frame[kFrameSamples] = {};
    bool ended = false;
    if (d->promptPlaying) {
        const size_t left = d->prompt.size() - d->promptPos;
        const size_t n = std::min<size_t>(left, kFrameSamples);
        std::copy_n(d->prompt.begin() + std::ptrdiff_t(d->promptPos), n, frame);
        d->promptPos += n;
        ended = d->promptPos >= d->prompt.size();
    }
    struct mbuf *mb = mbuf_alloc(RTP_HEADER_SIZE + kFrameSamples);
    if (mb) {
        mb->pos = mb->end = RTP_HEADER_SIZE;
        std::uint8_t payload[kFrameSamples];
        for (int i = 0; i < kFrameSamples; ++i)
            payload[i] = c->pt == kPcma ? linearToALaw(frame[i]) : linearToULaw(frame[i]);
        mbuf_write_mem(mb, payload, kFrameSamples);
        mb->pos = RTP_HEADER_SIZE;
        // The marker bit is set on the first packet only. The timestamp and frame count advance
        // even when the buffer cannot be made, so the timeline keeps its pace.
        rtp_send(c->rtp, &c->raddr, false, c->txFrames == 0, std::uint8_t(c->pt), c->ts, mb);
        mem_deref(mb);
    }
    c->ts += kFrameSamples;
    ++c->txFrames;
    if (ended) {
        d->promptPlaying = false;
        d->prompt.clear();
        d->events.playDone(d->promptSerial);
        c = d->call.get(); // the handler cannot end the call, but stay safe
        if (!c)
            return;
    }
    const quint64 due = c->txStart + c->txFrames * kFrameMs;
    const quint64 now = tmr_jiffies();
    tmr_start(&c->tx, due > now ? due - now : 0, onTransmit, d);
}

int SipEngine::Impl::onAuth(char **user, char **password, const char *, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    // Gives the account's user and password for any realm. If the first copy fails, the password
    // is not set.
    int err = str_dup(user, d->account.user.toUtf8().constData());
    if (!err)
        err = str_dup(password, d->account.password.toUtf8().constData());
    return err;
}

void SipEngine::Impl::onRegister(int err, const struct sip_msg *msg, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    // A failure or a response of 300 or more is reported as a problem, and a 2xx as registered.
    // Other responses send no event.
    if (err) {
        d->events.problem(
            QStringLiteral("registration at %1 failed: %2").arg(d->account.server, errorText(err)));
    } else if (msg && msg->scode >= 300) {
        d->events.problem(QStringLiteral("registration at %1 refused: %2 %3")
                              .arg(d->account.server)
                              .arg(msg->scode)
                              .arg(plText(msg->reason)));
    } else if (msg && msg->scode >= 200) {
        d->events.registered(
            QStringLiteral("registered at %1 as %2").arg(d->account.server, d->account.user));
    }
}

} // namespace korvalis
