#pragma once

#include "server/db/sql/sqlrun.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;

// The issued cheques that the pay, advance and fixed-asset postings write as
// part of their own vouchers, and the checks those postings make on the
// cheques of a voucher before they change it. The cheques are written
// straight into CheckOut inside the posting's transaction; the connection's
// pending cheques of a document being prepared are left as they are.

// The number of bank accounts whose ledger account is `moien`; above 0 when
// a payment from that account is made by cheque.
int MoienIsBank(PeriodDb &db, int moien);

// The bank account (Bank.BankNo) of a bank's ledger account: the first one
// by number, 0 when there is none.
int GetMoienBankNo(PeriodDb &db, int moien);

// One issued cheque of a posting, state 0 (outstanding).
struct IssuedCheque
{
    int BankNo = 0;
    qint64 Cost = 0;
    QString CheckNum;
    int PDate = 0;    // written on: the server's working date
    int PassDate = 0; // due
    QString Descr;
    int CMoien = 0; // the payee's ledger account
    int CTafzili = 0;
    int SanadNum = 0; // the voucher that issues it
};

// The cheque's row by its columns' names, SanadNum left out: what a new
// cheque and a corrected one both write.
QList<SqlArg> issuedChequeValues(const IssuedCheque &cheque);

// Issued cheques inside one posting's transaction. Each method throws
// std::runtime_error with the reason on failure; the posting then rolls back.
class PaymentCheques
{
public:
    // The message (also appended to the error log) of a change refused
    // because a cheque of the voucher has been cleared, returned or bounced.
    static inline const QString PassedMessage =
        QStringLiteral("this Record contain a Checque That has passed");

    explicit PaymentCheques(Posting &posting);

    // Writes the cheque in state 0; returns its CheckID. A cheque's amount
    // must be above 0: a payment of 0 or less by cheque is refused.
    int AddCheckOut(const IssuedCheque &cheque);

    // True when a cheque of the voucher has left state 0 (cleared, returned,
    // bounced); false for a voucher without cheques.
    bool CheckOutPassed(int sanadNum);

    // Deletes the voucher's cheques that are still in state 0. When any other
    // cheque of the voucher remains, refuses as requireChequesInHand: the
    // caller's whole posting is rolled back.
    void DeleteOpenCheckOuts(int sanadNum);

    // Refuses a change or deletion of the voucher's document while one of its
    // cheques has left state 0: the operator is told the voucher and the
    // cheque (ServerMessage::VoucherChequeMoved, the reason invoices give),
    // PassedMessage goes to the error log.
    void requireChequesInHand(int sanadNum);

    // Sets the state of every cheque of the voucher.
    void SetVoucherChequesState(int sanadNum, int state);

private:
    Posting &m_posting;
};

} // namespace korvalis
