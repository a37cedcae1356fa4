// Statements of the payment, transfer and money-transfer windows: the two
// rows of a transfer voucher being corrected, the bank ledger account of an
// issued cheque, and the monthly sums of the money transfers' chart.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerPaymentStatements(StatementCatalogue &c)
{
    // The debit row of a two-row transfer voucher: its account with the
    // account's group, the amount and the description. The windows read it
    // first when they open the voucher for a correction, which is saved only
    // over the voucher as read.
    CatalogueStatement debitRow =
        read("PayVoucherDebitRow",
             R"(SELECT D.Cost, D.Descr, D.TafziliNo, M.Moien, M.MoienName, M.Coll, C.CollName
FROM AccDetail D, Moien M, Coll C
WHERE D.SanadNum=:SanadNum AND D.Cost>0 AND D.MoienNo=M.Moien AND M.Coll=C.Coll)",
             {integer("SanadNum")});
    debitRow.showsVoucher = true;
    c.add(std::move(debitRow));
    // The credit row likewise. A voucher that issued a cheque credits the
    // issued-cheques account; the account paid from is then the cheque's
    // bank account, so that the correction offers the bank again.
    c.add(read("PayVoucherCreditRow",
               R"(SELECT D.Cost, D.Descr, D.TafziliNo, M.Moien, M.MoienName, M.Coll, C.CollName
FROM AccDetail D, Moien M, Coll C
WHERE D.SanadNum=:SanadNum AND D.Cost<0 AND M.Coll=C.Coll
AND M.Moien=COALESCE((SELECT B.Moien FROM CheckOut K, Bank B
  WHERE D.MoienNo=1801 AND K.SanadNum=D.SanadNum AND B.BankNo=K.BankNo AND B.Moien>0), D.MoienNo))",
               {integer("SanadNum")}));

    // The ledger account of a bank account (none for an unknown one).
    c.add(read("BankLedgerAccount",
               "SELECT MoienName, Moien FROM Moien WHERE Moien=(SELECT Moien FROM Bank WHERE BankNo=:BankNo)",
               {integer("BankNo")}));

    // The chart of the money transfers: the sums of the outgoing and of the
    // incoming transfers dated D1 to D2.
    c.add(read("HavalehChartOut",
               "SELECT SUM(Cost) AS Expr1000 FROM Havaleh WHERE Date1>=:D1 AND Date1<=:D2 AND Kind=0",
               {integer("D1"), integer("D2")}));
    c.add(read("HavalehChartIn",
               "SELECT SUM(Cost) AS Expr1000 FROM Havaleh WHERE Date1>=:D1 AND Date1<=:D2 AND Kind<>0",
               {integer("D1"), integer("D2")}));
}

} // namespace korvalis
