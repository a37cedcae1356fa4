#pragma once

// The base of the account lists of the turnover family: per ledger account
// of a group (TAccCollMoienRptForm1), per detail account of a ledger account
// (TAccMoienTafziliRptForm1) and per group (TAccCollRoundRpt1), each with
// the net turnover of a date range that starts on the first day of the
// working year. Each is made for one use.

#include "client/parts/report/reportform.h"

namespace korvalis {

class DateEdit;

// What the three lists share: the date range (Edit1, Edit2) from the first
// day of the working year to the working date with the run button after it
// (BitBtn3), and the bottom row: export (BitBtn6), print (BitBtn1), a list's
// own buttons, exit (BitBtn2).
class TAccountListForm : public TReportForm
{
    Q_OBJECT
public:
    DateEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn6 = nullptr;

public slots:
    virtual void BitBtn3Click() = 0; // run
    virtual void BitBtn1Click() = 0; // print

protected:
    using TReportForm::TReportForm;
    // The range edits and the run button in the top panel from `column`.
    void addRange(int column);
    // The bottom row, the buttons `more` adds between print and exit; run,
    // print, export and exit connected.
    void addListButtons(const std::function<void()> &more = {});
    // The range from the first day of the working year to the working date.
    void resetRange();
    // Reads the range (nothing more when it is not valid); then, busy, opens
    // `ds` again on it (D1, D2) and on `params`, and runs `shown` on the rows.
    void openRange(ClientDataSet *ds, const QList<std::pair<const char *, QVariant>> &params,
                   const std::function<void()> &shown);

    // The grid's hint of a list that opens an account's turnover on a
    // double click.
    static QString turnoverHint();
    // The rows of a list for its printed layout: code, title, amount.
    static QList<QStringList> listRows(ClientDataSet *ds, const char *amount);
};

} // namespace korvalis
