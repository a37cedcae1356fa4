#include "client/admin/backup/backupform1.h"

#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/failuremessages.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
#include "platform/core/wire/client.h"
#include "platform/ui/persiankeymap.h"
#include "ui_backupform1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStorageInfo>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>

namespace korvalis {

namespace {

const QString kBackUpDone = QStringLiteral("تهيه اطلاعات پشتيبان با موفقيت انجام شد");
const QString kBackUpFailed = QStringLiteral("تهيه اطلاعات پشتيبان امكان پذير نيست");
const QString kRestoreDone = QStringLiteral("اطلاعات پشتيبان با موفقيت باز گردانده شد");
const QString kFailed = QStringLiteral("عمليات انجام نشد");

// The database files of a folder, by name.
QStringList databaseFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files | QDir::Readable, QDir::Name);
}

void showText(const QString &text)
{
    if (MB)
        MB->ShowMessage(text);
}

// What the operator reads of a backup or restore that failed: the server's
// refusal in its words (naming the file where it is about one), else
// `otherwise`.
QString failureShown(const std::exception &e, const QString &otherwise)
{
    const auto *server = dynamic_cast<const ServerError *>(&e);
    return server && server->code() == QLatin1String("server") ? failureMessage(e) : otherwise;
}

} // namespace

// ---- progress ------------------------------------------------------------------------

TCopyProgress::TCopyProgress(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CopyProgress"));
    setWindowTitle(QStringLiteral("Copying ..."));
    setLayoutDirection(Qt::LeftToRight);
    auto *layout = new QVBoxLayout(this);
    Animate1 = new QLabel(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setAlignment(Qt::AlignCenter);
    Animate1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(Animate1);
    layout->addWidget(ProgressBar1);
    resize(320, 110);
}

void TCopyProgress::UpdateProgress(int percent)
{
    if (isHidden())
        show();
    ProgressBar1->setValue(qBound(0, percent, 100));
    repaint();
    // Painted now, while the work goes on; what the operator types waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ProgressGuard::ProgressGuard(QWidget *parent) : m_window(new TCopyProgress(parent))
{
    m_window->UpdateProgress(0);
}

ProgressGuard::~ProgressGuard()
{
    m_window->close();
    delete m_window;
}

// ---- the window ----------------------------------------------------------------------

namespace {

// The first column of a file system model: the names.
class FolderNames : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsColumn(int column, const QModelIndex &) const override { return column == 0; }
};

} // namespace

TBackUpForm1::TBackUpForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::BackUpForm1>())
{
    ui->setupUi(this);
    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_dirs->setRootPath(QDir::rootPath());
    // The tree holds the folders' names only (not their sizes, kinds and
    // dates), so that it reports no column it does not show.
    m_folders = new FolderNames(this);
    m_folders->setSourceModel(m_dirs);
    ui->DirectoryListBox1->setModel(m_folders);
    connect(ui->DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TBackUpForm1::DirectoryListBox1Change);
    // The folders are read in the background: the chosen one is shown once
    // its parents are there.
    connect(m_dirs, &QFileSystemModel::directoryLoaded, this, [this] {
        const QSignalBlocker block(ui->DirectoryListBox1->selectionModel());
        const QModelIndex index = m_folders->mapFromSource(m_dirs->index(m_folder));
        ui->DirectoryListBox1->setCurrentIndex(index);
        ui->DirectoryListBox1->scrollTo(index);
    });
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            ui->DriveComboBox1->addItem(volume.rootPath());
    }
    connect(ui->DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { setFolder(ui->DriveComboBox1->itemText(index)); });
    // A path is typed as the machine's keyboard gives it: the Persian map
    // would turn the Latin letters of its folders into Persian ones.
    PersianKeyMap::setEnglishOnly(ui->Edit1);
    // A file chosen for a restore shows in the path field, which is what the
    // restore reads.
    connect(ui->FileListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_task == Task::Restore && !selectedFile().isEmpty())
            ui->Edit1->setText(selectedFile());
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TBackUpForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TBackUpForm1::BitBtn2Click);
    setFolder(QDir::homePath());
}

TBackUpForm1::~TBackUpForm1() = default;

