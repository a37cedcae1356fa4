#pragma once

// A proxy between a client and the server on loopback that records every
// operation the client calls, with its arguments, and can cut every link
// as a stopped server would. It runs on a thread of its own, since the
// client's calls block the test's thread.

#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QVariantList>
#include <QtEndian>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace testing {

struct RecordedCall
{
    QString op;
    QVariantList args;
};

class WireProxy
{
public:
    // `keepReplies`: the server's frames are kept too (replies()).
    explicit WireProxy(quint16 target, bool keepReplies = false)
        : m_target(target), m_keepReplies(keepReplies)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server = new QTcpServer(&m_context);
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, &m_context, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~WireProxy()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                const auto children = m_context.children();
                for (QObject *child : children)
                    delete child;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }

    QList<RecordedCall> calls(const QString &op = QString()) const
    {
        std::lock_guard lock(m_mutex);
        QList<RecordedCall> list;
        for (const RecordedCall &c : m_calls)
            if (op.isEmpty() || c.op.compare(op, Qt::CaseInsensitive) == 0)
                list.append(c);
        return list;
    }
    // The replies the server sent through the proxy, in their order (each
    // {t, id, ...}: "err" for a failed request), where the proxy keeps them.
    QList<QCborMap> replies() const
    {
        std::lock_guard lock(m_mutex);
        return m_replies;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
        m_replies.clear();
    }

    // Closes every link, as a server that stopped does.
    void cutAll()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                const auto sockets = m_context.findChildren<QTcpSocket *>();
                for (QTcpSocket *s : sockets)
                    s->abort();
            },
            Qt::BlockingQueuedConnection);
    }

    // When the client's next call of `op` reaches the proxy, runs `action`
    // on the proxy's thread instead of passing the call on, then cuts every
    // link: the server dies in the middle of that call.
    void failOn(const QString &op, std::function<void()> action)
    {
        std::lock_guard lock(m_mutex);
        m_failOp = op;
        m_failAction = std::move(action);
    }

private:
    void accept()
    {
        while (QTcpSocket *in = m_server->nextPendingConnection()) {
            in->setParent(&m_context);
            auto *out = new QTcpSocket(&m_context);
            out->connectToHost(QHostAddress::LocalHost, m_target);
            auto pending = std::make_shared<QByteArray>();
            QObject::connect(in, &QTcpSocket::readyRead, &m_context, [this, in, out, pending] {
                const QByteArray bytes = in->readAll();
                *pending += bytes;
                if (record(*pending)) {
                    std::function<void()> action;
                    {
                        std::lock_guard lock(m_mutex);
                        action = std::exchange(m_failAction, {});
                        m_failOp.clear();
                    }
                    if (action)
                        action();
                    for (QTcpSocket *s : m_context.findChildren<QTcpSocket *>())
                        s->abort();
                    return;
                }
                out->write(bytes);
            });
            auto replies = std::make_shared<QByteArray>();
            QObject::connect(out, &QTcpSocket::readyRead, &m_context, [this, in, out, replies] {
                const QByteArray bytes = out->readAll();
                if (m_keepReplies) {
                    *replies += bytes;
                    recordReplies(*replies);
                }
                in->write(bytes);
            });
            QObject::connect(in, &QTcpSocket::disconnected, out, [out] { out->disconnectFromHost(); });
            QObject::connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
        }
    }

    // Takes the whole frames (4-byte big-endian length, one CBOR map) off
    // the front of `bytes` and records the calls among them; true when one
    // is the call that failOn waits for.
    bool record(QByteArray &bytes)
    {
        bool failing = false;
        while (bytes.size() >= 4) {
            const quint32 size = qFromBigEndian<quint32>(bytes.constData());
            if (bytes.size() < qsizetype(4 + size))
                return failing;
            const QCborMap frame = QCborValue::fromCbor(bytes.mid(4, size)).toMap();
            bytes.remove(0, 4 + size);
            if (frame.value(QStringLiteral("t")).toString() != QLatin1String("call"))
                continue;
            RecordedCall call{frame.value(QStringLiteral("op")).toString(), {}};
            for (const QCborValue &arg : frame.value(QStringLiteral("args")).toArray())
                call.args.append(arg.toVariant());
            std::lock_guard lock(m_mutex);
            if (!m_failOp.isEmpty() && call.op.compare(m_failOp, Qt::CaseInsensitive) == 0)
                failing = true;
            m_calls.append(call);
        }
        return failing;
    }

    // Takes the whole frames off the front of `bytes`, the server's, and
    // records them.
    void recordReplies(QByteArray &bytes)
    {
        while (bytes.size() >= 4) {
            const quint32 size = qFromBigEndian<quint32>(bytes.constData());
            if (bytes.size() < qsizetype(4 + size))
                return;
            const QCborMap frame = QCborValue::fromCbor(bytes.mid(4, size)).toMap();
            bytes.remove(0, 4 + size);
            std::lock_guard lock(m_mutex);
            m_replies.append(frame);
        }
    }

    quint16 m_target;
    const bool m_keepReplies;
    QThread m_thread;
    QObject m_context;
    QTcpServer *m_server = nullptr;
    std::atomic<quint16> m_port{0};
    mutable std::mutex m_mutex;
    QList<RecordedCall> m_calls;
    QList<QCborMap> m_replies;
    QString m_failOp;
    std::function<void()> m_failAction;
};

} // namespace testing
