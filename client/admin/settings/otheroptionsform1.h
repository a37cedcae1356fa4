#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QLineEdit;

namespace Ui {
class OtherOptionsForm1;
}

namespace korvalis {

// Other options kept by the server: the period length, the purchase and
// sales percentages, the two day counts, the currency unit and the paper.
class TOtherOptionsForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TOtherOptionsForm1(QWidget *parent = nullptr);
    ~TOtherOptionsForm1() override;

    std::unique_ptr<Ui::OtherOptionsForm1> ui;

    // Fills the fields from the server.
    void FormShow();

public slots:
    // Sends the options; a percentage that is no number is reported and
    // nothing is sent.
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace korvalis
