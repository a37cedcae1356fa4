/*
 * Plays a wave file while blocking the caller: playWaveAndWait runs a local event loop that quits
 * on a load error, when playback stops, or after the file's length plus 250 ms.
 * playWaveOnMainThread queues that call onto the application object's thread and waits on a
 * semaphore for up to the length plus 2 seconds.
 */
#include "platform/ui/sound.h"

#include "platform/core/wavefile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace korvalis {

void playWaveAndWait(const QString &path)
{
    const int durationMs = waveDurationMs(path);
    if (durationMs <= 0)
        return;
    QEventLoop loop;
    QSoundEffect effect;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The source loads asynchronously, so playback is started here once the effect reports Ready.
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Error)
            loop.quit();
        else if (effect.status() == QSoundEffect::Ready && !effect.isPlaying())
            effect.play();
    });
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (!effect.isPlaying())
            loop.quit();
    });
    effect.setSource(QUrl::fromLocalFile(path));
    timeout.start(durationMs + 250);
    loop.exec();
    effect.stop();
}

void playWaveOnMainThread(const QString &path)
{
    const int durationMs = waveDurationMs(path);
    if (durationMs <= 0 || !QCoreApplication::instance())
        return;
    // Shared with the queued lambda, so the semaphore stays valid if the wait times out and this
    // function returns before the lambda runs.
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [path, done] {
            playWaveAndWait(path);
            done->release();
        },
        Qt::QueuedConnection);
    done->tryAcquire(1, durationMs + 2000);
}

} // namespace korvalis
