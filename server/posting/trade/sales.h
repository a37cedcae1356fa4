#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class Posting;

// A sales invoice header as the postings write it (SelFactor). Amounts are
// whole currency units.
struct SelFactorHeader
{
    int CID = 0;
    QString CName;
    int Date1 = 0;
    qint64 TotalPrice = 0;
    qint64 OtherPrices = 0;
    qint64 NaghdPrice = 0;
    qint64 CheckPrice = 0;
    qint64 Nesieh = 0;
    qint64 Takhfif = 0;
    qint64 ResellerCost = 0;
    int SanadNum = 0;
    bool Pre1 = false;
    int RMoien = 0;
    int SoodAghsatMoien = 0;
    int HesabNo = 0;
    int HesabTafzili = 0;
    bool Rej = false;
    QString Descr;
};

// What the voucher of a sale is made of, besides the invoice's own rows.
struct SaleVoucher
{
    int factNum = 0;
    int sanadNum = 0;
    int CID = 0;
    int CTafziliNO = 0; // the party's detail account (0 main, 1 deposit)
    int resellerMoien = 0;
    int interestMoien = 0; // instalment interest (1601 for a plain sale)
    int date = 0;
    int cashMoien = 0; // the cash account that took the cash
    int cashTafzili = 0;
    qint64 salesTotal = 0;      // T: the invoice rows, each rounded
    qint64 chequeTotal = 0;     // S: the cheques in hand attached to the voucher
    qint64 instalmentTotal = 0; // Z: the instalments of an instalment sale
    qint64 NaghdPrice = 0;
    qint64 Takhfif = 0;
    qint64 OtherPrices = 0;
    qint64 CheckPrice = 0;
    qint64 ResellerCost = 0;
};

// The sales invoice postings, inside one Posting under the voucher lock:
//
//     Posting p(s, c.operation());
//     const int sanad = VoucherWriter(p).NewSanadRecord();
//     const qint64 cheques = PendingChequeWriter(p).SetCheckInValues(sanad);
//     SalesWriter w(p);
//     const int f = w.AddNewSelFactor(requested, header);
//     v.salesTotal = w.OkSelTrash(f, date, tempFactNum, sanad);
//     w.CreateSelFactorSanad(v);
//     p.commit();
//
// Each method throws std::runtime_error with the reason on failure; the
// posting then rolls back.
class SalesWriter
{
public:
    explicit SalesWriter(Posting &posting);

    // The kind text of the descriptions: "ف فروش" for a sale, "مرجوعي خ" for
    // goods given back to a supplier through the sales form.
    static QString kindText(bool rej);
    // The stock movement description of a sale: "ف فروش 12 ت 1405/03/15".
    static QString saleMovementText(int factNum, int date);

    // The voucher of a sale whose header is `h`: the reseller, interest and
    // cash accounts and the settlement amounts as the header holds them, no
    // instalments.
    static SaleVoucher voucherFor(const SelFactorHeader &h, int factNum, int sanadNum, int cTafziliNo,
                                  qint64 salesTotal, qint64 chequeTotal);

    // Writes the header under GetNextSelFactNum(requested); answers the number.
    int AddNewSelFactor(int requested, const SelFactorHeader &header);

    // Updates the header of invoice factNum (Rej and SanadNum stay); answers
    // its voucher number (0 when there is no such invoice).
    int UpdateSelFactor(int factNum, const SelFactorHeader &header);

    // Posts the operator's temporary sales invoice tempFactNum as the rows of
    // invoice factNum: each row leaves stock under the voucher, the rows are
    // copied into SelDet with the item's current cost (Storage.MidBuy), and
    // the temporary rows are deleted. Answers the sales total: each row's
    // quantity times unit price rounded half to even, summed.
    qint64 OkSelTrash(int factNum, int date, int tempFactNum, int sanadNum);

    // The voucher rows of a sale: the nine settlement rows (cheques,
    // goods and charges less discount, cash, discount, other charges,
    // instalment interest; rows of 0 skipped), then the revenue rows per item
    // group from row 11 and the reseller's row. The kind (sale or return to
    // a supplier) and the party name are read back from the stored header.
    void CreateSelFactorSanad(const SaleVoucher &v);

    // The revenue rows of invoice factNum from row nextRow + 1 on, two apart:
    // per group of ledger account, detail account and kind, the group's sales
    // less its share of the reseller's cost, on 5101 (5301 for a return) for
    // goods and on the group's own account for services; then the reseller's
    // row with the shares' sum. The voucher stays balanced: revenue plus the
    // reseller's share equals the sales total. Reseller cost 100 over groups of
    // 300 and 100: revenue rows -225 and -75, reseller row -100.
    void CreateKhadamatSood(int sanadNum, int factNum, bool rej, qint64 resellerCost, int resellerMoien,
                            qint64 salesTotal, int nextRow);

private:
    Posting &m_posting;
};

} // namespace korvalis
