// The data module's wrappers of server operations: each calls one operation
// with its arguments by their parameters' names and converts between
// the client's types and those the interface carries. Amounts go as the
// decimal text of the 64-bit integer; balances come back as doubles and are
// rounded half-to-even; a yes/no answer is true when it is not 0.

#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"

namespace korvalis {

namespace {

// The amount goes as its exact decimal text, with no rounding or grouping, so 1250000 becomes
// "1250000" and -5 becomes "-5".
QString amount(qint64 value)
{
    return QString::number(value);
}

bool yes(const CallResult &result)
{
    const QVariant &rv = result.value();
    if (!rv.isValid() || rv.isNull())
        return false;
    if (rv.typeId() == QMetaType::Bool)
        return rv.toBool();
    return rv.toDouble() != 0;
}

// A missing or null answer gives 0, and so does one that QVariant cannot convert to int, so a
// caller cannot tell an answer of 0 from no answer.
int integer(const CallResult &result)
{
    const QVariant &rv = result.value();
    return rv.isValid() && !rv.isNull() ? rv.toInt() : 0;
}

// A missing or null balance reads as 0, the same as an account that balances; otherwise the double
// goes through roundAmount to whole units.
qint64 balance(const CallResult &result)
{
    const QVariant &rv = result.value();
    return rv.isValid() && !rv.isNull() ? roundAmount(rv.toDouble()) : 0;
}

// The parameters a new party and a changed one share (the call puts them in
// the index's order).
template <typename Party> QList<NamedArg> party(const Party &a)
{
    // Gender is widened to int and Cost is sent as text. NewCustomer appends CGID after these
    // seven; SaveCustomer appends CID and then the loaded values.
    return {{u"CName", a.CName},     {u"Gender", int(a.Gender)}, {u"Tel", a.Tel},  {u"Addr", a.Addr},
            {u"Moarref", a.Moarref}, {u"Cost", amount(a.Cost)},  {u"Code", a.Code}};
}

// The parameters the received-cheque operations share.
template <typename Cheque> QList<NamedArg> receivedCheque(const Cheque &a)
{
    // CheckNum and AccNum go through typedCode here, as they do in CheckInExist, NewBank and
    // BankExist, so a number is sent the same way when it is checked and when it is booked.
    return {
        {u"CustomerId", a.CustomerId}, {u"BankName", a.BankName},        {u"CheckNum", typedCode(a.CheckNum)},
        {u"SHobehName", a.SHobehName}, {u"AccNum", typedCode(a.AccNum)}, {u"Cost", amount(a.Cost)},
        {u"PDate", a.PDate},           {u"PassDate", a.PassDate},        {u"Descr", a.Descr}};
}

// The parameters the issued-cheque operations share.
template <typename Cheque> QList<NamedArg> issuedCheque(const Cheque &a)
{
    // An issued cheque names its bank by BankNo, not by bank and branch names as a received one
    // does; the three writers append their own fields after these six.
    return {{u"BankNo", a.BankNo}, {u"Cost", amount(a.Cost)}, {u"CheckNum", typedCode(a.CheckNum)},
            {u"PDate", a.PDate},   {u"PassDate", a.PassDate}, {u"Descr", a.Descr}};
}

// The parameters both transfer operations start with.
template <typename Transfer> QList<NamedArg> transfer(const Transfer &a)
{
    // CreateNewHavalehin adds only CTafziliNO after these; CreateNewHavalehOut adds the cheque
    // number and its date before CTafziliNO.
    return {{u"CID", a.CID},         {u"Cost", amount(a.Cost)},  {u"Date1", a.Date1},
            {u"Descr", a.Descr},     {u"BankName", a.BankName},  {u"SHobehName", a.SHobehName},
            {u"MoienNo", a.MoienNo}, {u"TafziliNo", a.TafziliNo}};
}

} // namespace

void TDM1::NewItem(const NewItemArgs &a)
{
    // Nothing comes back; the two prices go as text and every other number goes as typed.
    call(u"NewItem", {{u"ItemName", a.ItemName},
                      {u"Model", a.Model},
                      {u"Unit1", a.Unit1},
                      {u"Unit2", a.Unit2},
                      {u"Div1", a.Div1},
                      {u"Min", a.Min},
                      {u"Max", a.Max},
                      {u"SelPrice", amount(a.SelPrice)},
                      {u"CollSelPrice", amount(a.CollSelPrice)},
                      {u"MinColl", a.MinColl},
                      {u"BarCode", a.BarCode},
                      {u"Kind", a.Kind},
                      {u"MoienNo", a.MoienNo},
                      {u"TafziliNo", a.TafziliNo},
                      {u"NumForBarCode", a.NumForBarCode}});
}

bool TDM1::ItemNameExist(const ItemNameExistArgs &a)
{
    // The name goes under the parameter Name1, so an item is matched by name and model together.
    return yes(call(u"ItemNameExist", {{u"Name1", a.Name1}, {u"Model", a.Model}}));
}

int TDM1::NextCId()
{
    // The operation is spelled NextCID, and no answer gives 0.
    return integer(call(u"NextCID", {}));
}

bool TDM1::CustomerNameExist(const QString &Name1)
{
    return yes(call(u"CustomerNameExist", {{u"Name1", Name1}}));
}

bool TDM1::CollExist(const QString &Name1)
{
    return yes(call(u"CollExist", {{u"Name1", Name1}}));
}

int TDM1::NewCustomer(const NewCustomerArgs &a)
{
    // The party's fields come first and CGID last; the integer answer is 0 when missing.
    QList<NamedArg> args = party(a);
    args << NamedArg{u"CGID", a.CGID};
    return integer(call(u"NewCustomer", args));
}

void TDM1::NewBank(const NewBankArgs &a)
{
    // The account number goes through typedCode, as BankExist sends it, so a bank just made is
    // found by the same three values.
    call(u"NewBank", {{u"BankName", a.BankName},
                      {u"SHobehName", a.SHobehName},
                      {u"ShobehNo", a.ShobehNo},
                      {u"AccNum", typedCode(a.AccNum)},
                      {u"Addr", a.Addr}});
}

bool TDM1::BankExist(const BankExistArgs &a)
{
    return yes(
        call(u"BankExist",
             {{u"BankName", a.BankName}, {u"SHobehName", a.SHobehName}, {u"AccNum", typedCode(a.AccNum)}}));
}

void TDM1::SaveCustomer(const SaveCustomerArgs &a)
{
    // The changed values come first, then CID, then the values as read; the loaded ones start with
    // Code, not with CName as party's list does.
    QList<NamedArg> args = party(a);
    args << NamedArg{u"CID", a.CID};
    const LoadedPartyArgs &l = a.Loaded;
    args << NamedArg{u"LoadedCode", l.Code} << NamedArg{u"LoadedCName", l.CName}
         << NamedArg{u"LoadedGender", int(l.Gender)} << NamedArg{u"LoadedTel", l.Tel}
         << NamedArg{u"LoadedAddr", l.Addr} << NamedArg{u"LoadedMoarref", l.Moarref}
         << NamedArg{u"LoadedCost", amount(l.Cost)};
    call(u"SaveCustomer", args);
}

void TDM1::DeleteBank(int BankNo, const QString &AsRead)
{
    // AsRead is passed on untouched.
    call(u"DeleteBank", {{u"BankNo", BankNo}, {u"AsRead", AsRead}});
}

bool TDM1::CheckInExist(const CheckInExistArgs &a)
{
    return yes(call(
        u"CheckInExist",
        {{u"BankName", a.BankName}, {u"SHobehName", a.SHobehName}, {u"CheckNum", typedCode(a.CheckNum)}}));
}

int TDM1::AddCheckIn(const AddCheckInArgs &a)
{
    // CTafziliNO is the only field AddCheckIn sends beyond those the other two received-cheque
    // writers send.
    QList<NamedArg> args = receivedCheque(a);
    args << NamedArg{u"CTafziliNO", a.CTafziliNO};
    return integer(call(u"AddCheckIn", args));
}

void TDM1::AddDependentCheckIn(const CheckInArgs &a)
{
    // This sends the same list as AddInitCheckIn; only the operation name tells them apart.
    call(u"AddDependentCheckIn", receivedCheque(a));
}

void TDM1::AddInitCheckIn(const CheckInArgs &a)
{
    call(u"AddInitCheckIn", receivedCheque(a));
}

bool TDM1::CheckOutExist(int BankNo, const QString &CheckNum)
{
    // The issued cheque is found by bank number and cheque number, with the number in the same
    // form AddCheckOut sends it.
    return yes(call(u"CheckOutExist", {{u"BankNo", BankNo}, {u"CheckNum", typedCode(CheckNum)}}));
}

int TDM1::AddCheckOut(const AddCheckOutArgs &a)
{
    QList<NamedArg> args = issuedCheque(a);
    // CID goes before CTafziliNO.
    args << NamedArg{u"CID", a.CID} << NamedArg{u"CTafziliNO", a.CTafziliNO};
    return integer(call(u"AddCheckOut", args));
}

void TDM1::AddDependentCheckOut(const AddDependentCheckOutArgs &a)
{
    QList<NamedArg> args = issuedCheque(a);
    // Unlike the other two issued-cheque writers, this one names ledger accounts by MoienNo and
    // TafziliNo instead of a party, and it carries SanadNum.
    args << NamedArg{u"MoienNo", a.MoienNo} << NamedArg{u"TafziliNo", a.TafziliNo}
         << NamedArg{u"SanadNum", a.SanadNum};
    call(u"AddDependentCheckOut", args);
}

void TDM1::AddInitCheckOut(const AddInitCheckOutArgs &a)
{
    QList<NamedArg> args = issuedCheque(a);
    // Only CID follows the shared six here; there is no CTafziliNO.
    args << NamedArg{u"CID", a.CID};
    call(u"AddInitCheckOut", args);
}

void TDM1::SelCheck(const SelCheckArgs &a)
{
    call(u"SelCheck", {{u"CID", a.CID}, {u"CheckID", a.CheckID}});
}

void TDM1::RejectCheck(int CheckID)
{
    call(u"RejectCheck", {{u"CheckID", CheckID}});
}

void TDM1::CreateNewHavalehin(const HavalehInArgs &a)
{
    QList<NamedArg> args = transfer(a);
    args << NamedArg{u"CTafziliNO", a.CTafziliNO};
    call(u"CreateNewHavalehIn", args);
}

void TDM1::CreateNewHavalehOut(const HavalehOutArgs &a)
{
    QList<NamedArg> args = transfer(a);
    args << NamedArg{u"CheckNum", typedCode(a.CheckNum)} << NamedArg{u"CheckDate", a.CheckDate}
         << NamedArg{u"CTafziliNO", a.CTafziliNO};
    call(u"CreateNewHavalehOut", args);
}

qint64 TDM1::GetBankMojudi(int BankNo)
{
    return balance(call(u"GetBankMojudi", {{u"BankNo", BankNo}}));
}

qint64 TDM1::GetMandeh(int MoienNo, int TafziliNo)
{
    // The parameters are named Moien and Tafzili here, not MoienNo and TafziliNo as in the other
    // wrappers.
    return balance(call(u"GetMandeh", {{u"Moien", MoienNo}, {u"Tafzili", TafziliNo}}));
}

int TDM1::VoucherOrigin(int SanadNum)
{
    return integer(call(u"VoucherOrigin", {{u"SanadNum", SanadNum}}));
}

void TDM1::AccTrashLoadSanad(int SanadNum)
{
    call(u"AccTrashLoadSanad", {{u"SanadNum", SanadNum}});
}

qint64 TDM1::CustomerCharge(int CID)
{
    return balance(call(u"CustomerCharge", {{u"CID", CID}}));
}

bool TDM1::MoienIsBank(int MoienNo)
{
    return yes(call(u"MoienIsBank", {{u"MoienNo", MoienNo}}));
}

void TDM1::PassCheckIn(const PassCheckInArgs &a)
{
    // Both cheque passes send the description under Desr, where the other wrappers send Descr.
    call(u"PassCheckIn", {{u"CheckID", a.CheckID}, {u"BankMoien", a.BankMoien}, {u"Desr", a.Desr}});
}

void TDM1::PassCheckOut(int CheckID, const QString &Desr)
{
    call(u"PassCheckOut", {{u"CheckID", CheckID}, {u"Desr", Desr}});
}

int TDM1::PayPool(const PayPoolArgs &a)
{
    // Cost and Takhfif both go as text, so a negative Takhfif goes as a minus sign followed by
    // digits, and CheckEnable goes as a bool. The answer is read as an integer, 0 when missing.
    return integer(call(u"PayPool", {{u"SenderMoien", a.SenderMoien},
                                     {u"SenderTafzili", a.SenderTafzili},
                                     {u"RecieverMoien", a.RecieverMoien},
                                     {u"RecieverTafzili", a.RecieverTafzili},
                                     {u"Cost", amount(a.Cost)},
                                     {u"Takhfif", amount(a.Takhfif)},
                                     {u"CheckNum", typedCode(a.CheckNum)},
                                     {u"CheckDate", a.CheckDate},
                                     {u"Descr", a.Descr},
                                     {u"CheckEnable", a.CheckEnable},
                                     {u"SanadNum", a.SanadNum}}));
}

int TDM1::NewPrePay(const NewPrePayArgs &a)
{
    // The sender's ledger account goes as SMoien with SenderTafzili, and the person's account goes
    // as PMoien.
    return integer(call(u"NewPrePay", {{u"PID", a.PID},
                                       {u"Date1", a.Date1},
                                       {u"Date2", a.Date2},
                                       {u"Cost", amount(a.Cost)},
                                       {u"SMoien", a.SMoien},
                                       {u"SenderTafzili", a.SenderTafzili},
                                       {u"PMoien", a.PMoien},
                                       {u"PName", a.PName},
                                       {u"Descr", a.Descr},
                                       {u"CheckNum", typedCode(a.CheckNum)},
                                       {u"CheckDate", a.CheckDate}}));
}

void TDM1::GetItemName(int ItemID, QString &Name)
{
    // The current Name goes in as the input Name1 and is replaced by the output of the same name.
    // ActiveStorageNo is asked only when it is set; otherwise storage 0 is sent.
    Name =
        call(u"GetItemInfo",
             {{u"ItemID", ItemID}, {u"StorageNo", ActiveStorageNo ? ActiveStorageNo() : 0}, {u"Name1", Name}})
            .out<QString>(u"Name1");
}

void TDM1::GetName(QString &Name)
{
    // GetFactorProperties has thirteen outputs; the first is the business name.
    try {
        // On a failure derived from std::exception the message is logged and Name is cleared, so
        // callers read an empty name rather than an old one.
        Name = call(u"GetFactorProperties", {}).out<QString>(u"FirstRow");
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        Name.clear();
    }
}

void TDM1::Get12Row(QString &FirstRow, QString &SecondRow)
{
    try {
        // Both rows are read from one answer, and the current texts are sent as the inputs
        // FirstRow and SecondRow.
        const CallResult rows =
            call(u"GetFactorProperties", {{u"FirstRow", FirstRow}, {u"SecondRow", SecondRow}});
        FirstRow = rows.out<QString>(u"FirstRow");
        SecondRow = rows.out<QString>(u"SecondRow");
    } catch (const std::exception &e) {
        // Unlike GetName, nothing is cleared here, so if the call itself fails both rows keep the
        // values passed in.
        AddException(QString::fromUtf8(e.what()));
    }
}

} // namespace korvalis
