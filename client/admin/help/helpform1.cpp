#include "client/admin/help/helpform1.h"

#include "ui_helpform1.h"

#include <QFileInfo>
#include <QUrl>

namespace korvalis {

THelpForm1::THelpForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::HelpForm1>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
}

THelpForm1::~THelpForm1() = default;

void THelpForm1::navigate(const QString &address)
{
    const QFileInfo page(address);
    if (!page.isFile()) {
        ui->WebBrowser1->setPlainText(QStringLiteral("فايل راهنما يافت نشد:\n%1").arg(address));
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
