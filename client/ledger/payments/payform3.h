#pragma once

#include "client/ledger/payments/payrules.h"
#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class PayForm3;
}

namespace korvalis {

class PaySide;

// "انتقال وجه": moves an amount from a source account (lower row) to a
// destination account (upper row) in a two-row voucher the server writes
// (PayPool), with an issued cheque when the source is a bank's account and
// the face offers cheques. The main menu opens it with one of eighteen faces
// through Pay. "تصحيح" rewrites one of the latest such vouchers chosen in the
// voucher chooser.
class TPayForm3 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TPayForm3(QWidget *parent = nullptr);
    ~TPayForm3() override;

    std::unique_ptr<Ui::PayForm3> ui;

    // The face (groups, fixed accounts, labels, caption, cheques allowed),
    // then the window modally; true when it closed with OK (a fixed-account
    // face closes after its posting).
    Q_INVOKABLE bool Pay(int UpperColl, int LowerColl, int UpperMoien, int LowerMoien, int UpperTafzili,
                         int LowerTafzili, const QString &UpperLabel, const QString &LowerLabel,
                         const QString &Caption, bool Cheque);
    // The face alone, without showing the window.
    void setFace(const payments::PayArgs &args);

    PaySide *receiver() const { return m_receiver; }
    PaySide *sender() const { return m_sender; }
    int EditSanadNum = -1;
    bool FixedAccount = false;

public slots:
    void BitBtn1Click();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    // The window prepared for the next movement.
    void prepare();
    // The cheque fields follow the source: enabled for a bank's account.
    void sourceChosen();
    bool chequeOffered() const;
    payments::ForecastSide forecastSide(const PaySide &side, int sign) const;
    // Fills both sides, the amount and the description from voucher
    // `sanad`; false when it has not the two rows.
    bool loadVoucher(int sanad);

    PaySide *m_receiver;
    PaySide *m_sender;
};

} // namespace korvalis
