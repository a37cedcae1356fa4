#include "platform/sip/sipengine.h"

#include "platform/core/line/linewave.h"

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
constexpr int kPcmu = 0;
constexpr int kPcma = 8;
const char kAllow[] = "Allow: INVITE, ACK, BYE, CANCEL, INFO, OPTIONS\r\n";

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
    return QString::fromUtf8(p.p, qsizetype(p.l));
}

enum Command
{
    Run = 1, // data: a heap std::function<void()>
};

} // namespace

struct SipEngine::Impl
{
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
        int televPt = -1;
        int activeEvent = -1;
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
    std::atomic<bool> alive{false};

    // Objects of the agent's thread.
    struct mqueue *mq = nullptr;
    struct dnsc *dnsc = nullptr;
    struct sip *sip = nullptr;
    struct sipsess_sock *sock = nullptr;
    struct sipreg *reg = nullptr;
    struct sa laddr;
    struct tmr quitTmr;
    std::unique_ptr<Call> call;
    quint64 lastCall = 0;
    QByteArray contactUser;

    std::vector<std::int16_t> prompt;
    size_t promptPos = 0;
    quint64 promptSerial = 0;
    bool promptPlaying = false;

    // Shared with the threads that start and stop recordings.
    mutable std::mutex recMutex;
    std::FILE *rec = nullptr;
    bool recULaw = false;
    quint32 recBytes = 0;

    std::atomic<qint64> lastMediaMs{-1};
    std::atomic<quint16> mediaPort{0};

    void post(std::function<void()> f)
    {
        const std::lock_guard lock(postMutex);
        if (!accepting || !mq)
            return;
        auto *job = new std::function<void()>(std::move(f));
        if (mqueue_push(mq, Run, job) != 0)
            delete job;
    }

    static void onQueue(int id, void *data, void *)
    {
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
    std::promise<QString> started;
    std::future<QString> result = started.get_future();
    d->thread = std::thread([this, &started] { d->run(&started); });
    const QString failure = result.get();
    if (!failure.isEmpty()) {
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
        if (!c || c->id != call || c->answered)
            return;
        struct mbuf *desc = nullptr;
        int err = sdp_encode(&desc, c->sdp, false);
        if (!err)
            err = sipsess_answer(c->sess, 200, "OK", desc, kAllow);
        mem_deref(desc);
        if (err) {
            const quint64 id = c->id;
            d->endCall();
            d->events.closed(id, QStringLiteral("the call cannot be answered: %1").arg(errorText(err)));
            return;
        }
        c->answered = true;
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
    d->post([this] {
        d->promptPlaying = false;
        d->prompt.clear();
    });
}

bool SipEngine::startRecording(const QString &file, bool ulaw, QString *error)
{
    const std::lock_guard lock(d->recMutex);
    if (d->rec) {
        std::fclose(d->rec);
        d->rec = nullptr;
    }
    std::FILE *f = std::fopen(QFile::encodeName(file).constData(), "wb");
    if (!f) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(file, errorText(errno));
        return false;
    }
    const QByteArray header = lineWaveHeader(ulaw, 0);
    if (std::fwrite(header.constData(), 1, size_t(header.size()), f) != size_t(header.size())) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(file, errorText(errno));
        std::fclose(f);
        return false;
    }
    d->rec = f;
    d->recULaw = ulaw;
    d->recBytes = 0;
    return true;
}

void SipEngine::stopRecording()
{
    d->finishRecording();
}

bool SipEngine::recording() const
{
    const std::lock_guard lock(d->recMutex);
    return d->rec != nullptr;
}

qint64 SipEngine::msSinceMedia() const
{
    const qint64 last = d->lastMediaMs.load();
    return last < 0 ? -1 : steadyMs() - last;
}

quint16 SipEngine::mediaPort() const
{
    return d->mediaPort.load();
}

// ---- the agent's thread ------------------------------------------------------------

