#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class PayForm2;
}

namespace korvalis {

class PaySide;
class TDBLookupFrame1;

// "انتقال وجه", the free transfer: the operator chooses the group and the
// ledger account on both sides; the server writes the two-row voucher
// (PayPool2). "تصحيح" rewrites one of the latest two-row vouchers that
// belong to no document.
class TPayForm2 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TPayForm2(QWidget *parent = nullptr);
    ~TPayForm2() override;

    std::unique_ptr<Ui::PayForm2> ui;
    PaySide *receiver() const { return m_receiver; }
    PaySide *payer() const { return m_payer; }
    int EditSanadNum = -1;

public slots:
    void BitBtn1Click();
    void BitBtn3Click();
    // Leaving a group lookup: that side's group, its ledger text emptied.
    void groupExit(TDBLookupFrame1 *group, PaySide *side);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void prepare();
    bool loadSide(int sanad, const char *statement, TDBLookupFrame1 *group, PaySide *side);

    PaySide *m_receiver;
    PaySide *m_payer;
};

} // namespace korvalis
