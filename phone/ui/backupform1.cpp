/*
 * Backs up or restores the TDM1 database through a dialog. A folder tree that lists only
 * directories drives setFolder, which fills the read-only path edit and enables the confirm
 * button. Confirming runs CreateBackUp or ReStoreBackUp according to the mode, then accepts the
 * dialog whatever the outcome, because each of them reports its own result. A backup writes
 * TDM1::kBackupFile into "BackUp/" under the chosen folder. A restore first copies the current
 * data into "DB/" there and reloads that copy if the restore fails.
 */
#include "phone/ui/backupform1.h"

#include "common/ui/tmb.h"
#include "phone/core/dm1.h"
#include "phone/ui/catalogue.h"

#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace teldrum {

using korvalis::MB;

namespace {

// The common opening of both restore failure messages; any error text follows it on a new line.
const char16_t *const kFailed = u"عمليات انجام نشد";

// No is the default button, so pressing Enter answers No; only an explicit Yes returns true.
bool ask(QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void inform(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

TBackUpForm1::TBackUpForm1(TDM1 &dm, Mode mode, QWidget *parent) : PhoneDialog(parent), m_dm(dm), m_mode(mode)
{
    setObjectName(QStringLiteral("BackUpForm1"));
    const bool backup = mode == Mode::BackUp;
    setWindowTitle(backup ? QStringLiteral("تهيه نسخه پشتيبان")
                          : QStringLiteral("باز گرداندن اطلاعات پشتيبان"));
    resize(520, 420);
    auto *layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(backup ? QStringLiteral("تهيه نسخه پشتيبان در  : ")
                                     : QStringLiteral("باز گرداندن اطلاعات پشتيبان از : "),
                              this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *group = new QVBoxLayout(GroupBox1);
    m_model = new QFileSystemModel(this);
    // Folders and drives only, without "." and "..", so nothing in the tree is a file.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(GroupBox1);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setLayoutDirection(Qt::LeftToRight);
    DirectoryListBox1->setModel(m_model);
    // Only column 0, the name, stays visible; size, type and date are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->header()->hide();
    group->addWidget(DirectoryListBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setLayoutDirection(Qt::LeftToRight);
    Edit1->setReadOnly(true);
    group->addWidget(Edit1);
    layout->addWidget(GroupBox1);
    auto *buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("تاييد"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("انصراف"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    // Any move of the tree's current item, by click or by keys, chooses that folder again.
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) { setFolder(m_model->filePath(index)); });
    connect(BitBtn1, &QPushButton::clicked, this, &TBackUpForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The start is the user's home folder. setFolder is also called directly, so the edit and the
    // button hold it whether or not the tree reports a change.
    const QString start = QDir::homePath();
    DirectoryListBox1->setCurrentIndex(m_model->index(start));
    setFolder(start);
}

void TBackUpForm1::setFolder(const QString &folder)
{
    // cleanPath drops a trailing slash except on the root, so one is added back: "/home/u" becomes
    // "/home/u/", while "/" stays "/".
    QString f = QDir::cleanPath(folder);
    if (!f.endsWith(u'/'))
        f += u'/';
    if (m_mode == Mode::BackUp) {
        // A backup always goes to "BackUp/" under the chosen folder, e.g. "/home/u/BackUp/". The
        // button is always enabled because mkpath creates the folder later.
        Edit1->setText(f + QStringLiteral("BackUp/"));
        BitBtn1->setEnabled(true);
        return;
    }
    Edit1->setText(f);
    // A restore is offered only when a file named kBackupFile, in any letter case, is present and
    // the folder, hidden files included, holds fewer than kMaxRestoreFiles files. With 50 files
    // the button stays off even when the backup is there.
    const QStringList files = QDir(f).entryList(QDir::Files | QDir::Hidden);
    bool has = false;
    for (const QString &name : files)
        has = has || name.compare(TDM1::kBackupFile, Qt::CaseInsensitive) == 0;
    BitBtn1->setEnabled(has && files.size() < kMaxRestoreFiles);
}

void TBackUpForm1::BitBtn1Click()
{
    if (m_mode == Mode::BackUp) {
        CreateBackUp();
        accept();
    } else {
        ReStoreBackUp();
        accept();
    }
}

void TBackUpForm1::CreateBackUp()
{
    const QString folder = Edit1->text();
    // The question names the target folder; answering No returns before any folder or file is
    // made.
    if (!CreateError(Msg::CopyIntoQuestion, folder))
        return;
    QString error;
    // When mkpath fails, BackUpTo is never called and error stays empty, so only the bare failure
    // text shows.
    const bool ok = QDir().mkpath(folder) && m_dm.BackUpTo(folder + TDM1::kBackupFile, &error);
    if (ok)
        MB->ShowMessage(QStringLiteral("تهيه اطلاعات پشتيبان با موفقيت انجام شد"));
    else
        MB->ShowMessage(QStringLiteral("تهيه اطلاعات پشتيبان امكان پذير نيست") +
                        (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
}

void TBackUpForm1::ReStoreBackUp()
{
    // Two confirmations in turn; No to either returns before anything is copied or replaced.
    if (!ask(this, QStringLiteral("Do you want To ReStore BackUp?\r\r\nآيا اطلاعات پشتيبان برگردانده شود؟"),
             QStringLiteral("Question"), QMessageBox::Question) ||
        !ask(this,
             QStringLiteral(
                 "if You Restore BackUp All of Your Availible Data Will Be Lose. Do You Want To "
                 "Continue?\r\r\nبا باز گرداندن اطلاعات پشتيبان كليه اطلاعات جاري از بين خواهد رفت. "
                 "آيا ادامه مي دهيد؟"),
             QStringLiteral("Warning"), QMessageBox::Warning))
        return;
    const QString folder = Edit1->text();
    QDir dir(folder);
    // The default name is replaced by the real file whose name matches in any case, so
    // "backup.db"-style differences in letter case still restore.
    QString backup = folder + TDM1::kBackupFile;
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.compare(TDM1::kBackupFile, Qt::CaseInsensitive) == 0)
            backup = folder + name;
    }
    // A safety copy of the current data first, in "DB/" of the backup folder.
    const QString safety = folder + QStringLiteral("DB/") + TDM1::kBackupFile;
    QString error;
    // The restore starts only after the current data has been copied into "DB/"; if that copy
    // cannot be made, nothing is replaced.
    if (!QDir().mkpath(folder + QStringLiteral("DB")) || !m_dm.BackUpTo(safety, &error)) {
        inform(this,
               QString::fromUtf16(kFailed) + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
        return;
    }
    if (m_dm.RestoreFrom(backup, &error)) {
        inform(this, QStringLiteral("اطلاعات پشتيبان با موفقيت باز گردانده شد"));
        return;
    }
    // After a failed restore the safety copy is loaded back. That reload's own error lands in
    // again and is not shown; the message carries the first restore's error.
    QString again;
    m_dm.RestoreFrom(safety, &again);
    inform(this, QString::fromUtf16(kFailed) + QStringLiteral("\n") + error);
}

} // namespace teldrum
