#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace korvalis {

class PeriodDb;
class Posting;

// A ledger account number: the serial written after the group number, with
// at least two digits for the serial (serials 1 to 99 of group 10 are 1001 to
// 1099, serial 100 is 10100, serial 1 of group 40 is 4001). 0 when the number
// does not fit an int.
int ComposeMoienNo(int serial, int coll);

// The title of a ledger account (empty when there is none).
QString GetMoienName(PeriodDb &db, int moien);

// The writers of the chart of accounts, inside one posting's transaction.
// Each throws std::runtime_error with the database's message on failure.
class ChartWriter
{
public:
    explicit ChartWriter(Posting &posting);

    // The lowest group number just above an existing group that is itself
    // free (1 for an empty chart): with groups 1, 2 and 4 it is 3.
    int GetNextColl();

    // Writes a group (visible, its code text its number); returns the number.
    int NewCollRecord(const QString &title, int kind, int code);

    // Writes a ledger account of the group under the first free serial;
    // returns its number.
    int NewMoien(int coll, const QString &title);
    // The same for a ledger account the user adds by its title (the chart's
    // window, a new cash box): refused, writing nothing, when the group
    // holds an account of that title already. The accounts the server makes
    // for parties and banks are named after them and go through NewMoien.
    int NewTitledMoien(int coll, const QString &title);

    // Detail accounts: created visible, renamed, deleted.
    void NewTafzili(int moienNo, int tafziliNo, const QString &title, const QString &code);
    // Refuses, naming the account, when detail account `tafziliNo` stands
    // under `moienNo` already: a number read before the write lock that
    // another operator has taken since.
    void requireFreeTafzili(int moienNo, int tafziliNo);
    void UpdateTafzili(int moienNo, int tafziliNo, const QString &title);
    void DeleteTafzili(int moienNo, int tafziliNo);

    // A group or ledger account deleted by its number; a deletion the
    // database refuses (an account still in use) fails with its message.
    void DeleteColl(int coll);
    void DeleteMoien(int moien);

private:
    Posting &m_posting;
};

// Balances, over every voucher of the period.

// The sum of the rows of a ledger and detail account.
qint64 accountBalance(PeriodDb &db, int moien, int tafzili);

// Debits and credits up to and including a date (vouchers by their header's
// date). debit is empty when there are no debit rows; credit is the total of
// the credit rows as a positive amount (0 for none).
struct DebitCredit
{
    std::optional<qint64> debit;
    qint64 credit = 0;
};

// One ledger account; a negative tafzili covers all its detail accounts.
DebitCredit accountTurnoverTo(PeriodDb &db, int date, int moien, int tafzili);
// Every ledger account of a group.
DebitCredit groupTurnoverTo(PeriodDb &db, int date, int coll);

} // namespace korvalis
