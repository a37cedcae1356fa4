#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QAction;

namespace Ui {
class setbarcode2;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;

// Barcodes of goods ("تنطيم باركد"): adds a barcode to the item chosen by
// name and model, makes a listed one the item's default (double click), deletes
// one that is not a default, and gives items without a default their lowest
// barcode (the small button). The grid colours default barcodes light green.
class TSetBarCode2 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSetBarCode2(QWidget *parent = nullptr);
    ~TSetBarCode2() override;

    std::unique_ptr<Ui::setbarcode2> ui;
    QAction *DeleteAction = nullptr;  // "حذف"
    QAction *DefaultAction = nullptr; // "بارکد پيش فرض"

    // The grid's barcodes: every one (itemId 0) or those of one item.
    void showBarcodes(int itemId);

public slots:
    void BitBtn2Click();      // add the barcode
    void makeDefault();       // the current row becomes its item's default
    void deleteBarcode();     // "حذف"
    void SpeedButton1Click(); // repair the defaults

protected:
    void showEvent(QShowEvent *event) override;

private:
    void currentRowChanged();
    QString rowValue(const char *field) const;
    std::unique_ptr<ClientDataSet> m_list;
    GridBinding *m_rows = nullptr;
    int m_shownItem = 0;
};

} // namespace korvalis
