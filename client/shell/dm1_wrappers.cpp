// The data module's wrappers of server operations: each calls one operation
// by name with its arguments in the operation's order and converts between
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

bool yes(const QVariant &rv)
{
    if (!rv.isValid() || rv.isNull())
        return false;
    if (rv.typeId() == QMetaType::Bool)
        return rv.toBool();
    return rv.toDouble() != 0;
}

int integer(const QVariant &rv)
{
    return rv.isValid() && !rv.isNull() ? rv.toInt() : 0;
}

qint64 balance(const QVariant &rv)
{
    return rv.isValid() && !rv.isNull() ? roundAmount(rv.toDouble()) : 0;
}

} // namespace

QVariant TDM1::invoke(const QString &operation, QVariantList args)
{
    return DCom1.call(operation, args);
}

void TDM1::NewItem(const QString &ItemName, const QString &Model, const QString &Unit1, const QString &Unit2,
                   double Div1, double Min, double Max, qint64 SelPrice, qint64 CollSelPrice, double MinColl,
                   const QString &BarCode, int Kind, int MoienNo, int TafziliNo, double NumForBarCode)
{
    invoke(QStringLiteral("NewItem"),
           {ItemName, Model, Unit1, Unit2, Div1, Min, Max, amount(SelPrice), amount(CollSelPrice), MinColl,
            BarCode, Kind, MoienNo, TafziliNo, NumForBarCode});
}

bool TDM1::ItemNameExist(const QString &Name1, const QString &Model)
{
    return yes(invoke(QStringLiteral("ItemNameExist"), {Name1, Model}));
}

int TDM1::NextCId()
{
    return integer(invoke(QStringLiteral("NextCID"), {}));
}

bool TDM1::CustomerNameExist(const QString &Name1)
{
    return yes(invoke(QStringLiteral("CustomerNameExist"), {Name1}));
}

bool TDM1::CollExist(const QString &Name1)
{
    return yes(invoke(QStringLiteral("CollExist"), {Name1}));
}

int TDM1::NewCustomer(const QString &CName, quint8 Gender, const QString &TelText, const QString &Addr,
                      const QString &Moarref, qint64 Cost, const QString &Code, int CGID)
{
    return integer(invoke(QStringLiteral("NewCustomer"),
                          {CName, int(Gender), TelText, Addr, Moarref, amount(Cost), Code, CGID}));
}

void TDM1::NewBank(const QString &BankName, const QString &SHobehName, int ShobehNo, const QString &AccNum,
                   const QString &Addr)
{
    invoke(QStringLiteral("NewBank"), {BankName, SHobehName, ShobehNo, AccNum, Addr});
}

bool TDM1::BankExist(const QString &BankName, const QString &SHobehName, const QString &AccNum)
{
    return yes(invoke(QStringLiteral("BankExist"), {BankName, SHobehName, AccNum}));
}

void TDM1::SaveCustomer(int CID, const QString &Code, const QString &CName, quint8 Gender,
                        const QString &TelText, const QString &Addr, const QString &Moarref, qint64 Cost)
{
    invoke(QStringLiteral("SaveCustomer"),
           {CID, Code, CName, int(Gender), TelText, Addr, Moarref, amount(Cost)});
}

void TDM1::DeleteBank(int BankNo)
{
    invoke(QStringLiteral("DeleteBank"), {BankNo});
}

bool TDM1::CheckInExist(const QString &BankName, const QString &SHobehName, const QString &CheckNum)
{
    return yes(invoke(QStringLiteral("CheckInExist"), {BankName, SHobehName, CheckNum}));
}

int TDM1::AddCheckIn(int CustomerId, const QString &BankName, const QString &CheckNum,
                     const QString &SHobehName, const QString &AccNum, qint64 Cost, int PDate, int PassDate,
                     const QString &Descr, int CTafziliNO)
{
    return integer(invoke(QStringLiteral("AddCheckIn"), {CustomerId, BankName, CheckNum, SHobehName, AccNum,
                                                         amount(Cost), PDate, PassDate, Descr, CTafziliNO}));
}

void TDM1::AddDependentCheckIn(int CustomerId, const QString &BankName, const QString &CheckNum,
                               const QString &SHobehName, const QString &AccNum, qint64 Cost, int PDate,
                               int PassDate, const QString &Descr)
{
    invoke(QStringLiteral("AddDependentCheckIn"),
           {CustomerId, BankName, CheckNum, SHobehName, AccNum, amount(Cost), PDate, PassDate, Descr});
}

void TDM1::AddInitCheckIn(int CustomerId, const QString &BankName, const QString &CheckNum,
                          const QString &SHobehName, const QString &AccNum, qint64 Cost, int PDate,
                          int PassDate, const QString &Descr)
{
    invoke(QStringLiteral("AddInitCheckIn"),
           {CustomerId, BankName, CheckNum, SHobehName, AccNum, amount(Cost), PDate, PassDate, Descr});
}

bool TDM1::CheckOutExist(int BankNo, const QString &CheckNum)
{
    return yes(invoke(QStringLiteral("CheckOutExist"), {BankNo, CheckNum}));
}

int TDM1::AddCheckOut(int BankNo, qint64 Cost, const QString &CheckNum, int PDate, int PassDate,
                      const QString &Descr, int CID, int CTafziliNO)
{
    return integer(invoke(QStringLiteral("AddCheckOut"),
                          {BankNo, amount(Cost), CheckNum, PDate, PassDate, Descr, CID, CTafziliNO}));
}

