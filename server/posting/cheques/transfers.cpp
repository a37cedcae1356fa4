/*
 * Posts transfers (Havaleh rows) and pooled payments as vouchers. A new transfer takes a voucher
 * header from VoucherWriter, gets its rows from writeTransferRows and is then inserted under the
 * next HNO. A correction or deletion first confirms that the transfer still has the voucher the
 * window read, then clearVoucher removes the open cheques and trashes and deletes the rows.
 * Payments from a bank's ledger account credit ChequesPayable and add an issued cheque through
 * PaymentCheques.
 */
#include "server/posting/cheques/transfers.h"

#include "server/db/bookwrites.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/cheques/payrollcheques.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/ledger/manualvouchers.h"
#include "server/posting/ledger/parties.h"
#include "server/posting/masteruse.h"
#include "server/posting/posting.h"

#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

} // namespace

TransferWriter::TransferWriter(Posting &posting) : m_posting(posting) {}

QString TransferWriter::transferText(const QString &descr)
{
    return u"بابت حواله به شرح *"_s + descr + u"*"_s;
}

int TransferWriter::partyMoien(int cid)
{
    // 0 stands for both a missing party and a party without a ledger account.
    const int moien = GetCustomerMoien(m_posting.db(), cid);
    if (moien == 0)
        refuse(ServerMessage::PartyMissing, {QString::number(cid)},
               QStringLiteral("Party %1 does not exist or has no ledger account").arg(cid));
    return moien;
}

void TransferWriter::writeTransferRows(int sanad, const Transfer &t, bool incoming)
{
    PeriodDb &db = m_posting.db();
    VoucherWriter v(m_posting);
    const QString d = transferText(t.Descr);
    const int party = partyMoien(t.CID);
    if (incoming) {
        v.AccDetailAddRecord(sanad, 1, d, t.Cost, t.TafziliNo, t.MoienNo);
        v.AccDetailAddRecord(sanad, 2, d, -t.Cost, t.CTafziliNO, party);
        return;
    }
    // The bank test uses the business's side, MoienNo. The cheque is dated with the document date,
    // falls due on CheckDate and is payable to the party's ledger account with detail 0. TafziliNo
    // is not used on this path.
    if (MoienIsBank(db, t.MoienNo) > 0) {
        v.AccDetailAddRecord(sanad, 1, d, -t.Cost, 0, FixedMoien::ChequesPayable);
        PaymentCheques(m_posting).AddCheckOut({.BankNo = GetMoienBankNo(db, t.MoienNo),
                                               .Cost = t.Cost,
                                               .CheckNum = t.CheckNum,
                                               .PDate = m_posting.documentDate(),
                                               .PassDate = t.CheckDate,
                                               .Descr = d,
                                               .CMoien = party,
                                               .CTafzili = 0,
                                               .SanadNum = sanad});
    } else {
        v.AccDetailAddRecord(sanad, 1, d, -t.Cost, t.TafziliNo, t.MoienNo);
    }
    // The party's row is the same whichever way row 1 was written.
    v.AccDetailAddRecord(sanad, 2, d, t.Cost, t.CTafziliNO, party);
}

namespace {

// Transfer hno's row by its columns' names, as a new transfer and a
// correction both write it.
QList<SqlArg> transferValues(int hno, const Transfer &t, int sanad, bool incoming)
{
    // Kind stores the incoming flag. HNO is included because the correction's UPDATE matches on
    // :HNO.
    return {{u"HNO", hno},
            {u"CID", t.CID},
            {u"Cost", t.Cost},
            {u"Date1", t.Date1},
            {u"Descr", t.Descr},
            {u"BankName", t.BankName},
            {u"ShobehName", t.ShobehName},
            {u"SanadNum", sanad},
            {u"Kind", incoming}};
}

int insertTransfer(PeriodDb &db, const Transfer &t, int sanad, bool incoming)
{
    // The party is checked before a number is drawn or anything is inserted.
    requireParty(db, t.CID);
    // Drawn inside the posting's transaction. With transfers 3 and 7 present the next is 8; an
    // empty table gives 1.
    const int hno = queryValue(db, uR"(SELECT COALESCE(MAX("HNO"), 0) + 1 FROM "Havaleh")"_s).toInt();
    runNamedSql(db, uR"(INSERT INTO "Havaleh" ("HNO", "CID", "Cost", "Date1", "Descr", "BankName",
            "ShobehName", "SanadNum", "Kind")
            VALUES (:HNO, :CID, :Cost, :Date1, :Descr, :BankName, :ShobehName, :SanadNum, :Kind))"_s,
                transferValues(hno, t, sanad, incoming));
    return hno;
}

