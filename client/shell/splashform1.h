#pragma once

#include <QDialog>
#include <functional>

class QTimer;

namespace korvalis {

// The splash window of the start: borderless, on top, centred, sized to its
// picture. Shown modally; 100 ms after it shows, its one-shot timer runs the
// start-up steps it was given and closes it.
class TSplashForm1 : public QDialog
{
    Q_OBJECT
public:
    explicit TSplashForm1(std::function<void()> steps, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void Timer1Timer();

private:
    std::function<void()> m_steps;
    QTimer *Timer1;
};

} // namespace korvalis
