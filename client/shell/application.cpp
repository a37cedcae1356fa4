/*
 * Sends any exception that escapes event delivery to one replaceable handler, and logs it when
 * there is no handler. Also keeps a process-wide termination flag with an optional replacement for
 * the exit step. The handler, the flag and the action are file-level globals, so the last setter
 * wins.
 */
#include "client/shell/application.h"

#include "client/shell/clientstate.h"
#include "common/core/errorlog.h"

#include <QTimer>

namespace korvalis {

ClientState State;

namespace {

std::function<void(const std::exception &)> g_exceptionHandler;
bool g_terminated = false;
std::function<void()> g_terminateAction;

} // namespace

KorvalisApplication::KorvalisApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KorvalisApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        handleException(e);
    } catch (...) {
        handleException(std::runtime_error("Unknown error"));
    }
    // Reached only after a caught exception, so the event counts as not handled.
    return false;
}

void KorvalisApplication::setExceptionHandler(std::function<void(const std::exception &)> handler)
{
    g_exceptionHandler = std::move(handler);
}

void KorvalisApplication::handleException(const std::exception &error)
{
    if (g_exceptionHandler) {
        try {
            g_exceptionHandler(error);
            // A handler that throws has its own error logged, and then the original error is
            // logged as well.
            return;
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
    AddException(QString::fromUtf8(error.what()));
}

void TerminateApplication()
{
    // The flag is set before any action runs, so a test's action that does nothing still leaves
    // ApplicationTerminated() true.
    g_terminated = true;
    if (g_terminateAction) {
        g_terminateAction();
        return;
    }
    // Ends the loops running now (a modal window's and the main one) and,
    // posted, a main loop that has not started yet.
    QCoreApplication::exit(0);
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] { QCoreApplication::exit(0); });
}

bool ApplicationTerminated()
{
    return g_terminated;
}

void setTerminateAction(std::function<void()> action)
{
    g_terminateAction = std::move(action);
}

void resetTermination()
{
    g_terminated = false;
}

void ProcessMessages()
{
    // Keystrokes and clicks stay queued, so they cannot start another action while the caller
    // waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace korvalis
