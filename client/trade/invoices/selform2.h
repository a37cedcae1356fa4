#pragma once

#include "client/trade/invoices/invoiceform.h"

#include <QHash>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;

namespace Ui {
class SelForm2;
}

namespace korvalis {

class DateEdit;

// The quick sale at the cash desk ("فروش"): each scanned code becomes a
// row of the operator's quick sale (temporary number -100, kept on the
// server across closings) at once; F3, or the command code scanned, saves
// the sale as a sales invoice and prints the receipt. Which fields the
// operator may change and the printing are the operator's settings under
// "Korvalis\Info" (quicksale.h).
//
//     Windows().show(u"TSelForm2"_s);
class TSelForm2 : public TInvoiceForm
{
    Q_OBJECT
public:
    explicit TSelForm2(QWidget *parent = nullptr);
    ~TSelForm2() override;

    std::unique_ptr<Ui::SelForm2> ui;

    // Window state.
    qint64 EntryMidPrice = 0;
    int EntryItemID = 0;
    ClientDataSet *rows() const { return m_rows.get(); }
    // Whether a new row's stock is checked: the main window's option
    // SelFrom2ItemNumCheck unless a caller (a test) puts its own.
    std::function<bool()> stockCheck;

    // The controls of selform2.ui by their names.
    DateEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    TDBLookupFrame1 *DBLookupFrame11 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLabel *Edit13 = nullptr; // the item of the code: name and model
    QLabel *Label8 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QuantityEdit *Edit4 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    MoneyEdit *Edit5 = nullptr;
    QCheckBox *CheckBox5 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    MoneyEdit *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr,
              *Edit11 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Edit12 = nullptr; // the big total
    QPushButton *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
    QLabel *StaticText1 = nullptr; // the stock of the line's item
    QLabel *StaticText2 = nullptr; // the focused amount in words
    QMenu *SettingPopup = nullptr;
    // The pop-up's items by name ("PN1" ... "checkBox3", "CheckBox4").
    QAction *setting(const char *item) const;

    // Reset: the next number, the default party, the rows again.
    void FormShow() override;
    // Reads the settings of the pop-up's menu items.
    void SetAlarm();
    void SetSum() override;
    // The code on the entry line resolved (leaving Edit3 forwards); false
    // when the focus stays on the code.
    bool Edit3Exit();
    // Enter in the code field.
    void Edit3Enter();
    void AddItem(const QString &code);

public slots:
    void BitBtn1Click(); // register the line as a row
    void BitBtn2Click(); // confirm: save the quick sale
    void BitBtn3Click(); // cancel the quick sale
    void BitBtn4Click(); // leave
    void DBGrid1DeleteRow();
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    ConfirmStop firstStop() override;
    QWidget *stopFocus(ConfirmStop stop) const override;
    bool askSave() override;
    void settleParty() override {}
    int post() override;
    void afterSave(int saved) override;
    void undoPost() override;
    void saveFailed() override;

private:
    // The count the last code resolved stands for (NumForBarCode, 1 for an
    // item number).
    double m_codeCount = 0;

    void buildWidgets();
    void openRows();
    void NewRow();
    void settingClicked(const char *item, bool on);
    void printSaved(int saved);
    void FormClose();
    int rowCount() const;

    std::unique_ptr<ClientDataSet> m_rows;
    GridBinding *m_binding = nullptr;
    QHash<QString, QAction *> m_settings;
};

} // namespace korvalis
