#include "client/admin/help/helpform1.h"

#include "ui_helpform1.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace korvalis {

THelpForm1::THelpForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::HelpForm1>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // A link followed inside the window names the page anew.
    connect(ui->WebBrowser1, &QTextBrowser::sourceChanged, this, &THelpForm1::namePage);
    namePage();
}

void THelpForm1::namePage()
{
    // The page is read out by its topic, the title the page gives itself;
    // a page without one (or none found) by the window's title.
    QString topic = ui->WebBrowser1->documentTitle().simplified();
    if (topic.isEmpty())
        topic = windowTitle();
    ui->WebBrowser1->setAccessibleName(topic);
}

THelpForm1::~THelpForm1() = default;

void THelpForm1::navigate(const QString &address)
{
    const QFileInfo page(address);
    if (!page.isFile()) {
        ui->WebBrowser1->setPlainText(QStringLiteral("فايل راهنما يافت نشد:\n%1").arg(address));
        namePage();
        return;
    }
    // Relative links and pictures resolve beside the page.
    ui->WebBrowser1->setSearchPaths({page.absolutePath()});
    ui->WebBrowser1->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
}

void THelpForm1::HelpOn(const QString &address)
{
    navigate(address);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

} // namespace korvalis
