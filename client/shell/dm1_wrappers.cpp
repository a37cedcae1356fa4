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

int integer(const CallResult &result)
{
    const QVariant &rv = result.value();
    return rv.isValid() && !rv.isNull() ? rv.toInt() : 0;
}

qint64 balance(const CallResult &result)
{
    const QVariant &rv = result.value();
    return rv.isValid() && !rv.isNull() ? roundAmount(rv.toDouble()) : 0;
}

} // namespace

void TDM1::NewItem(const QString &ItemName, const QString &Model, const QString &Unit1, const QString &Unit2,
                   double Div1, double Min, double Max, qint64 SelPrice, qint64 CollSelPrice, double MinColl,
                   const QString &BarCode, int Kind, int MoienNo, int TafziliNo, double NumForBarCode)
{
    call(u"NewItem", {{u"ItemName", ItemName},
                      {u"Model", Model},
                      {u"Unit1", Unit1},
                      {u"Unit2", Unit2},
                      {u"Div1", Div1},
                      {u"Min", Min},
                      {u"Max", Max},
                      {u"SelPrice", amount(SelPrice)},
                      {u"CollSelPrice", amount(CollSelPrice)},
                      {u"MinColl", MinColl},
                      {u"BarCode", BarCode},
                      {u"Kind", Kind},
                      {u"MoienNo", MoienNo},
                      {u"TafziliNo", TafziliNo},
                      {u"NumForBarCode", NumForBarCode}});
}

bool TDM1::ItemNameExist(const QString &Name1, const QString &Model)
{
    return yes(call(u"ItemNameExist", {{u"Name1", Name1}, {u"Model", Model}}));
}

