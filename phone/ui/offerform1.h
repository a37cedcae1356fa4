#pragma once

#include "phone/ui/phonedialog.h"

class QListWidget;
class QMediaPlayer;
class QAudioOutput;
class QPushButton;

namespace teldrum {

// "پيشنهادات و انتقادات": the messages callers recorded (wave files of the
// messages folder), played on the computer and deleted.
class TOfferForm1 : public PhoneDialog
{
    Q_OBJECT
public:
    explicit TOfferForm1(QWidget *parent = nullptr);
    ~TOfferForm1() override;

    // The folder of the recorded messages.
    static QString folder();

    QListWidget *FileListBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "حذف"
    QPushButton *BitBtn2 = nullptr; // "انصراف"
    QPushButton *BitBtn3 = nullptr; // "پخش"

public slots:
    void refresh();
    void BitBtn3Click();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString selectedFile() const;
    void closePlayer();

    QMediaPlayer *MediaPlayer1 = nullptr;
    QAudioOutput *m_output = nullptr;
};

} // namespace teldrum
