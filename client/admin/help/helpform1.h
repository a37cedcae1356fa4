#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class HelpForm1;
}

namespace korvalis {

// The help window: the client's HTML help ("help/Main.HTML" in the home
// folder), shown maximised.
class THelpForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit THelpForm1(QWidget *parent = nullptr);
    ~THelpForm1() override;

    std::unique_ptr<Ui::HelpForm1> ui;

    // Opens the page in the browser and shows the window modally. A page
    // that is not there is named in the window instead.
    Q_INVOKABLE void HelpOn(const QString &address);
    // Loads the page without showing the window.
    void navigate(const QString &address);

private:
    void namePage();
};

} // namespace korvalis
