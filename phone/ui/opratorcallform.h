#pragma once

#include "phone/core/ackmenu.h"
#include "phone/ui/phonedialog.h"

class QLabel;
class QSoundEffect;
class QTimer;
class QToolButton;

namespace teldrum {

// "ارتباط با اپراتور": rings on the computer while a caller waits for the
// operator. It shows without waiting (the voice menu goes on serving the
// line); the operator's answer is `answered(1)` (takes the call) or
// `answered(2)` (refuses, also when the ring ends by itself).
class TOpratorCallForm : public PhoneDialog, public IOperatorDesk
{
    Q_OBJECT
public:
    explicit TOpratorCallForm(QWidget *parent = nullptr);
    ~TOpratorCallForm() override;

    bool isShowing() const override { return isVisible(); }
    void ring(const QString &caller) override;
    void closeCall() override;

    // How long the operator has to answer: the ring prompt's playing time,
    // or this when it cannot be read.
    static constexpr int kDefaultRingMs = 20000;

    QLabel *Label1 = nullptr;
    QToolButton *SpeedButton1 = nullptr; // "دريافت تماس"
    QToolButton *SpeedButton2 = nullptr; // "رد تماس"
    QTimer *RingTimer = nullptr;

signals:
    void answered(int result);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(int result);
    void stopRing();

    QSoundEffect *etPlay1 = nullptr;
};

} // namespace teldrum
