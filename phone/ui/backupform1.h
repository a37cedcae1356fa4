#pragma once

#include "phone/ui/phonedialog.h"

class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace teldrum {

class TDM1;

// The backup window: makes a backup of the program's database in a chosen
// folder ("BackUp/" inside it) or restores one from a chosen folder. Both go
// through SQLite's online backup, so the database stays open and in use.
class TBackUpForm1 : public PhoneDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        BackUp,
        Restore,
    };
    TBackUpForm1(TDM1 &dm, Mode mode, QWidget *parent = nullptr);

    // Chooses the folder as the folder tree does.
    void setFolder(const QString &folder);

    QGroupBox *GroupBox1 = nullptr;
    QTreeView *DirectoryListBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "تاييد"
    QPushButton *BitBtn2 = nullptr; // "انصراف"

    // A restore folder holds fewer files than this.
    static constexpr int kMaxRestoreFiles = 50;

public slots:
    void BitBtn1Click();

private:
    void CreateBackUp();
    void ReStoreBackUp();

    TDM1 &m_dm;
    Mode m_mode;
    QFileSystemModel *m_model = nullptr;
};

} // namespace teldrum
