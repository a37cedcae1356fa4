#pragma once

#include "client/ledger/opening/openingsteps.h"
#include "client/shell/baseform.h"

#include <QList>

class QLineEdit;
class QPushButton;
class QTableView;

namespace korvalis {

class ClientDataSet;

// What the three opening-balance windows share: a list of accounts, parties
// or items walked row by row, the current row's name, entry boxes filled from
// the current row and stored into it, and the five buttons "قبلي" (BitBtn1),
// "ثبت" (BitBtn2, also Enter in the last entry box), "بعدي" (BitBtn3), "تاييد"
// (BitBtn4, client question 11, then the window's voucher) and "انصراف"
// (BitBtn5). Enter in an earlier entry box moves to the next one. A box
// holding a figure refused as typed stops "ثبت", Enter and "تاييد" (the row
// keeps what it held). Closing
// closes the list and calls CloseDataSets, which drops the connection's
// pending voucher rows.
class TOpeningBalanceForm : public TBaseForm
{
    Q_OBJECT
public:
    using TBaseForm::TBaseForm;

    // Sends an opening voucher's rows to the server as pending rows:
    // InitNewSanad, then AccDetailCatchAddRecord for each (voucher -1).
    static void sendPendingRows(const QList<OpeningRow> &rows);
    // Reads the opening step of Init column `column` as it stands
    // (OpeningAsRead), before the window reads its list: saveStep carries it
    // back, and the server refuses the save when another window saved the
    // step in between.
    void readStep(const QString &column);
    // SaveSanadFor of the step read last, with what was read.
    void saveStep() const;
    // Closes the server object's datasets, dropping its pending rows (a
    // failure is only logged).
    static void CloseDataSets();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();

protected:
    // Wires the shared controls; called by each window after setupUi.
    void wire(ClientDataSet *list, QTableView *grid, QLineEdit *name, QList<QLineEdit *> entries,
              QList<QPushButton *> buttons);
    // A search box over the name box: entering the name shows it; each key
    // moves the list to the first row whose `field` begins with the text and
    // completes the text; Enter moves to the first entry box; leaving hides it.
    void wireSearch(QLineEdit *search, const QString &field);

    // The current row into the boxes (also after every move of the list).
    virtual void loadBoxes() = 0;
    // The boxes into the current row; false when nothing may move on.
    virtual bool storeBoxes() = 0;
    // Posts the voucher ("تاييد" answered Yes); true closes the window with OK.
    virtual bool post() = 0;
    // The current row is one the window passes over (moving on from it).
    virtual bool passOver() const { return false; }

    // The list moved on to the next row, or the focus went to "تاييد" at
    // its end.
    void moveOn();
    // loadBoxes, never inside itself.
    void reload();
    // Moves on over the rows passed over, then loads the boxes; false when
    // the list ended on such a row.
    bool settle();
    // The focus to the first entry box, or to "تاييد" when not on a row.
    void focusAfterMove(bool onRow);

    ClientDataSet *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QList<QLineEdit *> m_entries;
    QPushButton *m_confirm = nullptr;

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(const QString &text);

    QString m_stepColumn;
    QString m_stepAsRead;
    QLineEdit *m_search = nullptr;
    QString m_searchField;
    int m_lastKey = 0;
    bool m_loading = false;
};

} // namespace korvalis
