/*
 * Edits which menu items an access level forbids. The working string m_codes holds the forbidden
 * items as four-digit codes laid end to end. Three check lists show the bar's menus and two levels
 * of submenus, and every mark is read from that string. Unchecking an item adds its code and
 * checking it removes it, unless m_filling is set while the window fills lists itself. Choosing a
 * level in the combo loads its string from DM1->AL; saving splits the string over the level's two
 * fields and applies it to the server, after which the levels are read again.
 */
#include "client/admin/access/accesslevelform1.h"

#include "client/admin/access/levellist.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "platform/core/menucodes.h"
#include "platform/core/wire/client.h"
#include "ui_accesslevelform1.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

namespace korvalis {

namespace {

// Each list entry keeps the objectName of its action under this role, so that MainForm->menu can
// find its submenu.
constexpr int kNameRole = Qt::UserRole;
// Client question "آيا اطلاعات ثبت شود؟".
const QString kNewLevelName = QStringLiteral("سطح دسترسي جديد");
// Shown when the working string holds more codes than kMaxMenuCodes; %1 is that limit.
const QString kTooMany =
    QStringLiteral("اين سطح دسترسي بيش از %1 گزينه ممنوع دارد و ثبت نشد؛ تعدادي از گزينه ها را مجاز كنيد.");

// The named field of the dataset's current row, as text.
QString field(ClientDataSet *ds, const char *name)
{
    return ds->FieldByName(QString::fromLatin1(name)).AsString();
}

} // namespace

TAccessLevelForm1::TAccessLevelForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::AccessLevelForm1>())
{
    ui->setupUi(this);
    connect(ui->DBLookupComboBox1, &QComboBox::activated, this, &TAccessLevelForm1::DBLookupComboBox1Click);
    connect(ui->MainMenu, &QListWidget::itemClicked, this, &TAccessLevelForm1::MainMenuClick);
    connect(ui->SubMenu1, &QListWidget::itemClicked, this, &TAccessLevelForm1::SubMenu1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAccessLevelForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TAccessLevelForm1::BitBtn2Click);
    // The itemChanged handlers below ignore changes made while m_filling is set, so filling a list
    // never writes marks back into m_codes.
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // A changed mark goes into the working string at once.
    for (QListWidget *list : {ui->MainMenu, ui->SubMenu1, ui->SubMenu2}) {
        connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *entry) {
            if (!m_filling)
                AddOrRemove(GetCompenentIndex(entry->text()), entry->checkState() == Qt::Checked);
        });
    }
    // The menus of the bar, all allowed until a level is chosen.
    if (MainForm) {
        m_filling = true;
        for (QAction *top : MainForm->menuBar()->actions()) {
            auto *entry = new QListWidgetItem(top->text(), ui->MainMenu);
            entry->setData(kNameRole, top->objectName());
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(Qt::Checked);
        }
        m_filling = false;
    }
}

TAccessLevelForm1::~TAccessLevelForm1()
{
    if (DM1)
        DM1->AL->Close();
}

QString TAccessLevelForm1::GetCompenentIndex(const QString &caption)
{
    // The caption's menu code as four zero-padded digits, for example 37 gives "0037". Without
    // MainForm every caption maps to "0000".
    const int code = MainForm ? MainForm->menuCodeOfCaption(caption) : 0;
    return QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0'));
}

void TAccessLevelForm1::AddOrRemove(const QString &code, bool allowed)
{
    // present means the code is already forbidden. Only a real change edits the string, so the
    // same mark given twice neither adds a duplicate nor removes anything.
    const bool present = !MenuItemChecked(code);
    if (!allowed && !present) {
        m_codes += code;
    } else if (allowed && present) {
        // The search steps four characters at a time, so it only matches whole codes and never
        // straddles two codes, such as "0012" inside "10012...".
        for (qsizetype i = 0; i + 4 <= m_codes.size(); i += 4) {
            if (QStringView(m_codes).mid(i, 4) == code) {
                m_codes.remove(i, 4);
                break;
            }
        }
    }
}

bool TAccessLevelForm1::MenuItemChecked(const QString &code) const
{
    // An item is allowed, and so checked, exactly when its code is absent from m_codes.
    for (qsizetype i = 0; i + 4 <= m_codes.size(); i += 4) {
        if (QStringView(m_codes).mid(i, 4) == code)
            return false;
    }
    return true;
}

void TAccessLevelForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    loadLevels();
}

void TAccessLevelForm1::loadLevels()
{
    // The combo is filled again keeping the level it had, and that level is then loaded.
    fillLevelCombo(ui->DBLookupComboBox1, ui->DBLookupComboBox1->currentData());
    DBLookupComboBox1Click();
}

void TAccessLevelForm1::DBLookupComboBox1Click()
{
    ClientDataSet *al = DM1->AL;
    const QVariant level = ui->DBLookupComboBox1->currentData();
    if (!level.isValid() || !al->Locate(QStringLiteral("AccessLevel"), level))
        return;
    m_codes = field(al, "Access1") + field(al, "Access2");
    ui->Edit1->setText(field(al, "AccessName"));
    markAll();
    // Level 1 cannot be edited here.
    ui->Panel1->setEnabled(level.toInt() != 1);
}

