#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QFileSystemModel;
class QLabel;
class QProgressBar;
class QSortFilterProxyModel;

namespace Ui {
class BackUpForm1;
}

namespace korvalis {

// The small window that shows a long piece of work going on: it stays on
// top, says "Copying ..." and carries a bar from 0 to 100.
class TCopyProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TCopyProgress(QWidget *parent = nullptr);

    QLabel *Animate1;
    QProgressBar *ProgressBar1;

    // Shows the window when it is hidden, sets the bar and paints it at once.
    void UpdateProgress(int percent);
};

// Shows a progress window from its construction to its end, whatever way
// the work ends (a return, an exception).
class ProgressGuard
{
public:
    explicit ProgressGuard(QWidget *parent = nullptr);
    ~ProgressGuard();
    ProgressGuard(const ProgressGuard &) = delete;
    ProgressGuard &operator=(const ProgressGuard &) = delete;
    void set(int percent) { m_window->UpdateProgress(percent); }
    TCopyProgress *window() const { return m_window; }

private:
    TCopyProgress *m_window;
};

// Backups of the period, restores from one, and the choice of a backup to
// view: one window set up for one of the three tasks. The server writes and
// replaces the period's files (BackUpAcc, RestoreAcc); this window only
// chooses the folder and the file and shows the outcome.
class TBackUpForm1 : public TBaseForm
{
    Q_OBJECT
public:
    enum class Task
    {
        BackUp,
        Restore,
        View
    };

    explicit TBackUpForm1(QWidget *parent = nullptr);
    ~TBackUpForm1() override;

    std::unique_ptr<Ui::BackUpForm1> ui;

    Task task() const { return m_task; }
    // Set up for one task without showing the window (Enter, tests).
    void setTask(Task task);
    // The chosen folder; the path field follows it.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    // The path field (the user may have edited it).
    QString pathText() const;
    // The file chosen in the file list (its full path), empty when none.
    QString selectedFile() const;
    // The file a restore reads: the one the path field names, typed there
    // (a path of its own, or a name in the folder shown) or put there by
    // choosing it in the file list; while the field names a folder, the file
    // chosen in the list. Empty when there is none.
    QString restoreFile() const;

    // The three tasks, each shown modally; view() answers whether the window
    // was confirmed.
    Q_INVOKABLE void BackUp1();
    Q_INVOKABLE void Restore1();
    Q_INVOKABLE bool view();
    // Viewing a backup, up to the server's switch: the window in its view
    // task; on confirmation and the operator's yes, the chosen folder's
    // databases are copied into BK/ and the data source "KorvalisBackUp"
    // names the chosen file's copy. True when that is done.
    Q_INVOKABLE bool CopyForViewing();

    // Writes the value BackUp of "Korvalis\Info" (errors are logged).
    static void SetBackUp(bool flag);
    // Copies every database file ("*.db") of `source` into `target`,
    // replacing files of the same names, with the progress window up. True
    // when every copy succeeded; a failed copy does not stop the others.
    static bool CopyFilesFromTo(const QString &source, const QString &target, QWidget *parent = nullptr);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void DirectoryListBox1Change();

private:
    void fillFiles();
    void backUpConfirmed();
    void restoreConfirmed();

    Task m_task = Task::BackUp;
    QString m_folder;
    QFileSystemModel *m_dirs = nullptr;
    QSortFilterProxyModel *m_folders = nullptr;
};

} // namespace korvalis
