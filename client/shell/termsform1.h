#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class TermsForm1;
}

namespace korvalis {

// The terms of use: shown at start while the period is young and from the
// help menu. "تاييد" closes it once the terms are accepted; "انصراف", Escape
// and the window's close button end the program.
class TTermsForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TTermsForm1(QWidget *parent = nullptr);
    ~TTermsForm1() override;

    std::unique_ptr<Ui::TermsForm1> ui;

    void reject() override;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};

// The text of the terms of use.
QString termsOfUseText();

} // namespace korvalis
