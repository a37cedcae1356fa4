#pragma once

#include "client/shell/baseform.h"
#include "client/trade/items/itementries.h"

#include <memory>

class QAction;
class QLineEdit;
class QMenu;

namespace Ui {
class ItemModifyForm1;
}

namespace korvalis {

class ClientDataSet;

// Changes and hides items ("تغيير مشخصات اجناس") over the data module's item
// list StorageT. The edits write into the current record; the changes stay
// in the list until "ثبت دائم" checks every changed item and applies them
// all; hiding and showing again are applied at once. With CheckBox1 (price
// mode, ticked by the opener) Enter walks through the prices only.
class TItemModifyForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TItemModifyForm1(QWidget *parent = nullptr);
    ~TItemModifyForm1() override;

    std::unique_ptr<Ui::ItemModifyForm1> ui;

    // Moves to the visible item that has the barcode (or code); false when
    // none has.
    bool locateBarcode(const QString &code);

public slots:
    void BitBtn1Click(); // search by name and model
    void BitBtn2Click(); // search by barcode
    void BitBtn3Click(); // permanent save
    void BitBtn4Click(); // drop the changes
    void BitBtn6Click(); // revenue account of a service
    void Panel1Enter();  // set the edits up for the current item's kind
    void PopupMenu1Popup();
    void N1Click(); // change: focus to the name
    void N2Click(); // hide
    void N3Click(); // show again

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadEdits();
    void write(const char *field, const QVariant &value);
    void setVisibleMark(bool visible);
    // Checks every changed item; shows the first failure on its item. True
    // when all pass.
    bool changedItemsPass();
    // After an apply that left items unchanged: throws the server's reason
    // for the first, or shows that some were refused.
    void refusedItems();
    void applyFilter();
    void setPriceMode(bool on);
    void search();
    void showWords(QLineEdit *edit);
    void focus(ItemField field);
    int currentItem() const;

    ClientDataSet *m_items;
    QMenu *m_menu;
    QAction *m_change, *m_hide, *m_show;
    int m_setUpItem = -1; // the item Panel1Enter last set the edits up for
    bool m_loading = false;
    int m_lastKey = 0;
};

} // namespace korvalis
