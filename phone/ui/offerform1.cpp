/*
 * Lists the wave files of the recorded-messages folder, plays the selected one and deletes it
 * after a question. Each showing rebuilds the list through refresh, which also enables Play and
 * Delete only when there is a file. Play, Delete, a click on an item and the Delete key all act on
 * the current item through selectedFile. At most one media player exists at a time: closePlayer
 * stops and destroys it before a new playing, before a deletion and when the window closes, so the
 * file is not held open.
 */
#include "phone/ui/offerform1.h"

#include "common/core/home.h"
#include "common/ui/tmb.h"
#include "phone/ui/catalogue.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace teldrum {

using korvalis::MB;

TOfferForm1::TOfferForm1(QWidget *parent) : PhoneDialog(parent)
{
    setObjectName(QStringLiteral("OfferForm1"));
    setWindowTitle(QStringLiteral("پيشنهادات و انتقادات"));
    resize(460, 360);
    auto *layout = new QVBoxLayout(this);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setLayoutDirection(Qt::LeftToRight);
    // The window filters the list's events so that its eventFilter can turn the Delete key into
    // the delete button.
    FileListBox1->installEventFilter(this);
    layout->addWidget(FileListBox1);
    auto *buttons = new QHBoxLayout;
    BitBtn3 = new QPushButton(QStringLiteral("پخش"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(QStringLiteral("حذف"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("انصراف"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // With auto-default off, none of these buttons becomes the default button on taking focus, so
    // Enter does not press Play, Delete or Cancel on its own.
    for (QPushButton *b : {BitBtn3, BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(BitBtn3, &QPushButton::clicked, this, &TOfferForm1::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TOfferForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // A single click plays an item. A double click reaches the same slot again, which starts the
    // file over from its beginning.
    connect(FileListBox1, &QListWidget::itemClicked, this, &TOfferForm1::BitBtn3Click);
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, &TOfferForm1::BitBtn3Click);
}

TOfferForm1::~TOfferForm1() = default;

QString TOfferForm1::folder()
{
    return korvalis::Home::dir(QStringLiteral("Messages"));
}

void TOfferForm1::refresh()
{
    FileListBox1->clear();
    // Sorted by name without regard to case: "b.wav" and "A.wav" are listed as A.wav, then b.wav.
    const QStringList files =
        QDir(folder()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    FileListBox1->addItems(files);
    // Selecting the first row gives Play and Delete a target as soon as the window opens.
    if (!files.isEmpty())
        FileListBox1->setCurrentRow(0);
    BitBtn3->setEnabled(!files.isEmpty());
    BitBtn1->setEnabled(BitBtn3->isEnabled());
}

void TOfferForm1::showEvent(QShowEvent *event)
{
    refresh();
    PhoneDialog::showEvent(event);
}

QString TOfferForm1::selectedFile() const
{
    const QListWidgetItem *item = FileListBox1->currentItem();
    // Empty when no item is current, which every caller takes as a reason to do nothing.
    return item ? folder() + u'/' + item->text() : QString();
}

void TOfferForm1::BitBtn3Click()
{
    const QString file = selectedFile();
    if (file.isEmpty())
        return;
    closePlayer();
    // The player is made for each playing, so that closing it releases the file.
    MediaPlayer1 = new QMediaPlayer(this);
    // The output is a child of the player, so deleting the player in closePlayer frees it too.
    m_output = new QAudioOutput(MediaPlayer1);
    MediaPlayer1->setAudioOutput(m_output);
    MediaPlayer1->setSource(QUrl::fromLocalFile(file));
    MediaPlayer1->play();
}

void TOfferForm1::BitBtn1Click()
{
    const QString file = selectedFile();
    if (file.isEmpty())
        return;
    // The player is closed before the question, so a file that is being played can be removed.
    closePlayer();
    if (MB->MessageBox(QStringLiteral("آيا فايل مورد نظر حذف شود ؟"), QStringLiteral("اخطار"), false)) {
        if (!QFile::remove(file))
            CreateError(Msg::CannotDeleteFile);
    }
    // The list is read again whether the file was removed, kept, or could not be deleted.
    refresh();
}

bool TOfferForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FileListBox1 && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && BitBtn1->isEnabled()) {
        BitBtn1->click();
        // Returning true consumes the event, so the list itself does not also handle this Delete.
        return true;
    }
    return PhoneDialog::eventFilter(watched, event);
}

void TOfferForm1::closePlayer()
{
    if (!MediaPlayer1)
        return;
    MediaPlayer1->stop();
    delete MediaPlayer1;
    MediaPlayer1 = nullptr;
    // m_output was deleted together with its parent player, so only the pointer is cleared here.
    m_output = nullptr;
}

void TOfferForm1::done(int result)
{
    // Every way of closing (OK, Cancel, Escape) ends in done, so no playing outlives the window.
    closePlayer();
    PhoneDialog::done(result);
}

} // namespace teldrum
