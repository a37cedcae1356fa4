#pragma once

#include "platform/core/wire/server.h"
#include "server/providers/packet.h"

#include <QByteArrayList>
#include <QCborArray>
#include <QCborMap>
#include <QString>

namespace korvalis {

class TKorvalis;

// The requests of the wire protocol that reach the data providers and the
// statement catalogue of a session:
//
//   {t:"params", id, prov}
//     -> {t:"ret", id, params:[{n, ty, v?}]}       ty "i", "t", "b" or "u" (untyped); v the default
//   {t:"fetch", id, prov, stmt?, params:[{n, v}]}
//     -> {t:"packet", id, cols:[{n, ty, sz, req, key, ro}], rows:[[...]]}
//        a long packet: that frame with more:true, then {t:"rows", id, more?, rows:[[...]]}
//        frames until one comes without more
//   {t:"exec", id, prov, stmt, params:[{n, v}]}    (DSP1, DSP2, DSP3 only)
//     -> {t:"ret", id, rows:<rows changed>}
//   {t:"apply", id, prov, maxErrors, delta:[{op:"ins", new} | {op:"upd", old, new} | {op:"del", old}]}
//     -> {t:"applied", id, count:<errors>, errors:[{i:<delta index>, msg}], rolledBack}
//   failures -> {t:"err", id, code:"server", msg}
//
// Providers serve after a successful login only (and while they are
// exported); otherwise, and for a name no provider has, the answer is
// "Provider not exported: <name>". Provider names and parameter names are
// matched without regard to letter case; every occurrence of a parameter in
// the SQL takes its value, and a parameter the request does not carry fails
// with "No value for parameter '<name>'". The parameter "A" of a provider is
// the logged-in operator's access level, whatever the request says.
//
// DSP1, DSP2 and DSP3 run a statement of the catalogue named by "stmt"
// (reading statements by fetch, writing ones by exec); SQL text is never
// accepted. Statements that start-up needs are served before the login;
// administrator-only statements run for an operator of the administrators'
// level alone.
bool isProviderRequest(QStringView type);
QCborMap handleProviderRequest(TKorvalis &session, const QCborMap &request);

// Answers a {t:"fetch"} request through `out`. Providers that run a
// statement have their rows written into the reply's frames as they are
// stepped, so no packet of values is ever held: a packet that fits into one
// frame's share of rows (about 1 MiB) is the one frame {t:"packet", id, cols,
// rows}, the same bytes as encodeFrame() of handleProviderRequest()'s answer;
// a longer one is that frame with more:true, then frames {t:"rows", id,
// more?, rows} until one comes without more. Throws std::runtime_error with
// the message of a failure (also after frames of the reply went out).
void fetchReply(TKorvalis &session, const QCborMap &request, SessionHandler::ReplyWriter &out);

// In-process forms of the requests (they throw std::runtime_error with the
// message the request would answer).
Packet fetchProvider(TKorvalis &session, const QString &provider, const QCborArray &params,
                     const QString &statement = QString());
qint64 execStatement(TKorvalis &session, const QString &provider, const QString &statement,
                     const QCborArray &params);

} // namespace korvalis
