// sipcaller: a small SIP user agent that calls a SIP line for the line's
// tests. It offers G.711 (the codec asked) and telephone events, sends a
// steady tone as the caller's voice, presses keys as RFC 4733 events or SIP
// INFO, and hangs up after a while or waits for the line to hang up. At the
// end it prints what it saw, one "name value" per line:
//   established 1, payload-type N, rtp-packets N, loud-frames N,
//   loud-runs N,N,... (the loud frames of each stretch of sound heard; a
//   stretch ends after four quiet frames),
//   bye-received 0|1, hung-up 0|1.
// In --keys a "|" waits --key-gap milliseconds before the next key.
//
// sipcaller --target sip:line@127.0.0.1:5099 --from 09121234567
//           [--codec PCMU|PCMA] [--keys 12#|0] [--info] [--key-delay MS]
//           [--key-length MS] [--key-gap MS]
//           [--hangup-after MS] [--timeout MS]

#include "platform/core/line/linewave.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <re.h>
#include <string>

namespace {

// Command-line settings, with defaults for flags that are left out. All times are in milliseconds.
// An unknown flag, or a missing --target, stops main before any of these are used.
struct Options
{
    std::string target;
    std::string from = "caller";
    std::string codec = "PCMU";
    std::string keys;
    bool info = false;
    // Wait between the call being established and the first key. It only applies when --keys is
    // not empty.
    int keyDelay = 500;
    // How long an RFC 4733 event is held before its end is sent. The next key starts keyLength +
    // 30 ms after that end. With the default 120, one key takes 120 + 150 = 270 ms.
    int keyLength = 120;
    // Pause for each "|" in --keys.
    int keyGap = 2000;
    // 0 means the caller never hangs up by itself and waits for the line's BYE or for the timeout.
    int hangupAfter = 0;
    // Overall limit, counted from dialing. When it fires, the run ends with hung-up reported as 1.
    int timeout = 20000;
};

// All call state lives in the single global instance, because every libre callback here is
// registered with a null argument.
struct Caller
{
    Options o;
    struct sip *sip = nullptr;
    struct sipsess_sock *sock = nullptr;
    struct sipsess *sess = nullptr;
    struct sdp_session *sdp = nullptr;
    struct sdp_media *media = nullptr;
    struct rtp_sock *rtp = nullptr;
    struct telev *tel = nullptr;
    struct sa laddr;
    // Remote RTP address, filled in from the answer SDP. Packets are only sent after the call is
    // established, by which time it is set.
    struct sa raddr;
    // tx paces outgoing RTP every 20 ms. keys steps through --keys. hangup and timeout end the
    // call. quit stops the event loop a little after finish.
    struct tmr tx, keys, hangup, timeout, quit;
    // Payload type of the first format in the answer. It stays 0 if the answer names none, and it
    // is printed as payload-type.
    int pt = 0;
    // Starts at the offered 101 and is replaced by the answer's telephone-event type if the answer
    // lists one.
    int televPt = 101;
    bool established = false;
    bool byeReceived = false;
    bool hungUp = false;
    // Counts only received PCMU/PCMA packets. Event packets are not counted.
    long packets = 0;
    long loudFrames = 0;
    // Loud frames in the stretch being heard now. quiet counts the quiet frames since the last
    // loud one.
    long run = 0;
    int quiet = 0;
    // Finished stretches as a comma-separated list, for example "25,31".
    std::string runs;
    // RTP timestamp. It advances 160 per 20 ms packet, since 8000 samples/s × 0.02 s = 160.
    unsigned ts = 0;
    // Timestamp held fixed for all packets of one event. It is taken from ts on the event's first
    // (marker) packet.
    unsigned eventTs = 0;
    size_t keyIndex = 0;
    // True between the start of a key's event and the sending of its end.
    bool keyDown = false;
    // Sine phase carried from packet to packet, so the tone has no jump at frame edges.
    double phase = 0;
};

Caller caller;

// Ends the call from any path: the hangup timer, the timeout, or the session closing. It stops the
// send, key and hangup timers and releases the session. It then leaves re_main 300 ms later
// instead of at once. The timeout timer is left running and is cancelled in main after the loop
// returns.
void finish()
{
    tmr_cancel(&caller.tx);
    tmr_cancel(&caller.keys);
    tmr_cancel(&caller.hangup);
    // mem_deref returns null, so storing its result leaves no dangling session pointer for the
    // mem_deref in main.
    caller.sess = static_cast<struct sipsess *>(mem_deref(caller.sess));
    // Let the BYE go out before the end.
    tmr_start(
        &caller.quit, 300, [](void *) { re_cancel(); }, nullptr);
}

void endRun()
{
    // A stretch with no loud frames is not recorded, so four quiet frames in a row cannot add a 0
    // to the list.
    if (caller.run == 0)
        return;
    // Appends with a comma only after the first entry. With runs "" and run 12 the result is "12";
    // a later run of 7 makes it "12,7".
    caller.runs += (caller.runs.empty() ? "" : ",") + std::to_string(caller.run);
    caller.run = 0;
}

// Sends one RTP packet per call and reschedules itself. A pending telephone event takes the
// packet's place; otherwise it sends 20 ms of a 440 Hz tone in the negotiated G.711 law.
void onTransmit(void *)
{
    // Room for the RTP header plus one 160-sample G.711 payload.
    struct mbuf *mb = mbuf_alloc(RTP_HEADER_SIZE + 160);
    // pos starts past the header space, so the payload is written after it and rtp_send can put
    // the header in front.
    mb->pos = mb->end = RTP_HEADER_SIZE;
    bool marker = false;
    // An event packet is sent only when telev_poll succeeds and actually wrote payload bytes.
    // Otherwise this 20 ms slot carries tone.
    if (caller.tel && telev_poll(caller.tel, &marker, mb) == 0 && mb->end > RTP_HEADER_SIZE) {
        // Rewinds to the start of the event payload so that rtp_send sends it.
        mb->pos = RTP_HEADER_SIZE;
        // The marker flags an event's first packet. Its ts is latched, and every later packet of
        // the same event, including the end packets, reuses it.
        if (marker)
            caller.eventTs = caller.ts;
        rtp_send(caller.rtp, &caller.raddr, false, marker, uint8_t(caller.televPt), caller.eventTs, mb);
    } else {
        // Drops anything telev_poll may have left in the buffer before the tone is written.
        mb->pos = mb->end = RTP_HEADER_SIZE;
        uint8_t payload[160];
        for (unsigned char &b : payload) {
            // Amplitude 6000 of a possible 32767. The phase step is 2π·440/8000 ≈ 0.3456 rad,
            // which gives 440 Hz at 8000 samples/s.
            const auto s = int16_t(6000 * std::sin(caller.phase));
            caller.phase += 2 * M_PI * 440 / 8000;
            // Payload type 8 is PCMA (A-law). Anything else, including the default 0, is encoded
            // as µ-law.
            b = caller.pt == 8 ? korvalis::linearToALaw(s) : korvalis::linearToULaw(s);
        }
        mbuf_write_mem(mb, payload, sizeof payload);
        mb->pos = RTP_HEADER_SIZE;
        rtp_send(caller.rtp, &caller.raddr, false, false, uint8_t(caller.pt), caller.ts, mb);
    }
    mem_deref(mb);
    // ts advances for event packets too, so the media clock keeps running while a key is held.
    caller.ts += 160;
    tmr_start(&caller.tx, 20, onTransmit, nullptr);
}

// Steps through --keys, one timer call per step. With --info, each key is one SIP INFO and the
// next step comes 200 ms later. Without it, each key takes two calls: one starts the RFC 4733
// event and one ends it, keyLength apart. For "12|0" with keyLength 120 and keyGap 2000, from
// start t: 1 goes down at t and up at t+120, 2 goes down at t+270 and up at t+390, the "|" is read
// at t+540, and 0 goes down at t+2540.
void onKeyTimer(void *)
{
    // Once every character has been used, the timer is not restarted, so key sending stops here.
    if (caller.keyIndex >= caller.o.keys.size())
        return;
    const char key = caller.o.keys[caller.keyIndex];
    if (key == '|') {
        ++caller.keyIndex;
        tmr_start(&caller.keys, uint64_t(caller.o.keyGap), onKeyTimer, nullptr);
        return;
    }
    if (caller.o.info) {
        struct mbuf *body = mbuf_alloc(64);
        // Body in the application/dtmf-relay form. Duration is always 160, whatever --key-length
        // says.
        mbuf_printf(body, "Signal=%c\r\nDuration=160\r\n", key);
        // Rewinds the body so sipsess_info sends it from its first byte.
        mbuf_set_pos(body, 0);
        sipsess_info(caller.sess, "application/dtmf-relay", body, nullptr, nullptr);
        mem_deref(body);
        ++caller.keyIndex;
        tmr_start(&caller.keys, 200, onKeyTimer, nullptr);
        return;
    }
    if (!caller.keyDown) {
        // end=false starts the event. The packets themselves go out from onTransmit through
        // telev_poll.
        telev_send(caller.tel, telev_digit2code(key), false);
        caller.keyDown = true;
        tmr_start(&caller.keys, uint64_t(caller.o.keyLength), onKeyTimer, nullptr);
    } else {
        // end=true ends the event. Only now does keyIndex move on, so the same key is used for
        // both its start and its end.
        telev_send(caller.tel, telev_digit2code(key), true);
        caller.keyDown = false;
        ++caller.keyIndex;
        tmr_start(&caller.keys, uint64_t(caller.o.keyLength) + 30, onKeyTimer, nullptr);
    }
}

// Measures each received G.711 packet for loudness and groups loud packets into stretches. A
// packet is loud when its mean absolute linear sample is above 500. For 160 samples summing to
// 96000, the mean is 600, so the packet is loud. Four quiet packets in a row, 80 ms at 20 ms each,
// close the current stretch.
void onRtp(const struct sa *, const struct rtp_header *hdr, struct mbuf *mb, void *)
{
    // Only payload types 0 and 8 are measured; telephone events and other types are ignored. Each
    // packet is decoded by its own type, not by the negotiated one.
    if (hdr->pt != 0 && hdr->pt != 8)
        return;
    ++caller.packets;
    const size_t n = mbuf_get_left(mb);
    const uint8_t *p = mbuf_buf(mb);
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(hdr->pt == 0 ? korvalis::uLawToLinear(p[i]) : korvalis::aLawToLinear(p[i]));
    // An empty packet (n = 0) counts as quiet, and the check on n keeps the division from being
    // made by zero.
    if (n > 0 && sum / double(n) > 500) {
        ++caller.loudFrames;
        ++caller.run;
        caller.quiet = 0;
    } else if (++caller.quiet >= 4) {
        // Once a stretch is closed, run is 0, so further quiet frames make endRun do nothing.
        endRun(); // a stretch ends after 80 ms of quiet; the gap between two lists is shorter
    }
}

// Reads the answer SDP. It takes the remote RTP address, the first remote format as the voice
// payload type, and the telephone-event payload type if one is present. A decode error is returned
// to the session instead of being printed.
int onAnswer(const struct sip_msg *msg, void *)
{
    // false decodes the body as an answer, not as an offer.
    const int err = sdp_decode(caller.sdp, msg->mb, false);
    if (err)
        return err;
    // raddr is set here, before onEstablished starts sending to it.
    caller.raddr = *sdp_media_raddr(caller.media);
    if (const struct sdp_format *f = sdp_media_rformat(caller.media, nullptr))
        caller.pt = f->pt;
    if (const struct sdp_format *t = sdp_media_rformat(caller.media, telev_rtpfmt))
        caller.televPt = t->pt;
    return 0;
}

// Starts everything that needs a live call: tone sending at once, keys after keyDelay, and the
// caller's own hang-up after hangupAfter. Each of the last two starts only when its option asks
// for it.
void onEstablished(const struct sip_msg *, void *)
{
    caller.established = true;
    tmr_start(&caller.tx, 0, onTransmit, nullptr);
    if (!caller.o.keys.empty())
        tmr_start(&caller.keys, uint64_t(caller.o.keyDelay), onKeyTimer, nullptr);
    if (caller.o.hangupAfter > 0)
        tmr_start(
            &caller.hangup, uint64_t(caller.o.hangupAfter),
            [](void *) {
                // hungUp is set before finish, so the output says the caller ended the call.
                caller.hungUp = true;
                finish();
            },
            nullptr);
}

void onClose(int err, const struct sip_msg *msg, void *)
{
    // The line's BYE ends the session with ECONNRESET.
    if (err == ECONNRESET)
        caller.byeReceived = true;
    else
        std::fprintf(stderr, "sipcaller: call closed: %s %u\n", err ? std::strerror(err) : "",
                     msg ? msg->scode : 0);
    // finish runs for every close reason, so the loop ends and the results are printed even after
    // a failure.
    finish();
}

// Returns 2, so a bad command line exits differently from a setup or dial failure, which return 1.
int usage()
{
    std::fputs("usage: sipcaller --target URI [--from USER] [--codec PCMU|PCMA] [--keys KEYS] [--info]\n"
               "                 [--key-delay MS] [--key-length MS] [--key-gap MS]\n"
               "                 [--hangup-after MS] [--timeout MS]\n",
               stderr);
    return 2;
}

} // namespace

