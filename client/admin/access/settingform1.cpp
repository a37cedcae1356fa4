/*
 * Builds the settings window once, at construction, from the main window's settings menu. Each
 * visible entry that is not a separator becomes a control: a check box in Panel1 for a checkable
 * entry, or a flat button in Panel2 for any other. Controls stack downward, with checkTop and
 * buttonTop as each panel's running top. Each control stays tied to its entry, so a click goes
 * through the menu's own handling. Without a main window or that menu, only the Close button is
 * wired and both panels stay empty.
 */
#include "client/admin/access/settingform1.h"

#include "client/shell/mainform.h"
#include "ui_settingform1.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace korvalis {

namespace {

// Controls stack from 10 pixels down, 8 pixels apart, 4 pixels from the
// panel's edge and 8 narrower than it.
constexpr int kTop = 10;
constexpr int kGap = 8;
constexpr int kEdge = 4;

} // namespace

TSettingForm1::TSettingForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::SettingForm1>())
{
    ui->setupUi(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSettingForm1::BitBtn1Click);
    QMenu *settings = MainForm ? MainForm->menu(QStringLiteral("N79")) : nullptr;
    if (!settings)
        return;
    int checkTop = kTop;
    int buttonTop = kTop;
    const int checkWidth = 480 - 2 * kEdge;
    const int buttonWidth = 240 - 2 * kEdge;
    for (QAction *entry : settings->actions()) {
        if (entry->isSeparator() || !entry->isVisible())
            continue;
        const QString caption = MainForm->itemCaption(entry->objectName());
        if (entry->isCheckable()) {
            auto *box = new QCheckBox(caption, ui->Panel1);
            // The name carries the box's top, so C10 is the first box. The tops only grow, which
            // keeps the names distinct within the panel.
            box->setObjectName(QStringLiteral("C%1").arg(checkTop));
            box->setChecked(entry->isChecked());
            box->setEnabled(entry->isEnabled());
            box->setGeometry(kEdge, checkTop, checkWidth, box->sizeHint().height());
            box->setProperty("Tag", MainForm->menuCodeOfCaption(caption));
            // The entry flips and stores itself; the box shows the result.
            connect(box, &QCheckBox::toggled, this, [box, entry](bool on) {
                // The entry is triggered only when it differs from the box. The blocker then lets
                // the box take the entry's real state without re-entering this handler, so a
                // trigger that leaves the entry unchanged makes the box spring back.
                if (entry->isChecked() != on)
                    entry->trigger();
                const QSignalBlocker quiet(box);
                box->setChecked(entry->isChecked());
            });
            checkTop += box->height() + kGap;
        } else {
            auto *button = new QPushButton(caption, ui->Panel2);
            button->setObjectName(QStringLiteral("B%1").arg(buttonTop));
            button->setFlat(true);
            button->setEnabled(entry->isEnabled());
            button->setGeometry(kEdge, buttonTop, buttonWidth, button->sizeHint().height());
            connect(button, &QPushButton::clicked, entry, &QAction::trigger);
            buttonTop += button->height() + kGap;
        }
    }
    // The minimum sizes cover the stacked controls. The width is 472 + 8 = 480. Two 20-pixel boxes
    // end checkTop at 10 + 28 + 28 = 66.
    ui->Panel1->setMinimumSize(checkWidth + 2 * kEdge, checkTop);
    ui->Panel2->setMinimumSize(buttonWidth + 2 * kEdge, buttonTop);
}

TSettingForm1::~TSettingForm1() = default;

void TSettingForm1::BitBtn1Click()
{
    close();
}

} // namespace korvalis
