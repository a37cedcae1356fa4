#pragma once

#include "client/shell/baseform.h"
#include "client/trade/items/itementries.h"

#include <memory>

class QComboBox;

namespace Ui {
class newitemform1;
}

namespace korvalis {

// New goods ("معرفي اجناس جديد"). Resident: openers put a typed name and
// model into Edit1 and Edit8 before showing it. Each saved item gets the
// barcode of "کد / بارکد:" (the suggested one unless changed), drawn live in
// Code 128 beside it.
class Tnewitemform1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit Tnewitemform1(QWidget *parent = nullptr);
    ~Tnewitemform1() override;

    std::unique_ptr<Ui::newitemform1> ui;

    GoodsEntry entry() const;
    // The suggested barcode of the next item number.
    static QString nextSuggestedBarcode();
    // Fills a list with the item groups (name shown, TafziliNo as data) and
    // selects `select`.
    static void fillGroupList(QComboBox *list, int select);

public slots:
    void BitBtn1Click();      // save
    void BitBtn3Click();      // new services
    void SpeedButton1Click(); // new item group
    void reset();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focus(ItemField field);
    void drawBarcode();
    void offerServices();
};

} // namespace korvalis