int TDM1::NextCId()
{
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

int TDM1::NewCustomer(const QString &CName, quint8 Gender, const QString &TelText, const QString &Addr,
                      const QString &Moarref, qint64 Cost, const QString &Code, int CGID)
{
    return integer(call(u"NewCustomer", {{u"CName", CName},
                                         {u"Gender", int(Gender)},
                                         {u"Tel", TelText},
                                         {u"Addr", Addr},
                                         {u"Moarref", Moarref},
                                         {u"Cost", amount(Cost)},
                                         {u"Code", Code},
                                         {u"CGID", CGID}}));
}

void TDM1::NewBank(const QString &BankName, const QString &SHobehName, int ShobehNo, const QString &AccNum,
                   const QString &Addr)
{
    call(u"NewBank", {{u"BankName", BankName},
                      {u"SHobehName", SHobehName},
                      {u"ShobehNo", ShobehNo},
                      {u"AccNum", AccNum},
                      {u"Addr", Addr}});
}

bool TDM1::BankExist(const QString &BankName, const QString &SHobehName, const QString &AccNum)
{
    return yes(
        call(u"BankExist", {{u"BankName", BankName}, {u"SHobehName", SHobehName}, {u"AccNum", AccNum}}));
}

void TDM1::SaveCustomer(int CID, const QString &Code, const QString &CName, quint8 Gender,
                        const QString &TelText, const QString &Addr, const QString &Moarref, qint64 Cost)
{
    call(u"SaveCustomer", {{u"CID", CID},
                           {u"Code", Code},
                           {u"CName", CName},
                           {u"Gender", int(Gender)},
                           {u"Tel", TelText},
                           {u"Addr", Addr},
                           {u"Moarref", Moarref},
                           {u"Cost", amount(Cost)}});
}

void TDM1::DeleteBank(int BankNo)
{
    call(u"DeleteBank", {{u"BankNo", BankNo}});
}

bool TDM1::CheckInExist(const QString &BankName, const QString &SHobehName, const QString &CheckNum)
{
    return yes(call(u"CheckInExist",
                    {{u"BankName", BankName}, {u"SHobehName", SHobehName}, {u"CheckNum", CheckNum}}));
}

int TDM1::AddCheckIn(int CustomerId, const QString &BankName, const QString &CheckNum,
                     const QString &SHobehName, const QString &AccNum, qint64 Cost, int PDate, int PassDate,
                     const QString &Descr, int CTafziliNO)
{
    return integer(call(u"AddCheckIn", {{u"CustomerId", CustomerId},
                                        {u"BankName", BankName},
                                        {u"CheckNum", CheckNum},
                                        {u"SHobehName", SHobehName},
                                        {u"AccNum", AccNum},
                                        {u"Cost", amount(Cost)},
                                        {u"PDate", PDate},
                                        {u"PassDate", PassDate},
                                        {u"Descr", Descr},
                                        {u"CTafziliNO", CTafziliNO}}));
}

void TDM1::AddDependentCheckIn(int CustomerId, const QString &BankName, const QString &CheckNum,
                               const QString &SHobehName, const QString &AccNum, qint64 Cost, int PDate,
                               int PassDate, const QString &Descr)
{
    call(u"AddDependentCheckIn", {{u"CustomerId", CustomerId},
                                  {u"BankName", BankName},
                                  {u"CheckNum", CheckNum},
                                  {u"SHobehName", SHobehName},
                                  {u"AccNum", AccNum},
                                  {u"Cost", amount(Cost)},
                                  {u"PDate", PDate},
                                  {u"PassDate", PassDate},
                                  {u"Descr", Descr}});
}

void TDM1::AddInitCheckIn(int CustomerId, const QString &BankName, const QString &CheckNum,
                          const QString &SHobehName, const QString &AccNum, qint64 Cost, int PDate,
                          int PassDate, const QString &Descr)
{
    call(u"AddInitCheckIn", {{u"CustomerId", CustomerId},
                             {u"BankName", BankName},
                             {u"CheckNum", CheckNum},
                             {u"SHobehName", SHobehName},
                             {u"AccNum", AccNum},
                             {u"Cost", amount(Cost)},
                             {u"PDate", PDate},
                             {u"PassDate", PassDate},
                             {u"Descr", Descr}});
}

bool TDM1::CheckOutExist(int BankNo, const QString &CheckNum)
{
    return yes(call(u"CheckOutExist", {{u"BankNo", BankNo}, {u"CheckNum", CheckNum}}));
}

int TDM1::AddCheckOut(int BankNo, qint64 Cost, const QString &CheckNum, int PDate, int PassDate,
                      const QString &Descr, int CID, int CTafziliNO)
{
    return integer(call(u"AddCheckOut", {{u"BankNo", BankNo},
                                         {u"Cost", amount(Cost)},
                                         {u"CheckNum", CheckNum},
                                         {u"PDate", PDate},
                                         {u"PassDate", PassDate},
                                         {u"Descr", Descr},
                                         {u"CID", CID},
                                         {u"CTafziliNO", CTafziliNO}}));
}

void TDM1::AddDependentCheckOut(int BankNo, qint64 Cost, const QString &CheckNum, int PDate, int PassDate,
                                const QString &Descr, int MoienNo, int TafziliNo, int SanadNum)
{
    call(u"AddDependentCheckOut", {{u"BankNo", BankNo},
                                   {u"Cost", amount(Cost)},
                                   {u"CheckNum", CheckNum},
                                   {u"PDate", PDate},
                                   {u"PassDate", PassDate},
                                   {u"Descr", Descr},
                                   {u"MoienNo", MoienNo},
                                   {u"TafziliNo", TafziliNo},
                                   {u"SanadNum", SanadNum}});
}

void TDM1::AddInitCheckOut(int BankNo, qint64 Cost, const QString &CheckNum, int PDate, int PassDate,
                           const QString &Descr, int CID)
{
    call(u"AddInitCheckOut", {{u"BankNo", BankNo},
                              {u"Cost", amount(Cost)},
                              {u"CheckNum", CheckNum},
                              {u"PDate", PDate},
                              {u"PassDate", PassDate},
                              {u"Descr", Descr},
                              {u"CID", CID}});
}

void TDM1::SelCheck(int CID, int CheckID)
{
    call(u"SelCheck", {{u"CID", CID}, {u"CheckID", CheckID}});
}

void TDM1::RejectCheck(int CheckID)
{
    call(u"RejectCheck", {{u"CheckID", CheckID}});
}

void TDM1::CreateNewHavalehin(int CID, qint64 Cost, int Date1, const QString &Descr, const QString &BankName,
                              const QString &SHobehName, int MoienNo, int TafziliNo, int CTafziliNO)
{
    call(u"CreateNewHavalehIn", {{u"CID", CID},
                                 {u"Cost", amount(Cost)},
                                 {u"Date1", Date1},
                                 {u"Descr", Descr},
                                 {u"BankName", BankName},
                                 {u"SHobehName", SHobehName},
                                 {u"MoienNo", MoienNo},
                                 {u"TafziliNo", TafziliNo},
                                 {u"CTafziliNO", CTafziliNO}});
}

void TDM1::CreateNewHavalehOut(int CID, qint64 Cost, int Date1, const QString &Descr, const QString &BankName,
                               const QString &SHobehName, int MoienNo, int TafziliNo, const QString &CheckNum,
                               int CheckDate, int CTafziliNO)
{
    call(u"CreateNewHavalehOut", {{u"CID", CID},
                                  {u"Cost", amount(Cost)},
                                  {u"Date1", Date1},
                                  {u"Descr", Descr},
                                  {u"BankName", BankName},
                                  {u"SHobehName", SHobehName},
                                  {u"MoienNo", MoienNo},
                                  {u"TafziliNo", TafziliNo},
                                  {u"CheckNum", CheckNum},
                                  {u"CheckDate", CheckDate},
                                  {u"CTafziliNO", CTafziliNO}});
}

qint64 TDM1::GetBankMojudi(int BankNo)
{
    return balance(call(u"GetBankMojudi", {{u"BankNo", BankNo}}));
}

qint64 TDM1::GetMandeh(int MoienNo, int TafziliNo)
{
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

void TDM1::PassCheckIn(int CheckID, int BankMoien, const QString &Desr)
{
    call(u"PassCheckIn", {{u"CheckID", CheckID}, {u"BankMoien", BankMoien}, {u"Desr", Desr}});
}

void TDM1::PassCheckOut(int CheckID, const QString &Desr)
{
    call(u"PassCheckOut", {{u"CheckID", CheckID}, {u"Desr", Desr}});
}

int TDM1::PayPool(int SenderMoien, int SenderTafzili, int RecieverMoien, int RecieverTafzili, qint64 Cost,
                  qint64 Takhfif, const QString &CheckNum, int CheckDate, const QString &Descr,
                  bool CheckEnable, int SanadNum)
{
    return integer(call(u"PayPool", {{u"SenderMoien", SenderMoien},
                                     {u"SenderTafzili", SenderTafzili},
                                     {u"RecieverMoien", RecieverMoien},
                                     {u"RecieverTafzili", RecieverTafzili},
                                     {u"Cost", amount(Cost)},
                                     {u"Takhfif", amount(Takhfif)},
                                     {u"CheckNum", CheckNum},
                                     {u"CheckDate", CheckDate},
                                     {u"Descr", Descr},
                                     {u"CheckEnable", CheckEnable},
                                     {u"SanadNum", SanadNum}}));
}

int TDM1::NewPrePay(int PID, int Date1, int Date2, qint64 Cost, int SMoien, int SenderTafzili, int PMoien,
                    const QString &PName, const QString &Descr, const QString &CheckNum, int CheckDate)
{
    return integer(call(u"NewPrePay", {{u"PID", PID},
                                       {u"Date1", Date1},
                                       {u"Date2", Date2},
                                       {u"Cost", amount(Cost)},
                                       {u"SMoien", SMoien},
                                       {u"SenderTafzili", SenderTafzili},
                                       {u"PMoien", PMoien},
                                       {u"PName", PName},
                                       {u"Descr", Descr},
                                       {u"CheckNum", CheckNum},
                                       {u"CheckDate", CheckDate}}));
}

void TDM1::GetItemName(int ItemID, QString &Name)
{
    Name =
        call(u"GetItemInfo",
             {{u"ItemID", ItemID}, {u"StorageNo", ActiveStorageNo ? ActiveStorageNo() : 0}, {u"Name1", Name}})
            .out<QString>(u"Name1");
}

void TDM1::GetName(QString &Name)
{
    // GetFactorProperties has thirteen outputs; the first is the business name.
    try {
        Name = call(u"GetFactorProperties", {}).out<QString>(u"FirstRow");
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        Name.clear();
    }
}

void TDM1::Get12Row(QString &FirstRow, QString &SecondRow)
{
    try {
        const CallResult rows =
            call(u"GetFactorProperties", {{u"FirstRow", FirstRow}, {u"SecondRow", SecondRow}});
        FirstRow = rows.out<QString>(u"FirstRow");
        SecondRow = rows.out<QString>(u"SecondRow");
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

} // namespace korvalis