void TAccessLevelForm1::markAll()
{
    mark(ui->MainMenu);
    mark(ui->SubMenu1);
    mark(ui->SubMenu2);
}

void TAccessLevelForm1::mark(QListWidget *list)
{
    m_filling = true;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *entry = list->item(i);
        // A code absent from the working string is shown as checked.
        entry->setCheckState(MenuItemChecked(GetCompenentIndex(entry->text())) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void TAccessLevelForm1::writeState(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *entry = list->item(i);
        // Pushes the marks of a list into m_codes before the list is cleared.
        AddOrRemove(GetCompenentIndex(entry->text()), entry->checkState() == Qt::Checked);
    }
}

// The items of a menu the operator can reach: no separators, no exit or
// help entries, nothing hidden or disabled in the main window.
void TAccessLevelForm1::listItems(QListWidget *list, QMenu *menu)
{
    m_filling = true;
    list->clear();
    if (menu) {
        for (QAction *a : menu->actions()) {
            const QString caption = MainForm->itemCaption(a->objectName());
            if (a->isSeparator() || caption == QStringLiteral("خروج") ||
                caption == QStringLiteral("راهنما") || !a->isVisible() || !a->isEnabled())
                continue;
            auto *entry = new QListWidgetItem(caption, list);
            entry->setData(kNameRole, a->objectName());
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(MenuItemChecked(GetCompenentIndex(caption)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_filling = false;
}

void TAccessLevelForm1::MainMenuClick(QListWidgetItem *entry)
{
    // The submenu marks are saved before the lists are cleared. Submenus are listed only for a
    // checked entry, because a forbidden menu's items need no marks.
    writeState(ui->SubMenu1);
    writeState(ui->SubMenu2);
    ui->SubMenu1->clear();
    ui->SubMenu2->clear();
    if (entry && entry->checkState() == Qt::Checked)
        listItems(ui->SubMenu1, MainForm->menu(entry->data(kNameRole).toString()));
}

void TAccessLevelForm1::SubMenu1Click(QListWidgetItem *entry)
{
    writeState(ui->SubMenu2);
    ui->SubMenu2->clear();
    if (entry && entry->checkState() == Qt::Checked)
        listItems(ui->SubMenu2, MainForm->menu(entry->data(kNameRole).toString()));
}

void TAccessLevelForm1::BitBtn1Click()
{
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    const QVariant level = ui->DBLookupComboBox1->currentData();
    if (!level.isValid())
        return;
    // Codes past the hundredth would be lost and their items allowed: the
    // level is not saved.
    if (m_codes.size() > 4 * kMaxMenuCodes) {
        // MB can be null; the save is refused without a message then.
        if (MB)
            MB->ShowMessage(kTooMany.arg(kMaxMenuCodes));
        return;
    }
    // The name and the forbidden codes go in the level's one row, applied
    // over the level as this window read it: a level another administrator
    // changed since is refused, and the levels are read again.
    ClientDataSet *al = DM1->AL;
    // After a successful save the reload rereads m_codes from the server, and keep puts back the
    // exact working string.
    const QString keep = m_codes;
    const bool saved = saveGuarded(
        [&] {
            if (al->Locate(QStringLiteral("AccessLevel"), level)) {
                al->Edit();
                al->FieldByName(QStringLiteral("AccessName")).setAsString(ui->Edit1->text());
                // Each field takes 200 characters, which is fifty codes. Access2 begins where
                // Access1 ends.
                al->FieldByName(QStringLiteral("Access1")).setAsString(m_codes.left(200));
                al->FieldByName(QStringLiteral("Access2")).setAsString(m_codes.mid(200, 200));
                al->Post();
            }
            // Any pending row, including a level appended by BitBtn2Click, reaches the server only
            // here. The first update error is thrown, and the second lambda then cancels the
            // pending changes.
            if (al->ChangeCount() > 0 && al->ApplyUpdates(0) > 0)
                throw ServerError(QStringLiteral("server"), al->UpdateErrors().first().failure);
        },
        [al] { al->CancelUpdates(); });
    try {
        // Reopened whether or not the save worked, so a refused level shows what the server holds.
        al->Close();
        al->Open();
        loadLevels();
        if (saved)
            m_codes = keep;
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    ui->DBLookupComboBox1->setFocus();
}

void TAccessLevelForm1::BitBtn2Click()
{
    ClientDataSet *al = DM1->AL;
    int highest = 0;
    for (al->First(); !al->Eof(); al->Next())
        highest = qMax(highest, al->FieldByName(QStringLiteral("AccessLevel")).AsInteger());
    // The new level number is one above the highest held, for example levels 1, 2 and 5 give 6.
    // The row is only pending until the next save.
    const int level = highest + 1;
    al->Append();
    al->FieldByName(QStringLiteral("AccessLevel")).setAsInteger(level);
    al->FieldByName(QStringLiteral("AccessName")).setAsString(kNewLevelName);
    al->Post();
    // The working string stays: the new level takes the rights shown.
    ui->DBLookupComboBox1->addItem(kNewLevelName, level);
    ui->DBLookupComboBox1->setCurrentIndex(ui->DBLookupComboBox1->count() - 1);
    ui->Edit1->setText(kNewLevelName);
    ui->Panel1->setEnabled(true);
    ui->Edit1->setFocus();
}

} // namespace korvalis
