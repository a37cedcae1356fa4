/*
 * Wraps the cheque windows' server calls and named read statements. The procedure calls go through
 * DM1->call and read either its result or an out parameter. The read statements run on the shared
 * scratch data set DM1->ClientDataSet3, which each one closes before and after use, so two of them
 * must not be interleaved.
 */
#include "client/ledger/cheques/chequecalls.h"

#include "client/shell/dm1.h"

#include <QVariantList>

namespace korvalis {

namespace {

// Runs a named read statement on the scratch data set and answers its
// first value (0 for no row or NULL).
int firstValue(const QString &statement, std::initializer_list<std::pair<const char *, QVariant>> params)
{
    // Closes guards every exit, including an exception from Open, so the scratch set is never left
    // open for the next caller.
    ClientDataSet *ds = DM1->ClientDataSet3;
    struct Closes
    {
        ClientDataSet *ds;
        ~Closes() { ds->Close(); }
    } closes{ds};
    ds->Close();
    ds->setCommandText(statement);
    for (const auto &p : params)
        ds->ParamByName(QString::fromLatin1(p.first)).setValue(p.second);
    ds->Open();
    // No row or no column answers 0, so callers cannot tell a missing row from a stored 0.
    if (ds->IsEmpty() || ds->FieldCount() == 0)
        return 0;
    return ds->Fields().at(0)->AsInteger();
}

} // namespace

void InsertToCheckCtrl(int CheckID, int SanadNum, const QString &Descr, bool received, int date)
{
    DM1->call(u"InsertToCheckCtrl", {{u"CheckID", CheckID},
                                     {u"SanadNum", SanadNum},
                                     {u"Descr", Descr},
                                     {u"CheckIO", received},
                                     {u"D1", date}});
}

int NaghdiOrAmaniCustomer(int CID, bool Naghdi)
{
    // CTafziliNO goes in as 0 only to declare the out parameter; its value after the call is the
    // answer.
    return DM1->call(u"NaghdiOrAmaniCustomer", {{u"CID", CID}, {u"Naghdi", Naghdi}, {u"CTafziliNO", 0}})
        .out<int>(u"CTafziliNO");
}

int GetCustomerMoien(int CID)
{
    return DM1->call(u"GetCustomerMoien", {{u"CID", CID}}).toInt();
}

int GetSanadNumOfCheckIn(const QString &CheckNum)
{
    return firstValue(QStringLiteral("GetSanadNum"), {{"CheckNum", CheckNum}});
}

int ChequeEntryVoucher(int CheckID, bool received)
{
    ClientDataSet *ds = DM1->ClientDataSet3;
    struct Closes
    {
        ClientDataSet *ds;
        ~Closes() { ds->Close(); }
    } closes{ds};
    ds->Close();
    ds->setCommandText(QStringLiteral("ChequeNow"));
    ds->ParamByName(QStringLiteral("CheckID")).setValue(CheckID);
    ds->ParamByName(QStringLiteral("Received")).setValue(received ? 1 : 0);
    ds->Open();
    return ds->IsEmpty() ? 0 : ds->FieldByName(QStringLiteral("SanadNum")).AsInteger();
}

bool ChequeOwnsVoucher(int SanadNum, bool issued)
{
    // Only a first value of exactly 1 counts; no row gives 0 and so false.
    return firstValue(QStringLiteral("ChequeOwnVoucher"),
                      {{"SanadNum", SanadNum}, {"Issued", issued ? 1 : 0}}) == 1;
}

} // namespace korvalis
