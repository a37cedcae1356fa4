#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PendingBuffer;
class PeriodDb;
class Posting;
class TKorvalis;

// One instalment of a plan being prepared.
struct PlanInstalment
{
    int GhestNo = 0;
    qint64 Cost = 0;
    int Date1 = 0;        // due
    bool Checked = false; // paid by a cheque handed over at the sale
    QString CheckNum;
    QString Descr;
};

// The instalment plan a connection prepares for its next instalment sale:
// rows of AghsatDetail held in the session's buffer (Buffers.AghsatDetail)
// with AghsatID -1 until the sale's posting writes them under its AghsatID.
// Nothing here is stored.
class InstalmentPlan
{
public:
    explicit InstalmentPlan(TKorvalis &session);

    // Drops the pending plan and shows the pending rows alone (filter
    // "AghsatID=-1", on).
    void ClearAghsat();
    // Adds a pending instalment (SanadNum 0; Completed its Cost when paid by
    // cheque, else 0).
    void NewAghsatDet(const PlanInstalment &row);
    // Deletes the pending instalment of that number; nothing when the buffer
    // is closed or has none.
    void DelGhest(int ghestNo);

private:
    PendingBuffer &buffer();

    TKorvalis &m_session;
};

// An instalment sale's plan, as Aghsat stores it.
struct InstalmentSale
{
    int CID = 0;
    int SanadNum = 0;
    int AghsatNum = 0;    // number of instalments
    qint64 Cost = 0;      // financed: the sale's CheckPrice
    qint64 FinCost = 0;   // the sale's FinalPrice
    qint64 GhestCost = 0; // one instalment
    QString Descr;
    int SoodMoien = 0; // interest account
};

// The collection of one stored instalment.
struct InstalmentCollection
{
    int AghsatID = 0;
    int GhestNo = 0;
    int GetKind = 0; // 0 cash or bank, 1 cheque, 2 no voucher
    double Cost = 0;
    int CMoien = 0; // the customer's account
    int SMoien = 0; // the receiving account (GetKind 0)
    int STafzili = 0;
    QString Descr;
    int Delay = 0;
    qint64 DelayCost = 0;
    int DelaySood = 0; // account of the late charge
};

// The instalment postings, inside one Posting under the voucher lock. Each
// method throws std::runtime_error with the reason on failure; the posting
// then rolls back and the pending plan stays pending.
class InstalmentWriter
{
public:
    explicit InstalmentWriter(Posting &posting);

    // The next AghsatID: the highest plus 1.
    int GetNextAghsatNo();
    // Writes the Aghsat row under GetNextAghsatNo(); answers its number.
    int NewAghsat(const InstalmentSale &sale);

    // Refuses (window message 121 with the reason) a sale whose pending plan
    // does not stand for its debt: no instalments, a count other than
    // sale.AghsatNum, instalments that do not add up to sale.FinCost, or a
    // FinCost below the financed sale.Cost. A plan of 2800 and 2800 for
    // FinCost 5600, AghsatNum 2 and Cost 5000 passes.
    void checkPlan(const InstalmentSale &sale);

    // Writes the connection's pending plan under aghsatId (forgotten in the
    // buffer once the posting commits). Answers the plan's instalments still
    // to be collected: the sum of the Cost of those not paid by cheque.
    qint64 SetAghsatDetail(int aghsatId);

    // Collects an instalment: unless GetKind is 2, a voucher with the
    // customer credited with Cost (rounded), the receiving account (GetKind 0)
    // or 1401 with the pending received cheques (GetKind 1) debited, and the
    // late charge debited to the customer and credited to DelaySood. Then
    // the instalment's Completed grows by the amount and its SanadNum (0 for
    // GetKind 2), Delay and DelayCost are replaced. Refuses an instalment
    // that is not stored. Answers the voucher number (0 for GetKind 2).
    int GetGhest(const InstalmentCollection &g);

private:
    Posting &m_posting;
};

// Name and model of an item; both empty when there is none.
struct ItemNameModel
{
    QString name;
    QString model;
};
ItemNameModel GetNameModel(PeriodDb &db, int itemId);

} // namespace korvalis
