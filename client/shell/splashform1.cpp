/*
 * A splash dialog that shows the product picture and runs the start-up steps it was given. Showing
 * it starts a 100 ms single-shot timer. On timeout the timer runs the steps and then accepts the
 * dialog, which ends a modal exec.
 */
#include "client/shell/splashform1.h"

#include "client/shell/testform.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace korvalis {

TSplashForm1::TSplashForm1(std::function<void()> steps, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_steps(std::move(steps)), Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("SplashForm1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel(this);
    picture->setPixmap(productPicture(QSize(420, 220), QApplication::applicationDisplayName()));
    layout->addWidget(picture);
    // The size is fixed to the layout's hint, which is the picture's size because the margins are
    // zero.
    setFixedSize(sizeHint());
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TSplashForm1::Timer1Timer);
}

void TSplashForm1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The timer starts from the show event, so the window can paint before the steps take over
    // this thread.
    Timer1->start();
}

void TSplashForm1::closeEvent(QCloseEvent *event)
{
    // Stopping the timer keeps the steps from running after an early close.
    Timer1->stop();
    QDialog::closeEvent(event);
}

void TSplashForm1::Timer1Timer()
{
    Timer1->stop();
    // An empty steps function only closes the dialog.
    if (m_steps)
        m_steps();
    accept();
}

} // namespace korvalis
