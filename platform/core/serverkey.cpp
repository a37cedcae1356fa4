/*
 * Finds, compares, loads and creates the server's secret key file in the home folder.
 * loadServerKey accepts only a file opened through Home::openOwnFile that holds exactly
 * kServerKeySize bytes. loadOrCreateServerKey loads an existing file, or generates random bytes,
 * writes them to an owner-only temporary file and hard-links that file into place. If another
 * process created the key first, it loads that key instead. Each failure answers an empty array
 * and puts a message in *error when one is given.
 */
#include "platform/core/serverkey.h"

#include "common/core/home.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace korvalis {

namespace {

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace

QString serverKeyPath()
{
    return Home::file(QStringLiteral("server.key"));
}

bool sameKey(const QByteArray &a, const QByteArray &b)
{
    // Only the size check returns early. The bytes are XORed and ORed over their full length, so
    // the time taken does not depend on where two keys first differ.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QByteArray loadServerKey(const QString &path, QString *error)
{
    // Never through a link at its place: another account's file there
    // would be a key that account knows.
    QFile f(path);
    QString why;
    if (!Home::openOwnFile(f, QIODevice::ReadOnly, &why)) {
        setError(error, QStringLiteral("Cannot read the server key: %1").arg(why));
        return {};
    }
    // Reading one byte more than the key size exposes an over-long file as well as a short one: a
    // longer file yields kServerKeySize + 1 bytes and fails the check.
    const QByteArray key = f.read(kServerKeySize + 1);
    if (key.size() != kServerKeySize) {
        setError(error, QStringLiteral("The server key %1 is damaged (%2 bytes instead of %3)")
                            .arg(path)
                            .arg(key.size())
                            .arg(kServerKeySize));
        return {};
    }
    return key;
}

QByteArray loadOrCreateServerKey(const QString &path, QString *error)
{
    // This check and the creation below are not atomic; the link step further down settles a race
    // between processes.
    if (QFileInfo::exists(path))
        return loadServerKey(path, error);

    QByteArray key(kServerKeySize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + key.size()));

    // Written whole to a private temporary file, then linked into place: the
    // link fails when the file appeared meanwhile, so a key is never replaced
    // and never seen half written.
    QTemporaryFile tmp(path + QStringLiteral(".XXXXXX"));
    if (!tmp.open()) {
        setError(error, QStringLiteral("Cannot create the server key %1: %2").arg(path, tmp.errorString()));
        return {};
    }
    // The owner-only rights are set before the key bytes are written to the file.
    tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // fsync puts the bytes on disk before the link makes the file visible under the key's name.
    if (tmp.write(key) != key.size() || !tmp.flush() || ::fsync(tmp.handle()) != 0) {
        setError(error, QStringLiteral("Cannot write the server key %1: %2").arg(path, tmp.errorString()));
        return {};
    }
    const QByteArray from = QFile::encodeName(tmp.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (::link(from.constData(), to.constData()) != 0) {
        const int err = errno;
        // Another process linked its key first. That key is loaded and ours is discarded, so every
        // process ends up using one key.
        if (err == EEXIST)
            return loadServerKey(path, error);
        setError(error, QStringLiteral("Cannot create the server key %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(err))));
        return {};
    }
    // The temporary name is removed when tmp is destroyed, which leaves only the linked name.
    return key;
}

} // namespace korvalis