void TBackUpForm1::setTask(Task task)
{
    m_task = task;
    switch (task) {
    case Task::BackUp:
        setWindowTitle(QStringLiteral("تهيه نسخه پشتيبان"));
        ui->GroupBox1->setTitle(QStringLiteral("تهيه نسخه پشتيبان در "));
        break;
    case Task::Restore:
        setWindowTitle(QStringLiteral("باز گرداندن اطلاعات پشتيبان"));
        ui->GroupBox1->setTitle(QStringLiteral("باز گرداندن اطلاعات پشتيبان از : "));
        break;
    case Task::View:
        setWindowTitle(QStringLiteral("مشاهده اطلاعات پشتيبان"));
        ui->GroupBox1->setTitle(QStringLiteral("مشاهده اطلاعات پشتيبان"));
        break;
    }
    // The path field has no label of its own: the group's caption names it.
    ui->Edit1->setAccessibleName(ui->GroupBox1->title().trimmed());
    setFolder(m_folder);
}

void TBackUpForm1::setFolder(const QString &folder)
{
    m_folder = QDir::cleanPath(folder);
    {
        const QSignalBlocker block(ui->DirectoryListBox1->selectionModel());
        const QModelIndex index = m_folders->mapFromSource(m_dirs->index(m_folder));
        ui->DirectoryListBox1->setCurrentIndex(index);
        ui->DirectoryListBox1->scrollTo(index);
    }
    QString path = m_folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // A backup goes into a folder of its working day.
    if (m_task == Task::BackUp)
        path += QStringLiteral("Bk%1/").arg(State.WorkingDate, 8, 10, QLatin1Char('0'));
    ui->Edit1->setText(path);
    fillFiles();
}

