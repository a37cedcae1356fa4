#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace Ui {
class SelectItem;
}

namespace korvalis {

// Letters typed into the edit become upper case, the caret kept where it
// was (the item, model and description fields of trade windows).
void upperCaseInput(QLineEdit *edit);

// The hint under the quantity: "موجودي ", the stock rounded to three
// decimals without trailing zeros, and three blanks (a third shows
// "موجودي 0.333   ").
QString stockHint(double stock);

// The item entry line every trade window that takes rows embeds: item by
// code or name, model, quantity, unit, unit price and a description, with
// an add button and the item search. The current item is always the current
// record of DM1->ItemQuery2 (ItemID, ItemName, Model, Unit1, Unit2, Div1,
// MidBuy, Kind, MinColl, SelPrice, CollSelPrice). The host validates and
// stores the row in OnRowClicked, reading the controls and ItemQuery2.
//
//     ui->SelectItem1->OnRowClicked = [this] { RowClicked(); };
//     ui->SelectItem1->Init();
class TSelectItem : public QFrame
{
    Q_OBJECT
public:
    explicit TSelectItem(QWidget *parent = nullptr);
    ~TSelectItem() override;

    std::unique_ptr<Ui::SelectItem> ui;
    // The hint shown under the field being edited (stock, amount in words).
    QLabel *StaticText2 = nullptr;
    // Unit1 in one Unit2 of the current item.
    double Div1 = 1;
    // Run by the add button once the line passes its checks.
    std::function<void()> OnRowClicked;

    // Binds the lookups to the item lists, clears them, then NewRow.
    void Init();
    // Clears item, model, quantity, price, description and the unit list;
    // focuses the item.
    void NewRow();

    // The caption of the item field's label ("كد/نام جنس:" unless the host
    // names it otherwise); the field is read out by it.
    void setItemCaption(const QString &caption);

    // Shows the hint right under `field`, right-aligned with it (never left
    // of the frame's edge).
    void showHint(QWidget *field, const QString &text);

public slots:
    void BitBtn1Click();      // add the line
    void SpeedButton1Click(); // item search: name and model come back
    // Leaving the item lookup: a number where no name matches is an item
    // code or barcode.
    void DBLookupFrame12Panel1Exit();
    // Entering the model: the item's models, the first one proposed.
    void DBLookupFrame13Enter();
    // Leaving the model: the item's two units.
    void DBLookupFrame13Panel1Exit();
    void Edit4Enter(); // the stock under the quantity
    void Edit4Exit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> fields() const;
};

} // namespace korvalis