// Parses the flags and builds the libre stack: SIP over UDP, an SDP offer, an RTP socket and the
// telephone-event encoder. It then dials and runs the event loop until finish ends it, prints the
// results, and frees everything.
int main(int argc, char **argv)
{
    Options &o = caller.o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument, or an empty string at the end of argv. An empty value
        // turns a numeric flag into 0 through atoi, so a bare --timeout ends the run almost at
        // once.
        const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--target")
            o.target = next();
        else if (a == "--from")
            o.from = next();
        else if (a == "--codec")
            o.codec = next();
        else if (a == "--keys")
            o.keys = next();
        else if (a == "--info")
            o.info = true;
        else if (a == "--key-delay")
            o.keyDelay = std::atoi(next().c_str());
        else if (a == "--key-length")
            o.keyLength = std::atoi(next().c_str());
        else if (a == "--key-gap")
            o.keyGap = std::atoi(next().c_str());
        else if (a == "--hangup-after")
            o.hangupAfter = std::atoi(next().c_str());
        else if (a == "--timeout")
            o.timeout = std::atoi(next().c_str());
        else
            return usage();
    }
    if (o.target.empty())
        return usage();

    if (libre_init() != 0)
        return 1;
    // Every timer is initialised before any use, because main cancels timeout and quit at the end
    // even when they never started.
    tmr_init(&caller.tx);
    tmr_init(&caller.keys);
    tmr_init(&caller.hangup);
    tmr_init(&caller.timeout);
    tmr_init(&caller.quit);
    sa_set_str(&caller.laddr, "127.0.0.1", 0);
    // Each later step runs only while err is still 0, so the first failure is the one reported.
    int err = sip_alloc(&caller.sip, nullptr, 32, 32, 32, "sipcaller", nullptr, nullptr);
    err = err ? err : sip_transp_add(caller.sip, SIP_TRANSP_UDP, &caller.laddr);
    // The listening socket is needed for sipsess_connect. Incoming sessions are ignored by the
    // empty handler.
    err = err ? err
              : sipsess_listen(
                    &caller.sock, caller.sip, 32, [](const struct sip_msg *, void *) {}, nullptr);
    err = err ? err : sdp_session_alloc(&caller.sdp, &caller.laddr);
    // Media port 0 for now. The real port is filled in once the RTP socket is bound.
    err = err ? err : sdp_media_add(&caller.media, caller.sdp, "audio", 0, "RTP/AVP");
    const bool alaw = o.codec == "PCMA";
    // Exactly one voice codec is offered. Only "PCMA" selects A-law with type 8; any other --codec
    // value offers PCMU with type 0.
    err = err ? err
              : sdp_format_add(nullptr, caller.media, false, alaw ? "8" : "0", alaw ? "PCMA" : "PCMU", 8000,
                               1, nullptr, nullptr, nullptr, false, nullptr);
    // Telephone events are offered as type 101 with events 0-15, the DTMF digits, * and #, and
    // A-D.
    err = err ? err
              : sdp_format_add(nullptr, caller.media, false, "101", telev_rtpfmt, 8000, 1, nullptr, nullptr,
                               nullptr, false, "0-15");
    // The RTP port is picked in the range 20000-40000. The false disables RTCP, and onRtp gets
    // every received packet.
    err = err ? err
              : rtp_listen(&caller.rtp, IPPROTO_UDP, &caller.laddr, 20000, 40000, false, onRtp, nullptr,
                           nullptr);
    // A packet time of 20 ms matches the 20 ms onTransmit timer.
    err = err ? err : telev_alloc(&caller.tel, 20);
    if (err) {
        std::fprintf(stderr, "sipcaller: cannot start: %s\n", std::strerror(err));
        return 1;
    }
    // Copies the bound RTP port into the offer. It must run before sdp_encode, or the offer would
    // advertise port 0.
    sdp_media_set_lport(caller.media, sa_port(rtp_local(caller.rtp)));
    struct mbuf *offer = nullptr;
    sdp_encode(&offer, caller.sdp, true);
    const std::string fromUri = "sip:" + o.from + "@127.0.0.1";
    // onAnswer, onEstablished and onClose connect the session to the rest of the program.
    err =
        sipsess_connect(&caller.sess, caller.sock, o.target.c_str(), nullptr, fromUri.c_str(), o.from.c_str(),
                        nullptr, 0, "application/sdp", offer, nullptr, nullptr, false, nullptr, onAnswer,
                        nullptr, onEstablished, nullptr, nullptr, onClose, nullptr, nullptr);
    // The offer buffer is released right after the connect call.
    mem_deref(offer);
    if (err) {
        std::fprintf(stderr, "sipcaller: cannot call %s: %s\n", o.target.c_str(), std::strerror(err));
        return 1;
    }
    // Overall guard, counted from dialing. It reports hung-up 1 even though nobody answered.
    tmr_start(
        &caller.timeout, uint64_t(o.timeout),
        [](void *) {
            std::fputs("sipcaller: timed out\n", stderr);
            caller.hungUp = true;
            finish();
        },
        nullptr);
    // Returns when the quit timer started by finish calls re_cancel.
    re_main(nullptr);

    // Records a stretch still open when the call ended, for example one followed by fewer than
    // four quiet frames.
    endRun();
    // When no stretch was heard, loud-runs prints "0" rather than an empty value.
    std::printf("established %d\npayload-type %d\nrtp-packets %ld\nloud-frames %ld\nloud-runs %s\n"
                "bye-received %d\nhung-up %d\n",
                caller.established ? 1 : 0, caller.pt, caller.packets, caller.loudFrames,
                caller.runs.empty() ? "0" : caller.runs.c_str(), caller.byeReceived ? 1 : 0,
                caller.hungUp ? 1 : 0);
    std::fflush(stdout);
    tmr_cancel(&caller.timeout);
    tmr_cancel(&caller.quit);
    mem_deref(caller.sess);
    mem_deref(caller.tel);
    mem_deref(caller.rtp);
    mem_deref(caller.sdp);
    mem_deref(caller.sock);
    // sip_close with force set ends the SIP stack's pending transactions before it is freed.
    if (caller.sip)
        sip_close(caller.sip, true);
    mem_deref(caller.sip);
    libre_close();
    return 0;
}
