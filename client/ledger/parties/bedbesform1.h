#pragma once

#include "client/parts/report/reportform.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace korvalis {

// The debtors or the creditors: "بدهكاران و بستانكاران" by the whole balance
// of every permanent ledger account, or "سررسيد طرف حسابها" by what the
// parties owe after a number of settlement days. Rows are marked with a
// click; "فقط انتخاب شده ها" shows the marked ones. The group prefix, the
// sign and the marks filter the rows as one predicate. Made for one use.
class TBedBesForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TBedBesForm1(QWidget *parent = nullptr);
    ~TBedBesForm1() override;

    QRadioButton *RadioButton1, *RadioButton2;
    QLineEdit *Edit1;
    QLabel *Label1, *Label3; // "تسويه حساب", "روزه"
    QCheckBox *CheckBox1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn6;
    QLabel *label2() const;

    // The mode (true: by balance) and the group prefix ("(" condition
    // ") And ", or empty); then the window shows modally.
    Q_INVOKABLE void ShowBedBes(bool Balances, QString Prefix);
    // Sets the mode and the prefix without showing (what ShowBedBes does
    // before it shows).
    void prepare(bool Balances, const QString &Prefix);

public slots:
    void RadioButton1Click(); // runs the list (both radio buttons)
    void Edit1Exit();         // the due date from the settlement days
    void CheckBox1Click();    // marked only
    void BitBtn1Click();      // print
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter(bool markedOnly);
    void uncheckMarkedOnly();
    void showTotal();

    bool m_balances = true;
    QList<int> m_colls;
    bool m_debtors = true;
    bool m_closing = false;
};

} // namespace korvalis
