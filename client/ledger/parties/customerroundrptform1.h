#pragma once

#include "client/parts/report/reportform.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace korvalis {

class DateEdit;
class TDBLookupFrame1;
struct TurnoverPrint;

// "صورتحساب افراد": the turnover of a party's ledger account over a date
// range with its running balance, optionally with the item rows of the
// party's invoices ("جزئيات"), which show the unit price and stay out of
// the sums ("^" as their balance). The party is chosen by name or code;
// "مانده حساب" shows its whole balance. Box, balance, rows and print name
// one party: the one the box names after its exit step. Resident.
class TCustomerRoundRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TCustomerRoundRptForm1(QWidget *parent = nullptr);
    ~TCustomerRoundRptForm1() override;

    TDBLookupFrame1 *DBLookupFrame11;
    QLineEdit *Edit3;
    DateEdit *Edit1, *Edit2;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6;
    QLabel *label(const char *name) const;

    // The title word of the chosen party by its gender in the list.
    QString titleWord() const;
    // What "فرم 1" prints.
    TurnoverPrint turnoverPrint() const;

public slots:
    void DBLookupFrame11Exit(); // the party chosen: its balance
    void BitBtn1Click();        // run
    void BitBtn2Click();        // print
    void N1Click();             // related invoices
    void N3Click();             // the whole voucher

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    // A field of the party the box names: the party list's current row when
    // its name is the box's text; 0 when the box names no party.
    int partyField(const char *field) const;
    int currentSanad() const;
    // Runs the box's exit step now when the box still holds the focus (a
    // button pressed by its shortcut or an assistive tool takes none).
    void settleParty();

    int m_shownParty = 0; // the CID of the rows shown, 0 when none are
};

} // namespace korvalis
