#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;

// The next sales invoice number for a requested one: the request itself when
// it is 1 or more and no invoice has it, else the highest SelFactor.FactNum
// plus 1 (1 for an empty table). With invoices 1..7 saved, -1 and 3 give 8,
// 12 gives 12.
int GetNextSelFactNum(PeriodDb &db, int requested);

// The highest BuyFactor.FactNum plus 1 (1 for an empty table).
int GetNextBuyFactNum(PeriodDb &db);

// The money of an invoice's header as the sales and purchase windows send it:
// the final amount as TotalPrice, the other amounts as OtherPrices, the
// discount (negative for a surcharge) as Takhfif, and how the final amount is
// settled: cash, cheques (an instalment sale's instalments) and what is left
// on credit.
struct InvoiceFigures
{
    qint64 TotalPrice = 0;
    qint64 OtherPrices = 0;
    qint64 Takhfif = 0;
    qint64 NaghdPrice = 0;
    qint64 CheckPrice = 0;
    qint64 Nesieh = 0;
};

// The figures of a sales or purchase header.
template <typename Header> InvoiceFigures invoiceFigures(const Header &h)
{
    return {.TotalPrice = h.TotalPrice,
            .OtherPrices = h.OtherPrices,
            .Takhfif = h.Takhfif,
            .NaghdPrice = h.NaghdPrice,
            .CheckPrice = h.CheckPrice,
            .Nesieh = h.Nesieh};
}

// Refuses (a Refusal) an invoice whose final amount is negative, or whose
// cash, cheques and credit do not add up to it, with the text of the
// window's own "cannot be saved" message and the reason in Persian. A final
// amount of 95,000 is settled by 20,000 cash, no cheque and 75,000 credit;
// 20,000 cash and 70,000 credit are refused.
void checkSettlement(const InvoiceFigures &f);

// Refuses posting the operator's temporary invoice tempFactNum as a new sale
// (purchase false) or purchase, before anything is written: without rows,
// with the text of the window's own message for it ("enter every detail
// before saving"), and where its settlement does not add up
// (checkSettlement). Whether the header agrees with the rows is one of the
// books' rules (bookrules.h), checked on the rows the posting writes.
void checkNewInvoice(Posting &p, bool purchase, int tempFactNum, const InvoiceFigures &f);

// One row of an invoice being entered, as the sales and purchase windows send
// it (MidPrice, the cost price shown, only on the sales side).
struct InvoiceRow
{
    int FactNum = 0;
    int ItemID = 0;
    int StorageNo = 0;
    int RowNum = 0;
    double ItemNum = 0;
    qint64 UnitPrice = 0;
    double MidPrice = 0; // the cost price per unit, with its fraction
    QString Descr;
};

// The temporary invoices of the session's operator: the rows of the sales
// form in SelTrash and of the purchase form in BuyTrash, each invoice the
// operator's rows under one number (negative while new, -100 the quick sale,
// the saved invoice's own number for the working copy of a correction), and
// the operator's party name of a temporary invoice in FactCName. Every statement works
// on the rows of the session's operator alone and binds every value. Runs
// inside the caller's posting; throws std::runtime_error with the database's
// message.
class TempInvoiceWriter
{
public:
    explicit TempInvoiceWriter(Posting &posting);

    // Adds a row to the operator's temporary sales invoice row.FactNum. A row
    // of that invoice with the same item, unit price, storage and description
    // (letter case aside) takes the quantity on top of its own, and the call's
    // RowNum is not used; otherwise the row is inserted with RejNum 0.
    // 2 of item 7 at 500 then 3 more at 500: one row of 5; at 600: two rows.
    void NewSelDetTrash(const InvoiceRow &row);
    // The same on BuyTrash (no MidPrice).
    void NewBuyDetTrash(const InvoiceRow &row);

    // Deletes the row RowNum of the operator's temporary sales invoice FactNum.
    void DelSelTrashRow(int factNum, int rowNum);
    // Deletes the row RowNum of the temporary purchase invoice the session
    // opened last (ClearBuytrashFactor); the operator's other temporary
    // purchases keep their rows of that number. Throws std::runtime_error
    // when the session has opened none.
    void DelBuyTrashRow(int rowNum);

    // Opens the operator's temporary sales invoice FactNum: drops the
    // session's pending received cheques and the operator's working copies
    // of saved invoices (rows with a positive number), with deleteDetails
    // also the operator's rows of FactNum, and empties the session's serial
    // numbers. A negative FactNum answers the next sales invoice number
    // (GetNextSelFactNum); 0 or more copies that saved invoice's rows into a
    // working copy under the same number and answers the number.
    int ClearSeltrashFactor(int factNum, bool deleteDetails);
    // The same for the purchase form: BuyTrash, the pending issued cheques,
    // BuyDet, GetNextBuyFactNum; once the posting commits, FactNum is the
    // temporary purchase that DelBuyTrashRow works on.
    int ClearBuytrashFactor(int factNum, bool deleteDetails);

    // Stores the operator's party name of temporary invoice FactNum of one
    // form (buyOrSel true: the purchase form): insOrDel true inserts or
    // replaces it, false deletes it. Another operator's name of the same
    // number stays. A name stored without an operator goes with it once no
    // other operator holds rows of that number.
    void SaveFactCname(const QString &cname, int factNum, bool buyOrSel, bool insOrDel);

    // Copies the rows of a saved invoice into the operator's temporary
    // invoice newFactNum. target/source/targetColumns/sourceColumns name one
    // of the four copies the windows make, compared without regard to letter
    // case or blanks:
    //   "SelTrash" from "BuyDet", "MidPrice," / "0,"        (sale from a purchase; cost 0)
    //   "SelTrash" from "SelDet", "MidPrice," / "MidPrice," (sale from a sale)
    //   "BuyTrash" from "BuyDet", "" / ""                   (purchase from a purchase)
    //   "BuyTrash" from "SelDet", "" / ""                   (purchase from a sale)
    // Any other combination throws std::runtime_error and copies nothing. A
    // negative factNum copies nothing.
    void borrowFactor(int factNum, int newFactNum, const QString &target, const QString &source,
                      const QString &targetColumns, const QString &sourceColumns);

private:
    Posting &m_posting;
};

// The serial numbers entered for the invoice a connection prepares. SerialTmp
// is a table of the connection's own (a temporary table of its database
// connection, created when the connection opens the period): the rows one
// connection enters are never seen, stamped or moved by another, and they go
// with the connection. Statements that name SerialTmp on the session's
// connection reach it, the client's named statements included.
class SerialTmpWriter
{
public:
    explicit SerialTmpWriter(Posting &posting);

    // Creates the connection's SerialTmp (same columns as the period's table)
    // on a connection just opened. False with the reason on failure.
    static bool createSerialTmp(PeriodDb &db, QString *error);

    // Empties the connection's serial numbers.
    void ClearSerialTMP();

    // A sale numbered selFactNum takes the serials: each Serial row of the
    // same item, serial and purchase invoice gets the sale's number, the
    // serials that name no purchase invoice are added to Serial, and
    // SerialTmp is emptied.
    void UpdateSerialTmpSFN(int selFactNum);
    void UpdateSerialToSerialTmp();

    // A purchase numbered buyFactNum takes the serials: all of them move to
    // Serial with that purchase number, and SerialTmp is emptied.
    void UpdateSerialTmpBFN(int buyFactNum);
    void MoveSerialTMPToSerial();

private:
    Posting &m_posting;
};

} // namespace korvalis
