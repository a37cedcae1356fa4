/*
 * Builds a frameless, right-to-left help dialog with two parts: a read-only text browser that
 * loads the settings help page from the home folder, and a close button that accepts the dialog.
 * When that file is absent, the browser shows a plain-text notice holding the full path it looked
 * for.
 */
#include "phone/ui/helpform1.h"

#include "common/core/home.h"

#include <QFile>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace teldrum {

QString THelpForm1::helpFile()
{
    return korvalis::Home::file(QStringLiteral("Help/Setting.html"));
}

THelpForm1::THelpForm1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpForm1"));
    setWindowTitle(QStringLiteral("راهنما"));
    setWindowFlag(Qt::FramelessWindowHint);
    setLayoutDirection(Qt::RightToLeft);
    resize(560, 460);
    auto *layout = new QVBoxLayout(this);
    RichEdit1 = new QTextBrowser(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    layout->addWidget(RichEdit1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("بستن"));
    layout->addWidget(SpeedButton1, 0, Qt::AlignLeft);
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::accept);

    // The existence check stops a missing file from leaving an empty browser. Giving setSource a
    // local-file URL lets relative links inside the page resolve next to the file.
    const QString file = helpFile();
    if (QFile::exists(file))
        RichEdit1->setSource(QUrl::fromLocalFile(file));
    else
        RichEdit1->setPlainText(QStringLiteral("فايل راهنما يافت نشد: %1").arg(file));
}

} // namespace teldrum
