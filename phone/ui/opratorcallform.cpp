/*
 * Rings on the computer for a waiting caller and reports the operator's choice through answered.
 * ring shows the window without waiting, then starts a ring sound and a one-shot timer. The take
 * and refuse buttons, the timer running out, closing the window and Escape all go through finish,
 * which reports at most one answer per showing. closeCall ends the ringing without giving any
 * answer.
 */
#include "phone/ui/opratorcallform.h"

#include "phone/core/wavefiles.h"
#include "platform/core/wavefile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSoundEffect>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace teldrum {

TOpratorCallForm::TOpratorCallForm(QWidget *parent) : PhoneDialog(parent)
{
    setObjectName(QStringLiteral("OpratorCallForm"));
    setWindowTitle(QStringLiteral("ارتباط با اپراتور"));
    // Application modal: while this window shows, the program's other windows take no input.
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("ناشناس"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setMinimumWidth(260);
    layout->addWidget(Label1);
    auto *buttons = new QHBoxLayout;
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("دريافت تماس"));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("رد تماس"));
    for (QToolButton *b : {SpeedButton1, SpeedButton2}) {
        b->setMinimumSize(110, 36);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { finish(1); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { finish(2); });

    etPlay1 = new QSoundEffect(this);
    etPlay1->setVolume(0.5);
    RingTimer = new QTimer(this);
    RingTimer->setObjectName(QStringLiteral("RingTimer"));
    RingTimer->setSingleShot(true);
    connect(RingTimer, &QTimer::timeout, this, [this] { finish(2); }); // the ring ended unanswered
}

TOpratorCallForm::~TOpratorCallForm() = default;

void TOpratorCallForm::ring(const QString &caller)
{
    Label1->setText(caller);
    const QString file = waveFile(QStringLiteral(".\\sound\\ring.wav"));
    const int ms = korvalis::waveDurationMs(file);
    etPlay1->setSource(QUrl::fromLocalFile(file));
    etPlay1->play();
    // A ring file that plays for 12 seconds gives a 12000 ms timer. A duration of 0 or less falls
    // back to kDefaultRingMs.
    RingTimer->start(ms > 0 ? ms : kDefaultRingMs);
    // show is used rather than exec, so the code that called ring carries on while the window
    // waits.
    show();
    raise();
    activateWindow();
}

void TOpratorCallForm::stopRing()
{
    RingTimer->stop();
    etPlay1->stop();
}

void TOpratorCallForm::finish(int result)
{
    // Only the first of a click, the timeout, a close or Escape counts. Each of them hides the
    // window, so any later one returns here.
    if (!isVisible())
        return;
    stopRing();
    hide();
    // setResult keeps the answer on the dialog as well, since no exec call is there to return it.
    setResult(result);
    emit answered(result);
}

void TOpratorCallForm::closeCall()
{
    stopRing();
    // Hides the window without emitting answered, unlike finish.
    hide();
}

void TOpratorCallForm::closeEvent(QCloseEvent *event)
{
    // Closing the window is a refusal.
    event->ignore();
    finish(2);
}

void TOpratorCallForm::keyPressEvent(QKeyEvent *event)
{
    // Otherwise Escape would reach QDialog's reject, which hides the window without reporting an
    // answer.
    if (event->key() == Qt::Key_Escape) {
        finish(2);
        return;
    }
    PhoneDialog::keyPressEvent(event);
}

} // namespace teldrum
