#pragma once

#include <QObject>

class QSocketNotifier;

namespace korvalis {

// SIGTERM and SIGINT (a logout, a shutdown, Ctrl+C) delivered as a Qt signal
// on the program's event loop, where the program can end its work in order.
// The signal handler only writes a byte to a socket pair that a notifier
// reads. One instance at a time; while it lives the two signals no longer
// end the process at once, and its end gives them back their default action.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // False when the handlers could not be installed (the signals then end
    // the process as before).
    bool installed() const { return m_notifier != nullptr; }

signals:
    // SIGTERM or SIGINT arrived; `number` is the signal's number.
    void stopRequested(int number);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace korvalis
