#pragma once

#include <QString>

namespace korvalis {

class PeriodDb;
class Posting;
class PendingVoucherRows;

// The voucher rows a connection collected for the opening-balance windows
// (PendingVoucherRows), written inside one posting's transaction:
//
//     Posting p(session, c.operation());
//     const int sanad = PendingVoucherWriter(p).SaveSanadFor(u"L4"_s, session.AccDetailCatch);
//     p.commit();
//
// Each method throws a Refusal with the reason on failure; the posting then
// rolls back.
class PendingVoucherWriter
{
public:
    explicit PendingVoucherWriter(Posting &posting);

    // Writes the rows: those waiting for a voucher (SanadNum -1) into
    // `sanadNum`, any other as it was collected; each keeps its row number,
    // amount and description. Example: rows (-1, 1, 1001, 500) and (-1, 2,
    // 1101, -500) with sanadNum 7 become rows 1 and 2 of voucher 7.
    void ApplyRows(const PendingVoucherRows &rows, int sanadNum);

    // The opening voucher of one kind, named by its column of Init ("L2"
    // cash and banks, "L4" parties, "L6" stock; any other name is refused):
    // written once under a new number, then rewritten in place under the
    // same number on every later save; Init keeps the number plus 1.
    // Answers the voucher's number. Example: Init.L4 = 0 draws voucher 12
    // and stores 13; the next save deletes and rewrites the rows of 12.
    //
    // The save replaces the whole voucher, so it carries the step as its
    // window read it (`asRead`, OpeningAsRead when the window opened) and is
    // refused with window message 121 when another window saved the step
    // since: its balances would be dropped without a word.
    //
    //     A: OpeningAsRead("L4") -> "0:..."     B: OpeningAsRead("L4") -> the same
    //     A: SaveSanadFor("L4", that)           party 52 1,000,000 posted
    //     B: SaveSanadFor("L4", that)           refused: the step was saved since
    int SaveSanadFor(const QString &fieldName, const PendingVoucherRows &rows, const QString &asRead);

    // The column of Init that `fieldName` names ("l4" gives "L4"); refuses
    // any other name.
    static QString OpeningColumn(const QString &fieldName);

    // The opening step of `column` (OpeningColumn) as it stands, as a
    // digest: its flag in Init, the rows of its voucher and, for the
    // parties' step, every party's opening balance (Customers.Mojudi) that
    // is not 0, which the parties' window stores after the voucher. Any save
    // of the step by another window changes it.
    static QString OpeningAsRead(PeriodDb &db, const QString &column);

private:
    Posting &m_posting;
};

} // namespace korvalis
