#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class SelectSanadForm1;
}

namespace korvalis {

// The voucher chooser "انتخاب سند": the latest TopCount vouchers of exactly
// RowCount rows with a debit row in group DebitColl and a row in group
// OtherColl (0: any), newest first, for a transfer window to correct one.
// "تاييد" (or a double click) takes a voucher without origin, or one of an
// issued cheque alone where AllowIssuedCheque; another shows shared message
// 16 and gives -1, as cancelling does.
class TSelectSanadForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSelectSanadForm1(QWidget *parent = nullptr);
    ~TSelectSanadForm1() override;

    std::unique_ptr<Ui::SelectSanadForm1> ui;

    Q_INVOKABLE int getSanadNum(int DebitColl, int OtherColl, int RowCount, int TopCount,
                                bool AllowIssuedCheque);

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    int m_debitColl = 0, m_otherColl = 0, m_rowCount = 0, m_topCount = 0;
    bool m_allowIssuedCheque = false;
    int m_chosen = -1;
};

} // namespace korvalis
