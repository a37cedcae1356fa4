#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

// The arguments of the data module's wrappers that write (and of the checks
// that go before them), one struct per wrapper, each field named as the
// operation's parameter. A caller fills it with designated initializers, so
// the accounts of a transfer or the texts of a cheque cannot change places
// unnoticed:
//
//     DM1->PayPool({.SenderMoien = party, .SenderTafzili = PartyTafzili,
//                   .RecieverMoien = cash, .RecieverTafzili = CashTafzili, ...});
//
// No field has a default: the compiler warns of one left out
// (-Wmissing-field-initializers, an error where warnings are), as it refused
// a missing positional argument. Amounts are whole units (qint64) and travel
// as decimal text.

// ---- items and parties ------------------------------------------------------

struct NewItemArgs
{
    QString ItemName;
    QString Model;
    QString Unit1;
    QString Unit2;
    double Div1;
    double Min;
    double Max;
    qint64 SelPrice;
    qint64 CollSelPrice;
    double MinColl;
    QString BarCode;
    int Kind;
    int MoienNo;
    int TafziliNo;
    double NumForBarCode;
};

struct ItemNameExistArgs
{
    QString Name1;
    QString Model;
};

struct NewCustomerArgs
{
    QString CName;
    quint8 Gender;
    QString Tel;
    QString Addr;
    QString Moarref;
    qint64 Cost;
    QString Code;
    int CGID;
};

// A party's details as a window read them, sent with its change: the server
// saves only over the party as it was read.
struct LoadedPartyArgs
{
    QString Code;
    QString CName;
    quint8 Gender;
    QString Tel;
    QString Addr;
    QString Moarref;
    qint64 Cost;
};

struct SaveCustomerArgs
{
    int CID;
    QString Code;
    QString CName;
    quint8 Gender;
    QString Tel;
    QString Addr;
    QString Moarref;
    qint64 Cost;
    LoadedPartyArgs Loaded;
};

struct NewBankArgs
{
    QString BankName;
    QString SHobehName;
    int ShobehNo;
    QString AccNum;
    QString Addr;
};

struct BankExistArgs
{
    QString BankName;
    QString SHobehName;
    QString AccNum;
};

// ---- cheques -------------------------------------------------------------------

struct CheckInExistArgs
{
    QString BankName;
    QString SHobehName;
    QString CheckNum;
};

// A received cheque booked in its own voucher (AddCheckIn).
struct AddCheckInArgs
{
    int CustomerId;
    QString BankName;
    QString CheckNum;
    QString SHobehName;
    QString AccNum;
    qint64 Cost;
    int PDate;
    int PassDate;
    QString Descr;
    int CTafziliNO;
};

// A received cheque of an invoice (AddDependentCheckIn) or of the opening
// checklist (AddInitCheckIn).
struct CheckInArgs
{
    int CustomerId;
    QString BankName;
    QString CheckNum;
    QString SHobehName;
    QString AccNum;
    qint64 Cost;
    int PDate;
    int PassDate;
    QString Descr;
};

// An issued cheque booked in its own voucher.
struct AddCheckOutArgs
{
    int BankNo;
    qint64 Cost;
    QString CheckNum;
    int PDate;
    int PassDate;
    QString Descr;
    int CID;
    int CTafziliNO;
};

// An issued cheque of the document being prepared; SanadNum -1 while it
// waits for that document's voucher.
struct AddDependentCheckOutArgs
{
    int BankNo;
    qint64 Cost;
    QString CheckNum;
    int PDate;
    int PassDate;
    QString Descr;
    int MoienNo;
    int TafziliNo;
    int SanadNum;
};

// An issued cheque of the opening checklist.
struct AddInitCheckOutArgs
{
    int BankNo;
    qint64 Cost;
    QString CheckNum;
    int PDate;
    int PassDate;
    QString Descr;
    int CID;
};

// Received cheque CheckID endorsed to party CID.
struct SelCheckArgs
{
    int CID;
    int CheckID;
};

// Received cheque CheckID cleared into ledger account BankMoien.
struct PassCheckInArgs
{
    int CheckID;
    int BankMoien;
    QString Desr;
};

// ---- transfers ------------------------------------------------------------------

struct HavalehInArgs
{
    int CID;
    qint64 Cost;
    int Date1;
    QString Descr;
    QString BankName;
    QString SHobehName;
    int MoienNo;
    int TafziliNo;
    int CTafziliNO;
};

struct HavalehOutArgs
{
    int CID;
    qint64 Cost;
    int Date1;
    QString Descr;
    QString BankName;
    QString SHobehName;
    int MoienNo;
    int TafziliNo;
    QString CheckNum;
    int CheckDate;
    int CTafziliNO;
};

// A payment between any two accounts, by issued cheque CheckNum of
// CheckDate when CheckEnable, with a discount Takhfif (above 0 granted to the
// paying side, below 0 received). SanadNum 0 or below: a new voucher;
// otherwise the voucher re-posted.
struct PayPoolArgs
{
    int SenderMoien;
    int SenderTafzili;
    int RecieverMoien;
    int RecieverTafzili;
    qint64 Cost;
    qint64 Takhfif;
    QString CheckNum;
    int CheckDate;
    QString Descr;
    bool CheckEnable;
    int SanadNum;
};

// An advance on the pay of person PID, paid from SMoien/SenderTafzili.
struct NewPrePayArgs
{
    int PID;
    int Date1;
    int Date2;
    qint64 Cost;
    int SMoien;
    int SenderTafzili;
    int PMoien;
    QString PName;
    QString Descr;
    QString CheckNum;
    int CheckDate;
};

// ---- vouchers -------------------------------------------------------------------

// A scratch row of the voucher editor (AccDetailCatchAddRecord).
struct CatchRowArgs
{
    int SanadNum;
    int RowNum;
    double Cost;
    int MoienNo;
    int TafziliNo;
    QString Descr;
};

} // namespace korvalis
