#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class FindServerForm1;
}

namespace korvalis {

// The server's location ("ServerName" of "Korvalis\Info"), typed in English
// capitals.
class TFindServerForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TFindServerForm1(QWidget *parent = nullptr);
    ~TFindServerForm1() override;

    std::unique_ptr<Ui::FindServerForm1> ui;

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace korvalis
