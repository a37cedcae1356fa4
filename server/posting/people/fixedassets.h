#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class Posting;

// An asset bought (or its purchase corrected).
struct AssetPurchase
{
    int MoienNo = 0; // the asset's ledger account
    int Moien = 0;   // the paying account: a cash account, or a bank's ledger account (by cheque)
    qint64 PropCost = 0;
    int Year1 = 0;
    QString PropName;
    QString CheckNum;  // the cheque, when a bank pays
    int CheckDate = 0; // its due date
    QString Descr;
};

// A change of an asset's value with a voucher of its own.
struct AssetChange
{
    int MoienNo = 0;     // the asset's ledger account
    qint64 DestCost = 0; // depreciation: above 0; an increase paid for: below 0
    int PropNo = 0;
    int Yearth = 0;
    QString Descr;
    int Moien = 0;         // the depreciation account, or the account that pays the increase
    bool IncrDecr = false; // true: an increase paid for; false: depreciation
    QString CheckNum;
    int CheckDate = 0;
};

// The writers of the fixed-asset registers (ConstProperty, Destroy), inside
// one posting's transaction; all voucher rows carry detail account 0 and the
// description Descr + "*" + a phrase + "*". Each throws std::runtime_error
// with the reason on failure; the posting then rolls back.
class FixedAssetWriter
{
public:
    explicit FixedAssetWriter(Posting &posting);

    // The next asset number: the highest plus 1 (1 for none).
    int GetNextPropNo();
    // The next change number of the asset: its highest plus 1 (1 for none).
    int GetNextDestNo(int propNo);

    // Buys a new asset in a new voucher; returns its PropNo. Row 1 debits
    // the asset's ledger account with PropCost ("ارزش ريالي دارائي ثابت");
    // row 2 credits the paying account, or, when it is a bank's, 1801 with a
    // cheque of PropCost on that bank ("برداشت وجه بابت دارائي ثابت").
    int AddProperty(const AssetPurchase &a);

    // Rewrites asset `propNo`, bought in voucher `sanadNum`, in place: the
    // voucher's rows go to the trash as replaced, its outstanding cheques
    // are deleted and the rows written again as AddProperty does. `asRead`
    // is the asset as its caller read it (kAssetAsRead of
    // platform/core/asread.h): an asset another operator corrected or
    // removed since is refused with window message 121 and a Persian
    // reason, so that the rewrite never undoes a correction unseen. Fails
    // too when the asset is not registered under that voucher, or a cheque
    // of the voucher has left state 0.
    void UpdateProperty(int propNo, int sanadNum, const AssetPurchase &a, const QString &asRead);

    // Removes asset `propNo` bought in voucher `sanadNum`: its rows go to the
    // trash as replaced, the asset row and the voucher's outstanding cheques
    // are deleted; the header and the asset's changes stay. Fails as
    // UpdateProperty does.
    void DelProperty(int sanadNum, int propNo, const QString &asRead);

    // Writes the change in a new voucher and its Destroy row (numbered per
    // asset); returns the DestNo. An asset that is not registered (another
    // operator removed it) is refused with window message 121. Depreciation of 100: the depreciation
    // account is debited 100 ("وجه استهلاک"), the asset credited 100
    // ("استهلاک دارائي"). An increase of 250 is entered as -250: the asset is
    // debited 250 ("افزايش دارائي") and the paying account, or 1801 with a
    // cheque of 250, credited 250.
    int AddDestroy(const AssetChange &change);

    // Removes change `destNo` of asset `propNo`, written in voucher
    // `sanadNum`: rows to the trash as replaced and deleted, the Destroy row
    // and the voucher's outstanding cheques deleted. A change is never
    // rewritten, so its number and voucher are what its caller read: one
    // not registered under them (another operator removed it) is refused
    // with window message 121; one whose cheque has left state 0 too.
    void Deletedest(int propNo, int destNo, int sanadNum);

private:
    // The rows and the cheque of a purchase, in voucher `sanadNum`.
    void purchaseRows(int sanadNum, const AssetPurchase &a);
    // Trashes and removes the rows of voucher `sanadNum` (as replaced).
    void clearVoucher(int sanadNum);

    Posting &m_posting;
};

} // namespace korvalis
