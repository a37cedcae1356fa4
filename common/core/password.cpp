#include "common/core/password.h"

#include <QList>
#include <QRandomGenerator>
#include <QtEndian>
#include <openssl/evp.h>

namespace korvalis {

namespace {

const QLatin1String kTag("pbkdf2-sha256");
constexpr int kIterations = 100000;
constexpr int kSaltSize = 16;
constexpr int kHashSize = 32;
// A stored form asking for more work than this is refused rather than
// computed (it cannot have come from this program).
constexpr int kMaxIterations = 10000000;

// The bytes that are hashed. With the user name, its length comes first so
// that no other name and password give the same bytes.
QByteArray secretBytes(const QString *userName, const QString &password)
{
    QByteArray bytes;
    if (userName) {
        const QByteArray user = userName->toUtf8();
        char length[4];
        qToBigEndian(quint32(user.size()), length);
        bytes.append(length, 4);
        bytes.append(user);
    }
    bytes.append(password.toUtf8());
    return bytes;
}

// OpenSSL's PBKDF2 keeps the keyed hash's state between rounds and uses the
// processor's SHA instructions: a login's check takes a tenth of the time
// of QPasswordDigestor, which keys the hash afresh every round. The result
// is the same bytes, so stored forms made by either are read alike.
QByteArray derive(const QByteArray &secret, const QByteArray &salt, int iterations)
{
    QByteArray key(kHashSize, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kHashSize,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {}; // out of memory: matches no stored hash, and a form made with it no password
    return key;
}

QString makeStored(const QByteArray &secret)
{
    QByteArray salt(kSaltSize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(salt.data()),
                                         reinterpret_cast<quint32 *>(salt.data() + kSaltSize));
    const QByteArray hash = derive(secret, salt, kIterations);
    return kTag + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool checkStored(const QByteArray &secret, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kTag)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < kIterations || iterations > kMaxIterations)
        return false;
    const auto decode = [](const QString &text, int size, QByteArray &out) {
        const auto result =
            QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result || result.decoded.size() != size)
            return false;
        out = result.decoded;
        return true;
    };
    QByteArray salt;
    QByteArray hash;
    if (!decode(parts[2], kSaltSize, salt) || !decode(parts[3], kHashSize, hash))
        return false;
    return equalConstantTime(derive(secret, salt, iterations), hash);
}

} // namespace

QString GetPassword1(const QString &, const QString &password)
{
    return makeStored(secretBytes(nullptr, password));
}

QString GetPassword(const QString &userName, const QString &password)
{
    return makeStored(secretBytes(&userName, password));
}

bool VerifyPassword1(const QString &, const QString &typed, const QString &stored)
{
    return checkStored(secretBytes(nullptr, typed), stored);
}

bool VerifyPassword(const QString &userName, const QString &typed, const QString &stored)
{
    return checkStored(secretBytes(&userName, typed), stored);
}

} // namespace korvalis
