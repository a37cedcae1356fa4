// Session steps of the main window about the operator's rights, options and
// backup mode. What they apply to the menu grows with the menu.

#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/storedreports.h"
#include "common/core/numbers.h"
#include "platform/core/menucodes.h"
#include "ui_mainform.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace korvalis {

// The operator's access level: the level and its name in status panel 2
// ("برنامه نويس" in programmer mode), the menu items the level forbids, the
// administrator's flag and items, the bank-balance warning, and the toolbar
// buttons after their items. An operator that is not in the list ends the
// program.
void TMainForm::SetAccessLevel()
{
    ClientDataSet *op = DM1->OP;
    op->Close();
    op->Open();
    if (!op->Locate(QStringLiteral("UserID"), State.CurrentUserID)) {
        TerminateApplication();
    } else {
        State.UserAccessLevel = op->FieldByName(QStringLiteral("AccessLevel")).AsInteger();
        const QString name = op->FieldByName(QStringLiteral("FirstName")).AsString() + QLatin1Char(' ') +
                             op->FieldByName(QStringLiteral("LastName")).AsString();
        ClientDataSet *al = DM1->AL;
        al->Close();
        al->Open();
        if (al->Locate(QStringLiteral("AccessLevel"), State.UserAccessLevel)) {
            setPanelText(2, State.ProgrammerMode
                                ? QStringLiteral("برنامه نويس")
                                : name + QStringLiteral(" ( ") +
                                      al->FieldByName(QStringLiteral("AccessName")).AsString() +
                                      QStringLiteral(" )"));
            for (QAction *a : std::as_const(m_items))
                a->setEnabled(true);
            for (QAction *a : std::as_const(m_popupItems))
                a->setEnabled(true);
            DisableMenuItem(al->FieldByName(QStringLiteral("Access1")).AsString());
            DisableMenuItem(al->FieldByName(QStringLiteral("Access2")).AsString());
            State.UserIsAdministrator = State.UserAccessLevel == 1;
            // Levels, storage rights and hidden accounts are the administrator's.
            for (const char *admin : {"N98", "N115", "N252"}) {
                if (QAction *a = item(QString::fromLatin1(admin)))
                    a->setEnabled(a->isEnabled() && State.UserIsAdministrator);
            }
            if (State.UserIsAdministrator) {
                const QString prefix = QStringLiteral("كمبود موجودي ");
                ui->Label2->setText(prefix + DM1->call(u"BankWarning", {}).toString());
                ui->Label2->adjustSize();
                ui->Label2->move((ui->ClientArea->width() - ui->Label2->width()) / 2, ui->Label2->y());
                State.BankShortageAlarm = ui->Label2->text() != prefix;
            } else {
                State.BankShortageAlarm = false;
            }
        }
    }
    // The toolbar buttons follow their items.
    static const std::pair<const char *, const char *> kFollow[] = {
        {"SpeedButton1", "N149"},  {"SpeedButton19", "N6"},  {"SpeedButton18", "N5"},
        {"SpeedButton17", "N200"}, {"SpeedButton12", "N89"}, {"SpeedButton15", "N83"},
    };
    for (const auto &[buttonName, itemName] : kFollow) {
        QToolButton *b = button(QString::fromLatin1(buttonName));
        const QString follows = QString::fromLatin1(itemName);
        if (b)
            b->setEnabled(follows == QLatin1String("N149") ? itemOffered(follows)
                                                           : item(follows) && item(follows)->isEnabled());
    }
}

void TMainForm::DisableMenuItem(const QString &codes)
{
    for (qsizetype i = 0; i + 4 <= codes.size(); i += 4) {
        const int code = int(StrToInt1(codes.mid(i, 4)));
        if (code <= 0)
            continue;
        const MenuCode *entry = menuCodeEntry(code);
        if (!entry)
            continue;
        const QString name = QString::fromUtf16(entry->name);
        // A menu's direct items, then the entry itself; deeper items
        // cannot be reached once their menu is closed.
        if (QMenu *m = menu(name)) {
            for (QAction *a : m->actions())
                a->setEnabled(false);
        }
        if (QAction *a = item(name))
            a->setEnabled(false);
    }
}

int TMainForm::menuCodeOfCaption(const QString &caption) const
{
    for (const MenuCode &c : menuCodes()) {
        if (item(QString::fromUtf16(c.name)) && itemCaption(QString::fromUtf16(c.name)) == caption)
            return c.code;
    }
    return 0;
}

QString TMainForm::itemCaption(const QString &name) const
{
    const QAction *a = item(name);
    return a ? a->text().section(QLatin1Char('\t'), 0, 0) : QString();
}

// The stored reports' menu: no stored reports yet.
// The stored reports under N174, after N173, made anew at each start of a
// session (the list may have changed since the last one).
void TMainForm::CreateDynamicReportsMenu()
{
    qDeleteAll(m_reportItems);
    m_reportItems = korvalis::CreateDynamicReportsMenu(m_menus.value(QStringLiteral("N174")),
                                                       m_items.value(QStringLiteral("N173")), *DM1);
}

} // namespace korvalis
