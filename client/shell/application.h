#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace korvalis {

// The client's application object. Every event passes through notify(): an
// exception that no window caught reaches the handler of unhandled errors
// (the main window's AppException) instead of ending the program.
class KorvalisApplication : public QApplication
{
    Q_OBJECT
public:
    KorvalisApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The handler of unhandled errors; without one the error is logged.
    static void setExceptionHandler(std::function<void(const std::exception &)> handler);
    // Runs the handler (or logs) for an error a window did not handle.
    static void handleException(const std::exception &error);
};

// Tells the program to end: every running event loop (modal windows
// included) returns, and the main loop ends as soon as it runs. Code after a
// modal window checks ApplicationTerminated() before it goes on.
void TerminateApplication();
bool ApplicationTerminated();
// Tests run several sessions in one process: they replace what ending does
// (nothing: the flag alone) and clear the flag between cases.
void setTerminateAction(std::function<void()> action);
void resetTermination();

// Lets pending window messages run (paint, timers), user input excluded.
void ProcessMessages();

} // namespace korvalis