void TDM1::AddDependentCheckOut(int BankNo, qint64 Cost, const QString &CheckNum, int PDate, int PassDate,
                                const QString &Descr, int MoienNo, int TafziliNo, int SanadNum)
{
    invoke(QStringLiteral("AddDependentCheckOut"),
           {BankNo, amount(Cost), CheckNum, PDate, PassDate, Descr, MoienNo, TafziliNo, SanadNum});
}

void TDM1::AddInitCheckOut(int BankNo, qint64 Cost, const QString &CheckNum, int PDate, int PassDate,
                           const QString &Descr, int CID)
{
    invoke(QStringLiteral("AddInitCheckOut"), {BankNo, amount(Cost), CheckNum, PDate, PassDate, Descr, CID});
}

void TDM1::SelCheck(int CID, int CheckID)
{
    invoke(QStringLiteral("SelCheck"), {CID, CheckID});
}

void TDM1::RejectCheck(int CheckID)
{
    invoke(QStringLiteral("RejectCheck"), {CheckID});
}

void TDM1::CreateNewHavalehin(int CID, qint64 Cost, int Date1, const QString &Descr, const QString &BankName,
                              const QString &SHobehName, int MoienNo, int TafziliNo, int CTafziliNO)
{
    invoke(QStringLiteral("CreateNewHavalehIn"),
           {CID, amount(Cost), Date1, Descr, BankName, SHobehName, MoienNo, TafziliNo, CTafziliNO});
}

void TDM1::CreateNewHavalehOut(int CID, qint64 Cost, int Date1, const QString &Descr, const QString &BankName,
                               const QString &SHobehName, int MoienNo, int TafziliNo, const QString &CheckNum,
                               int CheckDate, int CTafziliNO)
{
    invoke(QStringLiteral("CreateNewHavalehOut"), {CID, amount(Cost), Date1, Descr, BankName, SHobehName,
                                                   MoienNo, TafziliNo, CheckNum, CheckDate, CTafziliNO});
}

qint64 TDM1::GetBankMojudi(int BankNo)
{
    return balance(invoke(QStringLiteral("GetBankMojudi"), {BankNo}));
}

qint64 TDM1::GetMandeh(int MoienNo, int TafziliNo)
{
    return balance(invoke(QStringLiteral("GetMandeh"), {MoienNo, TafziliNo}));
}

int TDM1::VoucherOrigin(int SanadNum)
{
    return integer(invoke(QStringLiteral("VoucherOrigin"), {SanadNum}));
}

void TDM1::AccTrashLoadSanad(int SanadNum)
{
    invoke(QStringLiteral("AccTrashLoadSanad"), {SanadNum});
}

qint64 TDM1::CustomerCharge(int CID)
{
    return balance(invoke(QStringLiteral("CustomerCharge"), {CID}));
}

bool TDM1::MoienIsBank(int MoienNo)
{
    return yes(invoke(QStringLiteral("MoienIsBank"), {MoienNo}));
}

void TDM1::PassCheckIn(int CheckID, int BankMoien, const QString &Desr)
{
    invoke(QStringLiteral("PassCheckIn"), {CheckID, BankMoien, Desr});
}

void TDM1::PassCheckOut(int CheckID, const QString &Desr)
{
    invoke(QStringLiteral("PassCheckOut"), {CheckID, Desr});
}

int TDM1::PayPool(int SenderMoien, int SenderTafzili, int RecieverMoien, int RecieverTafzili, qint64 Cost,
                  qint64 Takhfif, const QString &CheckNum, int CheckDate, const QString &Descr,
                  bool CheckEnable, int SanadNum)
{
    return integer(invoke(QStringLiteral("PayPool"),
                          {SenderMoien, SenderTafzili, RecieverMoien, RecieverTafzili, amount(Cost),
                           amount(Takhfif), CheckNum, CheckDate, Descr, CheckEnable, SanadNum}));
}

int TDM1::NewPrePay(int PID, int Date1, int Date2, qint64 Cost, int SMoien, int SenderTafzili, int PMoien,
                    const QString &PName, const QString &Descr, const QString &CheckNum, int CheckDate)
{
    return integer(
        invoke(QStringLiteral("NewPrePay"), {PID, Date1, Date2, amount(Cost), SMoien, SenderTafzili, PMoien,
                                             PName, Descr, CheckNum, CheckDate}));
}

void TDM1::GetItemName(int ItemID, QString &Name)
{
    // GetItemInfo(ItemID, StorageNo, out Name1, out Unit1, out Num1)
    QVariantList args{ItemID, ActiveStorageNo ? ActiveStorageNo() : 0, Name, QString(), 0.0};
    DCom1.call(QStringLiteral("GetItemInfo"), args);
    Name = args.at(2).toString();
}

void TDM1::GetName(QString &Name)
{
    // GetFactorProperties has thirteen outputs; the first is the business name.
    QVariantList args(13);
    try {
        DCom1.call(QStringLiteral("GetFactorProperties"), args);
        Name = args.at(0).toString();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        Name.clear();
    }
}

void TDM1::Get12Row(QString &FirstRow, QString &SecondRow)
{
    QVariantList args(13);
    args[0] = FirstRow;
    args[1] = SecondRow;
    try {
        DCom1.call(QStringLiteral("GetFactorProperties"), args);
        FirstRow = args.at(0).toString();
        SecondRow = args.at(1).toString();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

} // namespace korvalis
