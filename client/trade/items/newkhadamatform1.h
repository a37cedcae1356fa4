#pragma once

#include "client/shell/baseform.h"
#include "client/trade/items/itementries.h"

#include <memory>

namespace Ui {
class newkhadamatform1;
}

namespace korvalis {

// New services ("معرفي خدمات"): an item of kind 0 whose description is kept
// as its model, one unit, one price; its code, when given, is its barcode.
class TNewKhadamatForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TNewKhadamatForm1(QWidget *parent = nullptr);
    ~TNewKhadamatForm1() override;

    std::unique_ptr<Ui::newkhadamatform1> ui;

    ServiceEntry entry() const;
    int moien() const { return m_moien; }

public slots:
    void BitBtn1Click();      // save
    void SpeedButton1Click(); // another revenue account

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    void showEvent(QShowEvent *event) override;

private:
    void prepare();
    int m_moien = 1601;
};

} // namespace korvalis
