// The main window's menu bar and toolbar, built from tables: each entry has
// its name, caption, shortcut and hint, and the command it runs.

#include "client/shell/baseform.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "ui_mainform.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace korvalis {

namespace {

using Handler = void (TMainForm::*)();

enum class Kind
{
    Menu, // a menu of the bar or a submenu
    Command,
    Option // a check entry
};

struct MenuRow
{
    const char *name;
    const char *parent; // null: a menu of the bar
    Kind kind;
    const char16_t *caption;
    const char *shortcut = "";
    const char16_t *hint = u"";
    Handler handler = nullptr;
};

// In menu order; the bar is right to left, so the first menu stands at the
// right-hand end.
const MenuRow kMenu[] = {
    {"N3", nullptr, Kind::Menu, u"پرونده"},
    {"N119", "N3", Kind::Command, u"تعيين انبار فعال", "F9", u"تعيين انبار فعال", &TMainForm::N119Click},
    {"N114", "N3", Kind::Command, u"ماشين حساب", "F11", u"ماشين حساب", &TMainForm::N114Click},
    {"N138", "N3", Kind::Command, u"تغيير كاربر", "", u"", &TMainForm::N138Click},
    {"N10", "N3", Kind::Command, u"خروج", "Ctrl+Q", u"خروج از برنامه", &TMainForm::N10Click},
    {"N17", nullptr, Kind::Menu, u"حسابداري"},
    {"N18", nullptr, Kind::Menu, u"گزارشات"},
    {"N174", "N18", Kind::Menu, u"ساير گزارشات"},
    {"N173", "N174", Kind::Command, u"توليد گزارش"},
    {"N11", nullptr, Kind::Menu, u"اطلاعات"},
    {"N79", nullptr, Kind::Menu, u"تنظيمات"},
    {"N111", "N79", Kind::Option, u"اعلام كمبود موجودي"},
    {"N128", "N79", Kind::Option, u"اعلام چكهاي قابل وصول"},
    {"N154", "N79", Kind::Option, u"تهيه نسخه پشتيبان هنگام خروج"},
    {"N168", "N79", Kind::Option, u"سؤال هنگام خروج"},
    {"N210", nullptr, Kind::Menu, u"عمليات دوره اي"},
    {"N224", "N210", Kind::Command, u"ايجاد دوره مالي بعد"},
    {"N223", "N210", Kind::Command, u"انصراف از دوره بعد ايجاد شده"},
    {"N133", nullptr, Kind::Menu, u"پشتيباني"},
    {"N134", "N133", Kind::Command, u"تهيه نسخه پشتيبان", "Ctrl+F2", u"", &TMainForm::N134Click},
    {"N23", nullptr, Kind::Menu, u"كاربر"},
    {"N19", nullptr, Kind::Menu, u"راهنما"},
    {"N20", "N19", Kind::Command, u"راهنما", "F1", u"", &TMainForm::N20Click},
    {"N170", "N19", Kind::Command, u"راهنماي تصويري", "Ctrl+F1", u"", &TMainForm::N170Click},
    {"N22", "N19", Kind::Command, u"درباره", "Shift+F1", u"", &TMainForm::N22Click},
    {"N258", "N19", Kind::Command, u"شرايط استفاده از نرم افزار", "", u"", &TMainForm::N258Click},
};

struct ButtonRow
{
    const char *name;
    const char16_t *caption;
    const char16_t *hint; // empty: the caption
    Handler handler = nullptr;
    const char *window = nullptr; // else: the window the button opens
};

// From the right-hand edge of the bar to the left.
const ButtonRow kToolBar[] = {
    {"SpeedButton19", u"فروش", u"", nullptr, "TSelForm1"},
    {"SpeedButton18", u"خريد", u"", nullptr, "TBuyForm1"},
    {"SpeedButton17", u"صندوق", u"دريافت", nullptr, "TCatchForm1"},
    {"SpeedButton12", u"چک و بانک", u"وصول چك", nullptr, "TPassCheckForm1"},
    {"SpeedButton15", u"صورتحساب", u"", nullptr, "TCustomerRoundRptForm1"},
    {"SpeedButton1", u"سرفصلها ", u"سرفصل حسابها", nullptr, "TCodeForm1"},
    {"SpeedButton2", u"انبار/اجناس", u"", nullptr, "TStorageForm1"},
    {"SpeedButton11", u"دفترچه تلفن", u"", &TMainForm::SpeedButton9Click},
    {"SpeedButton10", u"خروج", u"", &TMainForm::N10Click},
    {"SpeedButton20", u"", u"تنظيمات نرم افزار", nullptr, "TSettingForm1"},
};

} // namespace

void TMainForm::buildMenu()
{
    for (const MenuRow &row : kMenu) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromUtf16(row.caption);
        QAction *action = nullptr;
        if (row.kind == Kind::Menu) {
            QWidget *above = row.parent
                                 ? static_cast<QWidget *>(m_menus.value(QString::fromLatin1(row.parent)))
                                 : static_cast<QWidget *>(ui->MainMenu1);
            auto *menu = new QMenu(caption, above);
            menu->setObjectName(name);
            if (row.parent)
                m_menus.value(QString::fromLatin1(row.parent))->addMenu(menu);
            else
                ui->MainMenu1->addMenu(menu);
            m_menus.insert(name, menu);
            action = menu->menuAction();
        } else {
            QMenu *parent = m_menus.value(QString::fromLatin1(row.parent));
            action = parent->addAction(caption);
            action->setCheckable(row.kind == Kind::Option);
            if (row.handler)
                connect(action, &QAction::triggered, this, row.handler);
        }
        action->setObjectName(name);
        if (*row.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        action->setStatusTip(QString::fromUtf16(row.hint));
        m_items.insert(name, action);
    }
    // The report generator shows in programmer mode only.
    m_items.value(QStringLiteral("N173"))->setVisible(false);
}

void TMainForm::buildToolBar()
{
    for (const ButtonRow &row : kToolBar) {
        const QString name = QString::fromLatin1(row.name);
        if (name == QLatin1String("SpeedButton20")) {
            // The settings button stands alone at the left-hand end.
            auto *spacer = new QWidget(ui->ToolBar2);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            ui->ToolBar2->addWidget(spacer);
        }
        auto *button = new QToolButton(ui->ToolBar2);
        button->setObjectName(name);
        button->setText(QString::fromUtf16(row.caption));
        const QString hint = *row.hint ? QString::fromUtf16(row.hint) : button->text();
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumSize(60, 55);
        button->setAutoRaise(true);
        if (row.handler) {
            connect(button, &QToolButton::clicked, this, row.handler);
        } else if (row.window) {
            const QString window = QString::fromLatin1(row.window);
            connect(button, &QToolButton::clicked, this, [this, window] {
                if (Windows().show(window) >= 0)
                    SendMyState(caption());
            });
        }
        ui->ToolBar2->addWidget(button);
        m_buttons.insert(name, button);
    }
}

} // namespace korvalis