// Each file of the folder, with the period it holds where its name says
// ("BKDB14050315_9_5_0_P2.db" holds period 2); the item keeps the bare name.
void TBackUpForm1::fillFiles()
{
    static const QRegularExpression numbered(QStringLiteral(R"(_P(\d+)\.db$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    ui->FileListBox1->clear();
    for (const QString &name : databaseFiles(m_folder)) {
        const QRegularExpressionMatch m = numbered.match(name);
        auto *item = new QListWidgetItem(
            m.hasMatch() ? QStringLiteral("%1   (دوره %2)").arg(name, m.captured(1)) : name,
            ui->FileListBox1);
        item->setData(Qt::UserRole, name);
    }
}

QString TBackUpForm1::pathText() const
{
    return ui->Edit1->text();
}

QString TBackUpForm1::selectedFile() const
{
    const QList<QListWidgetItem *> chosen = ui->FileListBox1->selectedItems();
    if (chosen.isEmpty())
        return QString();
    const QListWidgetItem *item = chosen.first();
    return m_folder + (m_folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           item->data(Qt::UserRole).toString();
}

QString TBackUpForm1::restoreFile() const
{
    const QString typed = ui->Edit1->text().trimmed();
    if (!typed.isEmpty() && !typed.endsWith(QLatin1Char('/'))) {
        const QString path = QDir::cleanPath(QDir(m_folder).absoluteFilePath(typed));
        if (!QFileInfo(path).isDir())
            return path;
    }
    return selectedFile();
}

void TBackUpForm1::DirectoryListBox1Change()
{
    const QString folder = m_dirs->filePath(m_folders->mapToSource(ui->DirectoryListBox1->currentIndex()));
    if (!folder.isEmpty() && folder != m_folder)
        setFolder(folder);
}

void TBackUpForm1::BackUp1()
{
    setTask(Task::BackUp);
    exec();
}

void TBackUpForm1::Restore1()
{
    setTask(Task::Restore);
    exec();
}

bool TBackUpForm1::view()
{
    setTask(Task::View);
    return exec() == QDialog::Accepted;
}

bool TBackUpForm1::CopyForViewing()
{
    if (!view())
        return false;
    const QString folder = pathText();
    const QString file = QFileInfo(selectedFile()).fileName();
    if (folder.isEmpty() || file.isEmpty() || !MB)
        return false;
    if (!MB->MessageBox(QStringLiteral("آيا تمايل به مشاهده اطلاعات پشتيبان داريد؟"), QStringLiteral("تاييد"),
                        true))
        return false;
    const QString viewing = Home::dir(QStringLiteral("BK"));
    if (!CopyFilesFromTo(QDir::cleanPath(folder), viewing, parentWidget()))
        return false;
    QString error;
    if (!DataSources().setDbq(DataSources::BackUp, QDir(viewing).filePath(file), &error)) {
        AddException(error);
        return false;
    }
    return true;
}

void TBackUpForm1::BitBtn1Click()
{
    if (m_task == Task::BackUp)
        backUpConfirmed();
    else if (m_task == Task::Restore)
        restoreConfirmed();
    accept();
}

void TBackUpForm1::BitBtn2Click()
{
    reject();
}

// The server writes the backup into the path field's folder (made when
// missing) under a name of its own; it answers once the copy is whole.
void TBackUpForm1::backUpConfirmed()
{
    const QString path = ui->Edit1->text();
    if (!ClientCreateError(ClientMessage::CopyIntoQuestion, path))
        return;
    QString shown;
    {
        ProgressGuard progress(this);
        try {
            const QString made = DM1->call(u"BackUpAcc", {{u"Folder", path}}).toString();
            progress.set(100);
            shown = kBackUpDone + QStringLiteral(":\n") + QFileInfo(made).fileName();
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
            shown = failureShown(e, kBackUpFailed);
        }
    }
    showText(shown);
}

// The server restores the chosen file (restoreFile) over the period, after
// a safety copy in the file's folder; a backup of this period from before
// its title or dates were corrected comes back only once the operator
// agrees to the server's question. Then the operator is told when the
// administrator's password changed with it, and logs in again, whatever came
// of it.
void TBackUpForm1::restoreConfirmed()
{
    if (!MB)
        return;
    if (!MB->MessageBox(QStringLiteral("Do you want To ReStore BackUp?\nآيا اطلاعات پشتيبان برگردانده شود؟"),
                        QStringLiteral("Question"), true))
        return;
    if (!MB->MessageBox(
            QStringLiteral("if You Restore BackUp All of Your Availible Data Will Be Lose. Do You "
                           "Want To Continue?\nبا باز گرداندن اطلاعات پشتيبان كليه اطلاعات جاري از "
                           "بين خواهد رفت. آيا ادامه مدهيد؟"),
            QStringLiteral("Warning"), true))
        return;
    const QString file = restoreFile();
    QString agreed;
    for (;;) {
        std::optional<CallResult> restored;
        QString shown;
        {
            ProgressGuard progress(this);
            try {
                restored = DM1->call(u"RestoreAcc", {{u"FileName", file}, {u"AsRead", agreed}});
                progress.set(100);
            } catch (const std::exception &e) {
                AddException(QString::fromUtf8(e.what()));
                shown = failureShown(e, kFailed);
            }
        }
        if (restored && !restored->out<QString>(u"Question").isEmpty()) {
            // Asked first: nothing was written.
            if (!ClientCreateError(ClientMessage::RestoreCorrectedQuestion,
                                   restored->out<QString>(u"Question")))
                break;
            agreed = restored->out<QString>(u"AsRead");
            continue;
        }
        showText(restored ? kRestoreDone : shown);
        if (restored && restored->out<bool>(u"AdminPasswordChanged"))
            ClientCreateError(restored->out<bool>(u"AdminPasswordEmpty")
                                  ? ClientMessage::RestoredEmptyAdminPassword
                                  : ClientMessage::RestoredAdminPassword);
        break;
    }
    if (MainForm)
        MainForm->N138Click();
}

void TBackUpForm1::SetBackUp(bool flag)
{
    Registry reg;
    const QString key = QStringLiteral("Korvalis\\Info");
    if (!reg.keyExists(key))
        reg.createKey(key);
    if (!reg.writeBool(key, QStringLiteral("BackUp"), flag))
        AddException(QStringLiteral("Cannot write the value BackUp of %1 in %2").arg(key, reg.file()));
}

bool TBackUpForm1::CopyFilesFromTo(const QString &source, const QString &target, QWidget *parent)
{
    bool ok = true;
    ProgressGuard progress(parent);
    try {
        Home::makeDir(target);
        const QStringList files = databaseFiles(source);
        for (int i = 0; i < files.size(); ++i) {
            const QString from = QDir(source).filePath(files.at(i));
            const QString to = QDir(target).filePath(files.at(i));
            const QString part = to + QStringLiteral(".part");
            QFile::remove(part);
            // A journal left beside an older copy of the same name must not
            // be read into the new one.
            bool copied = QFile::copy(from, part) && (!QFile::exists(to) || QFile::remove(to));
            if (copied) {
                QFile::remove(to + QStringLiteral("-wal"));
                QFile::remove(to + QStringLiteral("-shm"));
                copied = QFile::rename(part, to);
            }
            if (copied) {
                Home::restrictFile(to);
            } else {
                QFile::remove(part);
                AddException(QStringLiteral("Cannot copy %1 to %2").arg(from, to));
                ok = false;
            }
            progress.set(int((i + 1) * 100 / files.size()));
        }
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        ok = false;
    }
    return ok;
}

} // namespace korvalis