void SipEngine::Impl::run(std::promise<QString> *started)
{
    int err = libre_init();
    if (err) {
        started->set_value(QStringLiteral("the SIP stack does not start: %1").arg(errorText(err)));
        return;
    }
    // The stack's own diagnostics stay quiet; faults reach the program as events.
    dbg_init(DBG_EMERG, DBG_NONE);
    tmr_init(&quitTmr);
    const QString failure = setUp();
    if (!failure.isEmpty()) {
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
    alive = true;
    started->set_value(QString());

    re_main(nullptr);

    alive = false;
    {
        const std::lock_guard lock(postMutex);
        accepting = false;
    }
    endCall();
    tmr_cancel(&quitTmr);
    reg = static_cast<struct sipreg *>(mem_deref(reg));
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

QString SipEngine::Impl::setUp()
{
    int err = mqueue_alloc(&mq, onQueue, this);
    if (err)
        return QStringLiteral("the SIP line cannot start: %1").arg(errorText(err));

    struct sa nameServers[4];
    uint32_t count = 4;
    char domain[64] = "";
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
    err = sipsess_listen(&sock, sip, 32, onConnect, this);
    if (err)
        return QStringLiteral("the SIP line cannot take calls: %1").arg(errorText(err));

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

void SipEngine::Impl::endCall()
{
    promptPlaying = false;
    prompt.clear();
    lastMediaMs = -1;
    mediaPort = 0;
    if (!call)
        return;
    std::unique_ptr<Call> c = std::move(call);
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
    if (!rec)
        return;
    const QByteArray header = lineWaveHeader(recULaw, recBytes);
    std::fseek(rec, 0, SEEK_SET);
    std::fwrite(header.constData(), 1, size_t(header.size()), rec);
    std::fclose(rec);
    rec = nullptr;
}

void SipEngine::Impl::writeRecording(const std::int16_t *samples, size_t count)
{
    const std::lock_guard lock(recMutex);
    if (!rec)
        return;
    if (recULaw) {
        std::vector<std::uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = linearToULaw(samples[i]);
        recBytes += quint32(std::fwrite(bytes.data(), 1, count, rec));
    } else {
        std::vector<char> bytes(count * 2);
        for (size_t i = 0; i < count; ++i) {
            const auto v = quint16(samples[i]);
            bytes[2 * i] = char(v & 0xFF);
            bytes[2 * i + 1] = char(v >> 8);
        }
        recBytes += quint32(std::fwrite(bytes.data(), 1, bytes.size(), rec));
    }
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
    auto *d = static_cast<Impl *>(arg);
    if (d->call) {
        sip_treply(nullptr, d->sip, msg, 486, "Busy Here");
        return;
    }
    auto c = std::make_unique<Call>();
    tmr_init(&c->tx);
    struct sa rtpAddress = d->laddr;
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
    if (!d->call || d->call->established)
        return;
    d->call->established = true;
    d->events.established(d->call->id);
}

void SipEngine::Impl::onInfo(struct sip *sip, const struct sip_msg *msg, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(mbuf_buf(msg->mb)),
                                           qsizetype(mbuf_get_left(msg->mb)));
    QChar key;
    if (msg_ctype_cmp(&msg->ctyp, "application", "dtmf-relay")) {
        static const QRegularExpression signal(QStringLiteral("Signal\\s*=\\s*([0-9*#A-Da-d])"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = signal.match(body);
        if (m.hasMatch())
            key = m.captured(1).at(0).toUpper();
    } else if (msg_ctype_cmp(&msg->ctyp, "application", "dtmf")) {
        const QString t = body.trimmed();
        if (!t.isEmpty())
            key = t.at(0).toUpper();
    } else {
        sip_reply(sip, msg, 415, "Unsupported Media Type");
        return;
    }
    sip_reply(sip, msg, 200, "OK");
    if (d->call && d->call->established && !key.isNull() && QStringLiteral("0123456789*#ABCD").contains(key))
        d->events.digit(d->call->id, char(key.toLatin1()));
}

void SipEngine::Impl::onClose(int err, const struct sip_msg *msg, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    if (!d->call)
        return;
    QString reason;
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
    const int key = telev_code2digit(code);
    if (key > 0)
        events.digit(c.id, char(key));
}

void SipEngine::Impl::onRtp(const struct sa *, const struct rtp_header *hdr, struct mbuf *mb, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
    Call *c = d->call.get();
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
    auto *d = static_cast<Impl *>(arg);
    Call *c = d->call.get();
    if (!c)
        return;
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
    int err = str_dup(user, d->account.user.toUtf8().constData());
    if (!err)
        err = str_dup(password, d->account.password.toUtf8().constData());
    return err;
}

void SipEngine::Impl::onRegister(int err, const struct sip_msg *msg, void *arg)
{
    auto *d = static_cast<Impl *>(arg);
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