// The voucher of transfer hno; throws when there is no such transfer.
int transferVoucher(PeriodDb &db, int hno)
{
    // The value is invalid when no transfer has this HNO.
    const QVariant s = queryValue(db, uR"(SELECT "SanadNum" FROM "Havaleh" WHERE "HNO" = ?)"_s, {hno});
    if (!s.isValid())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"اين حواله ديگر وجود ندارد (كاربر ديگري آن را حذف كرده است)؛ فهرست را دوباره باز كنيد،"_s,
            QStringLiteral("Transfer %1 does not exist").arg(hno));
    return s.toInt();
}

// The voucher of transfer hno, which must be `read`, the voucher the
// window read with the transfer: every correction moves a transfer to a new
// voucher, so another voucher tells that another operator corrected it
// since, and a missing transfer that another operator deleted it.
int transferVoucherAsRead(PeriodDb &db, int hno, int read)
{
    const int current = transferVoucher(db, hno);
    // Example: the window read voucher 40, and another operator's correction has since moved the
    // transfer to voucher 52, so the save is refused.
    if (current != read)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"اين حواله پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد،"_s,
            QStringLiteral("Voucher %1 is not the voucher of transfer %2 (%3)")
                .arg(read)
                .arg(hno)
                .arg(current));
    return current;
}

} // namespace

int TransferWriter::CreateNewHavalehIn(const Transfer &t)
{
    // The header is written before the rows. If partyMoien or requireParty refuses later, the
    // posting's rollback removes the header too.
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    writeTransferRows(sanad, t, true);
    return insertTransfer(m_posting.db(), t, sanad, true);
}

int TransferWriter::CreateNewHavalehOut(const Transfer &t)
{
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    writeTransferRows(sanad, t, false);
    return insertTransfer(m_posting.db(), t, sanad, false);
}

void TransferWriter::clearVoucher(int sanadNum)
{
    // The cheques first: a cheque that has moved on refuses the change before
    // any row is touched.
    PaymentCheques(m_posting).DeleteOpenCheckOuts(sanadNum);
    VoucherWriter v(m_posting);
    v.SendSanadToTrash(sanadNum, 1);
    v.DeleteSanadDetail(sanadNum);
}

int TransferWriter::UpdateHavaleh(int hno, const Transfer &t, bool incoming, int sanadNum1)
{
    PeriodDb &db = m_posting.db();
    // Checked before clearVoucher, so a stale window changes nothing.
    transferVoucherAsRead(db, hno, sanadNum1);
    // An outgoing transfer's cheque goes with its rows, whichever way the
    // transfer now runs, so no outstanding cheque is left without its voucher.
    clearVoucher(sanadNum1);
    // A new voucher number is what lets transferVoucherAsRead spot a correction made by someone
    // else.
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    writeTransferRows(sanad, t, incoming);
    runNamedSql(db, uR"(UPDATE "Havaleh" SET "CID" = :CID, "Cost" = :Cost, "Date1" = :Date1, "Descr" = :Descr,
            "BankName" = :BankName, "ShobehName" = :ShobehName, "SanadNum" = :SanadNum, "Kind" = :Kind
            WHERE "HNO" = :HNO)"_s,
                transferValues(hno, t, sanad, incoming));
    return sanad;
}

int TransferWriter::DelHavale(int hno, int sanadNum)
{
    PeriodDb &db = m_posting.db();
    // The returned voucher always equals sanadNum, because any other value is refused.
    const int sanad = transferVoucherAsRead(db, hno, sanadNum);
    // The transfer row goes first. If clearVoucher then refuses, the rollback restores it.
    runSql(db, uR"(DELETE FROM "Havaleh" WHERE "HNO" = ?)"_s, {hno});
    clearVoucher(sanad);
    return sanad;
}

