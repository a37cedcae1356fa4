#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class TestForm;
}

namespace korvalis {

// The about box: the product's title and version and who makes it.
class TTestForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TTestForm(QWidget *parent = nullptr);
    ~TTestForm() override;

    std::unique_ptr<Ui::TestForm> ui;

public slots:
    void BitBtn1Click();
};

// The product picture of the splash and the about box: the title on a plain
// coloured field.
QPixmap productPicture(const QSize &size, const QString &title);

} // namespace korvalis
