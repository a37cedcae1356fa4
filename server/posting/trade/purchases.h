#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class Posting;

// A purchase invoice header as the postings write it (BuyFactor). Amounts are
// whole currency units; BFactNum is the supplier's own invoice number.
struct BuyFactorHeader
{
    int CID = 0;
    QString CName;
    int Date1 = 0;
    QString BFactNum;
    qint64 TotalPrice = 0;
    qint64 OtherPrices = 0;
    qint64 NaghdPrice = 0;
    qint64 CheckPrice = 0;
    qint64 Nesieh = 0;
    qint64 Takhfif = 0;
    int SanadNum = 0;
    bool Rej = false;
    QString Descr;
};

// What the voucher of a purchase is made of, besides the invoice's own rows.
struct PurchaseVoucher
{
    int factNum = 0;
    int sanadNum = 0;
    int tempFactNum = 0; // the operator's temporary invoice that holds the rows
    int CID = 0;
    int CTafziliNO = 0; // the party's detail account (0 main, 1 deposit)
    int date = 0;
    QString bfn; // the supplier's invoice number, as the descriptions show it
    bool rej = false;
    int cashMoien = 0; // the cash account that paid the cash
    int cashTafzili = 0;
    qint64 chequeTotal = 0; // S: the pending issued cheques attached to the voucher
    qint64 OtherPrices = 0;
    qint64 Takhfif = 0;
    qint64 NaghdPrice = 0;
};

// The purchase invoice postings (a purchase, or goods taken back from a
// customer through the purchase form when Rej is set), inside one Posting
// under the voucher lock:
//
//     Posting p(s, c.operation());
//     const int sanad = VoucherWriter(p).NewSanadRecord();
//     v.chequeTotal = PendingChequeWriter(p).SetCheckOutValues(sanad);
//     PurchaseWriter w(p);
//     v.factNum = w.AddNewBuyFactor(header);
//     ... serial numbers ...
//     w.PostBuyFactor(v);
//     p.commit();
//
// Each method throws std::runtime_error with the reason; the posting then
// rolls back.
class PurchaseWriter
{
public:
    explicit PurchaseWriter(Posting &posting);

    // The kind text of the descriptions: "ف خريد" for a purchase, "مرجوعي ف"
    // for goods taken back from a customer.
    static QString kindText(bool rej);

    // Writes the header under GetNextBuyFactNum; answers the number.
    int AddNewBuyFactor(const BuyFactorHeader &header);

    // Rewrites the header of invoice factNum (Rej, Descr and SanadNum stay);
    // answers factNum. Throws when there is no such invoice.
    int UpdateBuyFactorRecord(int factNum, const BuyFactorHeader &header);

    // Brings the rows of the operator's temporary purchase tempFactNum into
    // stock under the voucher ("ف خريد " / "مرجوعي ف " and the supplier's
    // number), replaces the BuyDet rows of invoice factNum with them and
    // deletes the temporary rows. Answers the items total: each row's
    // quantity times unit price rounded half to even, summed.
    qint64 OkBuyTrash(int sanadNum, int factNum, int date, int tempFactNum, const QString &bfn, bool rej);

    // The goods rows of invoice factNum from row `row` on, one per item group
    // (detail account, then ledger account of the item) without gaps, on 5201
    // (5401 for a return); `row` ends after the last one. Each group's amount
    // is the sum of its rows rounded one by one, so the groups add up to the
    // items total of OkBuyTrash.
    void CreateBuyFactorSanad(int sanadNum, int &row, bool rej, const QString &bfn, int factNum);

    // The whole voucher of a purchase: rows 1 and 2 (the cheques), the stock
    // and rows of OkBuyTrash, rows 3 to 7 (goods less discount plus other
    // costs, discount, other costs, cash) and the goods rows from row 8.
    // Rows of 0 are skipped. Answers the items total.
    qint64 PostBuyFactor(const PurchaseVoucher &v);

private:
    Posting &m_posting;
};

} // namespace korvalis
