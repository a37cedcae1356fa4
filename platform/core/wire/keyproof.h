#pragma once

#include <QByteArray>

namespace korvalis::wire {

// The handshake proves the installation key both ways without sending it:
//
//   client -> {t:"hello", proto, nonce:Nc}
//   server -> {t:"hello", proto, nonce:Ns, proof:serverProof(key, Nc, Ns)}
//   client checks the proof; a server that cannot answer is left at once
//   client -> {t:"auth", proof:clientProof(key, Ns, Nc)}
//   server checks it -> {t:"ready"}, or {t:"err", code:"proto"} and closes
//
// Nonces are 32 random bytes of each side; a proof is the HMAC-SHA256 of the
// key over the side's own label, the other side's nonce and its own, so
// neither side's proof can be replayed as the other's, nor in another
// handshake. Whoever listens on the port learns nothing of the key.
inline constexpr int kNonceSize = 32;

QByteArray makeNonce();
QByteArray serverProof(const QByteArray &key, const QByteArray &clientNonce, const QByteArray &serverNonce);
QByteArray clientProof(const QByteArray &key, const QByteArray &serverNonce, const QByteArray &clientNonce);
// Compares in constant time; false for proofs of another length.
bool sameProof(const QByteArray &a, const QByteArray &b);

} // namespace korvalis::wire