int TransferWriter::paymentVoucher(int sanadNum)
{
    // A SanadNum of 0 or below means a new voucher.
    if (sanadNum <= 0)
        return VoucherWriter(m_posting).NewSanadRecord();
    // The voucher counts as existing when its Account header row is present.
    if (!queryValue(m_posting.db(), uR"(SELECT "SanadNum" FROM "Account" WHERE "SanadNum" = ?)"_s, {sanadNum})
             .isValid())
        refuse(ServerMessage::VoucherMissing, {QString::number(sanadNum)},
               QStringLiteral("Voucher %1 does not exist").arg(sanadNum));
    // Written over only as the payment window read it (PayVoucherDebitRow).
    checkShownVoucher(m_posting, sanadNum, u"a payment's correction"_s);
    // The voucher keeps its number and receives the new rows.
    clearVoucher(sanadNum);
    return sanadNum;
}

int TransferWriter::PayPool(const PoolPayment &pay)
{
    PeriodDb &db = m_posting.db();
    // A cheque needs both conditions; CheckEnable on a non-bank sender posts the sender's own
    // account.
    const bool cheque = pay.CheckEnable && MoienIsBank(db, pay.SenderMoien) > 0;
    const int sanad = paymentVoucher(pay.SanadNum);
    // Books are noted only when the posting has them, and the final voucher number is known at
    // this point.
    if (BookWrites *books = m_posting.bookWrites())
        books->notePayment({.sanadNum = sanad,
                            .senderMoien = pay.SenderMoien,
                            .senderTafzili = pay.SenderTafzili,
                            .receiverMoien = pay.RecieverMoien,
                            .receiverTafzili = pay.RecieverTafzili,
                            .cost = pay.Cost,
                            .discount = pay.Takhfif});
    // The sender and receiver names are appended to every row's description, except row 4 and the
    // rows of a discount below 0.
    const QString route = u" "_s + u"از"_s + u" "_s + GetMoienName(db, pay.SenderMoien) + u" "_s + u"به"_s +
                          u" "_s + GetMoienName(db, pay.RecieverMoien);
    const QString d = pay.Descr + route;
    VoucherWriter v(m_posting);
    if (cheque) {
        v.AccDetailAddRecord(sanad, 1, d, -pay.Cost, 0, FixedMoien::ChequesPayable);
        // The cheque's description is Descr alone, without the route. Its payee is the receiver's
        // ledger and detail accounts.
        PaymentCheques(m_posting).AddCheckOut({.BankNo = GetMoienBankNo(db, pay.SenderMoien),
                                               .Cost = pay.Cost,
                                               .CheckNum = pay.CheckNum,
                                               .PDate = m_posting.documentDate(),
                                               .PassDate = pay.CheckDate,
                                               .Descr = pay.Descr,
                                               .CMoien = pay.RecieverMoien,
                                               .CTafzili = pay.RecieverTafzili,
                                               .SanadNum = sanad});
    } else {
        v.AccDetailAddRecord(sanad, 1, d, -pay.Cost, pay.SenderTafzili, pay.SenderMoien);
    }
    v.AccDetailAddRecord(sanad, 2, d, pay.Cost, pay.RecieverTafzili, pay.RecieverMoien);
    const qint64 k = pay.Takhfif;
    if (k > 0) {
        v.AccDetailAddRecord(sanad, 3, u"تخفيف "_s + pay.Descr + route, k, 0, FixedMoien::SalesDiscounts);
        v.AccDetailAddRecord(sanad, 4, u"تخفيف * "_s + pay.Descr, -k, pay.SenderTafzili, pay.SenderMoien);
    } else if (k < 0) {
        // Example: Takhfif -30 writes row 3 on PurchaseDiscounts with -30 and row 4 on the
        // receiver with +30.
        const QString dk = pay.Descr + u"*"_s + u"تخفيف "_s;
        v.AccDetailAddRecord(sanad, 3, dk, k, 0, FixedMoien::PurchaseDiscounts);
        v.AccDetailAddRecord(sanad, 4, dk, -k, pay.RecieverTafzili, pay.RecieverMoien);
    }
    return sanad;
}

int TransferWriter::PayPool2(const PoolPayment &pay)
{
    // A copy, so the caller's payment stays unchanged; SanadNum is kept, so an existing voucher is
    // still re-posted.
    PoolPayment plain = pay;
    plain.CheckEnable = false;
    plain.Takhfif = 0;
    return PayPool(plain);
}

} // namespace korvalis
