/*
 * Computes the handshake's nonces and key proofs: makeNonce draws random bytes, serverProof and
 * clientProof both go through proof(), differing only in label and nonce order, and sameProof
 * checks a received proof against the expected one.
 */
#include "platform/core/wire/keyproof.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace korvalis::wire {

namespace {

QByteArray proof(const QByteArray &key, const char *label, const QByteArray &theirs, const QByteArray &ours)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    // The label's bytes go in without its terminating NUL.
    mac.addData(label, qsizetype(qstrlen(label)));
    mac.addData(theirs);
    mac.addData(ours);
    return mac.result();
}

} // namespace

QByteArray makeNonce()
{
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    // generate() writes whole quint32 words, so kNonceSize must be a multiple of 4: 32 bytes are 8
    // words.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(nonce.data()),
                                         reinterpret_cast<quint32 *>(nonce.data() + nonce.size()));
    return nonce;
}

QByteArray serverProof(const QByteArray &key, const QByteArray &clientNonce, const QByteArray &serverNonce)
{
    return proof(key, "korvalis-server", clientNonce, serverNonce);
}

QByteArray clientProof(const QByteArray &key, const QByteArray &serverNonce, const QByteArray &clientNonce)
{
    return proof(key, "korvalis-client", serverNonce, clientNonce);
}

bool sameProof(const QByteArray &a, const QByteArray &b)
{
    // Two empty proofs never match.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    // Every byte is compared with no early exit, so the time taken does not reveal where a
    // mismatch lies.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace korvalis::wire
