#pragma once

#include "server/db/rowwatch.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace korvalis {

class PeriodDb;

// What one transaction wrote into the books, for the books' check
// (server/posting/rules/bookrules.h), which reads only that. Gathered as the rows
// are written (a RowWatch on the connection, PeriodDb::guardBooks): the key
// of every row inserted, changed (its old key and its new one) or deleted in
// the books' tables, by the document it belongs to.
//
//     table                          what is noted
//     Account, AccDetail             the voucher (SanadNum)
//     SelFactor, SelDet              the sale or pre-invoice (FactNum)
//     BuyFactor, BuyDet              the purchase (FactNum)
//     SelRej, SelRejDet              the sales return (FactNum: the sale)
//     BuyRej                         the purchase return (FactNum: the purchase)
//     StoDet                         the stock rows of a voucher (SanadNum)
//     StorageMojudi                  the stock figure (ItemID, StorageNo)
//     STGMaster                      the stock-taking (STGID)
//     STGardani                      the stock-taking's counted rows (STGID)
//     ConvertItem                    the conversion (SanadNum)
//     Aghsat, AghsatDetail           the instalment plan (AghsatID)
//     LoanGhestDet                   the loan plan's row (LoanID, AghsatID)
//     LoanGhest                      the loan's instalment (LoanID, AghsatID)
//     Loan                           the loan (LoanID)
//     Zemanat                        the guarantee (ZemanatNo)
//     Havaleh                        the money transfer (HNO)
//     CheckIn, CheckOut              the cheque (CheckID)
//     Coll                           the account group (Coll)
//     Moien                          the ledger account (Moien)
//     Tafzili                        the detail account (MoienNo, TafziliNo)
//     CustGroup                      the party group (CGID)
//     Customers                      the party (CID)
//     Bank                           the bank account (BankNo)
//     StGroups                       the item group (TafziliNo)
//     Storage                        the item (ItemID)
//     StName                         the storage (StorageNo)
//
// Besides, every number written into a numeric column of these tables is
// looked at: a text, or a fraction in a column of whole numbers, is noted
// (Written::typeFault: the first text, else the first fraction) for the
// check to refuse, so that the rules and the writers read the same value.
//
// Besides, the writers of documents that have no table of their own note
// them here (noteStockDocument, notePayment): a transfer between storages,
// a stock increase, the production unit's documents, a payment between two
// accounts.
//
// A rollback forgets everything (clear()); the check takes it (take()) just
// before the commit, and the connection refuses a commit while anything is
// left (PeriodDb::guardBooks).
class BookWrites final : public RowWatch
{
public:
    // The documents the keys belong to, in the order the check goes through
    // them.
    enum Kind
    {
        Sale,
        Purchase,
        SaleReturn,
        PurchaseReturn,
        StockRows,
        StockFigure,
        Count,
        CountRows,
        Conversion,
        Plan,
        LoanPlan,
        LoanInstalment,
        Loan,
        Guarantee,
        Transfer,
        ChequeIn,
        ChequeOut,
        AccountGroup,
        LedgerAccount,
        DetailAccount,
        PartyGroup,
        Party,
        BankAccount,
        ItemGroup,
        Item,
        Storage,
        Voucher,
        KindCount
    };
    using Key = std::pair<qint64, qint64>; // the second part 0 for a key of one column

    // What the stock documents without a table of their own move: an item
    // of a storage, a quantity in the item's main unit.
    struct StockLine
    {
        int itemId = 0;
        int storageNo = 0;
        double quantity = 0;
    };
    enum class StockDocument
    {
        Transfer,          // between two storages (SendItemTo)
        Increase,          // a stock increase (AddFreeItem)
        ToProduction,      // into the production unit (SendToProduce)
        FromProduction,    // the products out of the production unit (GetFromProduce)
        BackFromProduction // goods returned from the production unit (RejectFromProduce)
    };
    struct StockNote
    {
        StockDocument document = StockDocument::Transfer;
        int sanadNum = 0;
        int toStorage = 0; // the transfer's destination
        std::vector<StockLine> lines;
    };
    // A payment from one account to another (PayPool), with the discount
    // the payment carries (above 0 granted, below 0 received).
    struct PaymentNote
    {
        int sanadNum = 0;
        int senderMoien = 0;
        int senderTafzili = 0;
        int receiverMoien = 0;
        int receiverTafzili = 0;
        qint64 cost = 0;
        qint64 discount = 0;
    };

    // A value written into a numeric column that is not a number of its
    // type: a text, or a fraction where whole numbers are kept.
    struct TypeFault
    {
        QString table;
        QString column;
        QString value; // as written, cut to 40 characters
        bool whole = false;
        bool fraction = false; // a fraction in a column of whole numbers, not a text
    };

    // Everything noted since the last take() or clear().
    struct Written
    {
        std::array<std::set<Key>, KindCount> keys;
        std::vector<StockNote> stock;
        std::vector<PaymentNote> payments;
        std::optional<TypeFault> typeFault;
        bool incomplete = false; // a key could not be kept (no memory)
    };

    // Reads where each table's key columns stand on the connection; false
    // with the reason when a table of the books cannot be read. A table the
    // file lacks is not watched.
    bool readColumns(PeriodDb &db, QString *error);

    void written(sqlite3 *db, int op, const char *table) noexcept override;

    void noteStockDocument(StockNote note) { m_written.stock.push_back(std::move(note)); }
    void notePayment(const PaymentNote &note) { m_written.payments.push_back(note); }

    bool isEmpty() const;
    // The first table written since the last take() or clear() (for the
    // log of a commit refused without the check); empty for none.
    QString firstTable() const { return QString::fromLatin1(m_firstTable); }
    // Answers what was noted and starts anew.
    Written take();
    void clear() noexcept;

    // A table whose writes are gathered: the kind of its rows and the
    // columns of their key (the books' check reads master rows by them too).
    struct Watched
    {
        const char *table;
        Kind kind;
        const char *first;  // the key's column
        const char *second; // its second column, or null
        int firstColumn = -1;
        int secondColumn = -1;
        // The numeric columns: their position, name, and whether they keep
        // whole numbers.
        struct Number
        {
            int column;
            QByteArray name;
            bool whole;
        };
        std::vector<Number> numbers = {};
    };
    static std::vector<Watched> watchedTables();

private:
    // The index in m_tables of the table named `table`; -1 for one not
    // watched.
    int watchedIndex(const char *table) noexcept;
    void noteTypeFault(sqlite3 *db, int op, const Watched &w) noexcept;

    std::vector<Watched> m_tables;
    // The table of the last row written and its index (-1: not watched).
    const char *m_lastTable = nullptr;
    std::array<char, 64> m_lastName{};
    int m_lastIndex = -1;
    Written m_written;
    const char *m_firstTable = nullptr;
};

} // namespace korvalis
