/*
 * A dialog for changing the captions and fonts of a report window's labels. CreateComponents
 * copies each named label of the given form onto a scrolling canvas, boxed and placed as it stands
 * on the form. A left click on a copy opens a font dialog, and its context menu offers a caption
 * or font change. Each change sets a dynamic property on that copy. SavePrintFormInfo reads the
 * copies that CreateComponents made, so it must come after it, and it writes only the marked ones
 * to PrintSetting.INI. The defaults button, once confirmed, deletes that whole file.
 */
#include "client/print/printconfigform1.h"

#include "common/core/home.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

namespace korvalis {

namespace {

// The dynamic property that holds each copy's mark: false when the copy is made, true after the
// operator changes it.
const char *const kChanged = "changed";

QString printSettingsFile()
{
    return Home::file(QStringLiteral("PrintSetting.INI"));
}

void markChanged(QLabel *copy)
{
    copy->setProperty(kChanged, true);
}

} // namespace

TPrintConfigForm1::TPrintConfigForm1(QWidget *parent) : QDialog(parent), m_canvas(new QWidget)
{
    setObjectName(QStringLiteral("PrintConfigForm1"));
    setWindowTitle(QStringLiteral("تنظيمات چاپ"));
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 600);
    auto *scroll = new QScrollArea;
    // The canvas is created without a parent; the scroll area takes it over here.
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Base);
    auto *ok = new QPushButton(QStringLiteral("تاييد"));
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto *defaults = new QPushButton(QStringLiteral("مقادير پيش فرض"));
    defaults->setObjectName(QStringLiteral("BitBtn2"));
    auto *cancel = new QPushButton(QStringLiteral("انصراف"));
    cancel->setObjectName(QStringLiteral("BitBtn3"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TPrintConfigForm1::BitBtn1Click);
    connect(defaults, &QPushButton::clicked, this, &TPrintConfigForm1::BitBtn2Click);
    connect(cancel, &QPushButton::clicked, this, &TPrintConfigForm1::BitBtn3Click);
}

void TPrintConfigForm1::CreateComponents(QWidget *form)
{
    if (!form)
        return;
    // The union of the copies' geometries sizes the canvas. With no named labels it stays empty,
    // right and bottom are -1, and the canvas becomes 59 × 19.
    QRect used;
    const auto labels = form->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        // The object name keys the copy's entries in the settings file, so unnamed labels are
        // skipped.
        if (label->objectName().isEmpty())
            continue;
        auto *copy = new QLabel(m_canvas);
        copy->setObjectName(label->objectName());
        // A label carrying a "dataField" property shows "---" instead of its current text.
        const bool bound = label->property("dataField").isValid();
        copy->setText(bound ? QStringLiteral("---") : label->text());
        copy->setAlignment(label->alignment());
        copy->setFont(label->font());
        // Placed where it stands on the report window (its band's top plus
        // its own top), 50 pixels further right.
        const QPoint at =
            label->parentWidget() ? label->parentWidget()->mapTo(form, label->pos()) : label->pos();
        // The copy is positioned in form coordinates because the label's own position is relative
        // to its band.
        copy->setGeometry(at.x() + 50, at.y(), label->width(), label->height());
        copy->setFrameShape(QFrame::Box);
        copy->setContextMenuPolicy(Qt::DefaultContextMenu);
        copy->installEventFilter(this);
        copy->setProperty(kChanged, false);
        used = used.united(copy->geometry());
        m_copies.append(copy);
    }
    m_canvas->resize(used.right() + 60, used.bottom() + 20);
}

bool TPrintConfigForm1::isChanged(const QLabel *copy)
{
    return copy && copy->property(kChanged).toBool();
}

void TPrintConfigForm1::changeFont(QLabel *copy)
{
    bool ok = false;
    // Cancelling the font dialog leaves the copy unchanged and unmarked.
    const QFont font = QFontDialog::getFont(&ok, copy->font(), this);
    if (!ok)
        return;
    copy->setFont(font);
    markChanged(copy);
}

void TPrintConfigForm1::changeCaption(QLabel *copy)
{
    QString caption = copy->text();
    // The caption changes only when the operator confirms the prompt.
    if (!MB->ReadCompleteInfo(caption, QStringLiteral("عنوان"), QStringLiteral("تغيير عنوان"),
                              QStringLiteral("STRING")))
        return;
    copy->setText(caption);
    markChanged(copy);
}

bool TPrintConfigForm1::eventFilter(QObject *watched, QEvent *event)
{
    auto *copy = qobject_cast<QLabel *>(watched);
    // Only the copies are intercepted, and a handled click or menu is consumed. Every other event
    // goes on to the dialog.
    if (copy && m_copies.contains(copy)) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            changeFont(copy);
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            QMenu menu(this);
            QAction *caption = menu.addAction(QStringLiteral("تغيير عنوان"));
            QAction *font = menu.addAction(QStringLiteral("تغيير فونت"));
            // A dismissed menu returns null, which matches neither action, so nothing changes.
            QAction *chosen = menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            if (chosen == caption)
                changeCaption(copy);
            else if (chosen == font)
                changeFont(copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPrintConfigForm1::SavePrintFormInfo(QWidget *form)
{
    if (!form)
        return;
    QSettings ini(printSettingsFile(), QSettings::IniFormat);
    // Each form's entries go under a group named after the form. Each key is the label's name
    // followed by Caption, Fontname, Fontsize, FontStyle (bold) or FontStyleI (italic), with the
    // flags written as "1" or "0".
    ini.beginGroup(form->objectName());
    for (const QLabel *copy : std::as_const(m_copies)) {
        if (!isChanged(copy))
            continue;
        const QString name = copy->objectName();
        const QFont font = copy->font();
        ini.setValue(name + QLatin1String("Caption"), copy->text());
        ini.setValue(name + QLatin1String("Fontname"), font.family());
        ini.setValue(name + QLatin1String("Fontsize"), QString::number(font.pointSize()));
        ini.setValue(name + QLatin1String("FontStyle"),
                     font.bold() ? QStringLiteral("1") : QStringLiteral("0"));
        ini.setValue(name + QLatin1String("FontStyleI"),
                     font.italic() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    ini.endGroup();
    // This writes the file now rather than when the settings object is destroyed.
    ini.sync();
}

void TPrintConfigForm1::BitBtn1Click()
{
    accept();
}

void TPrintConfigForm1::BitBtn2Click()
{
    if (!MB->CreateError(SharedMessage::DefaultsQuestion, QString()))
        return;
    // This removes the entries of every form, not only this one. The dialog then closes as
    // rejected, so nothing is saved afterwards.
    QFile::remove(printSettingsFile());
    reject();
}

void TPrintConfigForm1::BitBtn3Click()
{
    reject();
}

} // namespace korvalis
