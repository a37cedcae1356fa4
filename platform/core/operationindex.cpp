/*
 * Turns the constant table of server operations into a typed index, finds operations by name
 * without regard to letter case, and checks a call's arguments against the parameters an operation
 * declares. Each kRows line is parsed once, on first use, into an OperationInfo that holds its
 * position, parameters, result and flags. A second table of lower-cased names, sorted, serves a
 * binary search. checkCall joins the two: it looks the name up, then compares the argument count
 * and each argument's QVariant type with the declared letters. A badly written table line ends the
 * process through qFatal when the index is first built, not when a call is made.
 */
#include "platform/core/operationindex.h"

#include "platform/core/metatypes.h"

#include <QtGlobal>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace korvalis {

namespace {

// Single-bit flags, so a row may combine several with | (Client | Lock). buildIndex tests each bit
// on its own and turns it into one bool field of OperationInfo.
enum : unsigned
{
    Client = 1,       // a client window calls it
    Lock = 2,         // takes the voucher lock
    Unlocked = 4,     // writes vouchers without the lock
    BeforeLogin = 8,  // served before a successful Login
    SessionOnly = 16, // reads and writes only the session's own memory, nothing of the period
    PostingOnly = 32, // reads the period only inside its posting, whose commit looks at the files
};

// One line of the index. params: "Name [out|inout] letter", separated by ", ";
// result: "Name letter", or "" when the operation has no result parameter.
struct Row
{
    // The operation's number as the table gives it. Rows are not in number order (15 comes after
    // 19, 59 after 39), so this is not the row's position. buildIndex stores the position
    // separately as index.
    int id;
    const char *name;
    // The group the operation belongs to; areaName gives its readable name.
    Area area;
    // An empty string means the operation takes no parameters. buildIndex checks for this before
    // it splits the text.
    const char *params;
    // Written like a parameter but always taken as an input (two words). buildIndex aborts on a
    // result marked out or inout.
    const char *result;
    // An OR of the flags in the enum above; 0 means none applies.
    unsigned flags;
};

// clang-format off
constexpr Row kRows[] = {
    {1, "NewItem", Area::Items, "ItemName t, Model t, Unit1 t, Unit2 t, Div1 f, Min f, Max f, SelPrice t, CollSelPrice t, MinColl f, BarCode t, Kind i, MoienNo i, TafziliNo i, NumForBarCode f", "Rv i", Client},
    {2, "ItemNameExist", Area::Items, "Name1 t, Model t", "Rv i", Client},
    {3, "NextCID", Area::PartiesBanks, "", "Rv i", Client},
    {4, "NewCustomer", Area::PartiesBanks, "CName t, Gender c, Tel t, Addr t, Moarref t, Cost t, Code t, CGID i", "Rv i", Client},
    {5, "CustomerNameExist", Area::PartiesBanks, "Name1 t", "Rv i", Client},
    {6, "BankExist", Area::PartiesBanks, "BankName t, SHobehName t, AccNum t", "Rv i", Client},
    {7, "NewBank", Area::PartiesBanks, "BankName t, SHobehName t, ShobehNo i, AccNum t, Addr t", "Rv i", Client},
    {8, "GetBankMojudi", Area::PartiesBanks, "BankNo i", "Rv f", Client},
    {9, "GetMandeh", Area::ChartBalances, "Moien i, Tafzili i", "Rv f", Client},
    {10, "CustomerCharge", Area::PartiesBanks, "CID i", "Rv f", Client},
    {11, "CheckInExist", Area::ChequesIn, "BankName t, SHobehName t, CheckNum t", "Rv i", Client},
    {12, "AddCheckIn", Area::ChequesIn, "CustomerId i, BankName t, CheckNum t, SHobehName t, AccNum t, Cost t, PDate i, PassDate i, Descr t, CTafziliNO i", "Rv i", Client | Lock},
    {13, "AddDependentCheckIn", Area::ChequesIn, "CustomerId i, BankName t, CheckNum t, SHobehName t, AccNum t, Cost t, PDate i, PassDate i, Descr t", "Rv i", Client},
    {14, "AddInitCheckIn", Area::ChequesIn, "CustomerId i, BankName t, CheckNum t, SHobehName t, AccNum t, Cost t, PDate i, PassDate i, Descr t", "", Client | Lock},
    {16, "AddCheckOut", Area::ChequesOut, "BankNo i, Cost t, CheckNum t, PDate i, PassDate i, Descr t, CID i, CTafziliNO i", "Rv i", Client | Lock},
    {17, "CheckOutExist", Area::ChequesOut, "BankNo i, CheckNum t", "Rv i", Client},
    {18, "AddDependentCheckOut", Area::ChequesOut, "BankNo i, Cost t, CheckNum t, PDate i, PassDate i, Descr t, MoienNo i, TafziliNo i, SanadNum i", "Rv i", Client},
    {19, "AddInitCheckOut", Area::ChequesOut, "BankNo i, Cost t, CheckNum t, PDate i, PassDate i, Descr t, CID i", "", Client | Lock},
    {15, "CreateNewHavalehIn", Area::Transfers, "CID i, Cost t, Date1 i, Descr t, BankName t, SHobehName t, MoienNo i, TafziliNo i, CTafziliNO i", "", Client | Lock},
    {21, "CreateNewHavalehOut", Area::Transfers, "CID i, Cost t, Date1 i, Descr t, BankName t, SHobehName t, MoienNo i, TafziliNo i, CheckNum t, CheckDate i, CTafziliNO i", "", Client | Lock},
    {22, "MoienIsBank", Area::ChequesOut, "MoienNo i", "Rv i", Client},
    {20, "SelCheck", Area::ChequesIn, "CID i, CheckID i", "", Client | Lock},
    {23, "RejectCheck", Area::ChequesIn, "CheckID i", "", Client | Lock},
    {24, "PassCheckIn", Area::ChequesIn, "CheckID i, BankMoien i, Desr t", "", Client | Lock},
    {25, "PassCheckOut", Area::ChequesOut, "CheckID i, Desr t", "", Client | Lock},
    {26, "PayPool", Area::Transfers, "SenderMoien i, SenderTafzili i, RecieverMoien i, RecieverTafzili i, Cost t, Takhfif t, CheckNum t, CheckDate i, Descr t, CheckEnable b, SanadNum i", "Rv i", Client | Lock},
    {27, "NewBuyDet", Area::InvoiceBuffer, "FactNum i, ItemID i, StorageNo i, RowNum i, ItemNum f, UnitPrice t, Descr t", "", 0},
    {28, "ClearBuyFactor", Area::InvoiceBuffer, "FactNum i", "", 0},
    {29, "GetItemInfo", Area::PurchasePosting, "ItemID i, StorageNo i, Name1 out t, Unit1 out t, Num1 out f", "", Client},
    {30, "NewBuyFactor", Area::PurchasePosting, "CID i, CName t, Date1 i, FactNum t, TotalPrice t, OtherPrices t, NaghdPrice t, CheckPrice t, Nesie t, Takhfif t, Rej b, BFN t, CTafziliNO i, Descr1 t", "Rv i", Client | Lock},
    {31, "GetCustomerMoien", Area::PartiesBanks, "CID i", "Rv i", Client},
    {32, "CheckOutSum", Area::InvoiceBuffer, "", "Rv f", Client},
    {33, "CloseBuyFactor", Area::InvoiceBuffer, "", "", Client},
    {34, "NewMoien", Area::ChartBalances, "Coll i, MoienDoc t", "Rv i", Client},
    {35, "CollExist", Area::ChartBalances, "Name1 t", "Rv i", Client},
    {36, "NewColl", Area::ChartBalances, "Name1 t, Kind1 i, Kind2 i", "Rv i", 0},
    {37, "ClearSelFactor", Area::InvoiceBuffer, "FactNum i", "Rv i", Client},
    {38, "CloseSelFactor", Area::InvoiceBuffer, "", "", Client},
    {39, "CheckInSum", Area::InvoiceBuffer, "", "Rv f", Client},
    {59, "NewSelFactor", Area::SalesPosting, "FactNum i, CID i, CName t, Date1 i, TotalPrice t, OtherPrices t, NaghdPrice t, CheckPrice t, Nesie t, Takhfif t, ResellerMoien i, ResellerCost t, Rej b, CTafziliNO i, Descr t, NewFactNum i", "Rv i", Client | Lock},
    {41, "NewSelDet", Area::InvoiceBuffer, "FactNum i, ItemID i, StorageNo i, RowNum i, ItemNum f, UnitPrice t, MidPrice t, Descr t", "", Client},
    {42, "CancelCheckOutUpdates", Area::InvoiceBuffer, "", "", Client},
    {43, "CancelCheckInUpdates", Area::InvoiceBuffer, "", "", Client},
    {44, "SetBuyRejTables", Area::Returns, "FactNum i, SanadNum i", "", 0},
    {45, "RejectBuyDet", Area::Returns, "FactNum i, RowNum i, RejNum f", "", 0},
    {46, "RejectCheckOut", Area::Returns, "CheckID i", "", 0},
    {47, "GetBuyRejectSum", Area::Returns, "", "Rv f", 0},
    {48, "GetItemMojudi", Area::Items, "ItemID i, StorageNo i", "Rv f", Client},
    {49, "GetCID", Area::PartiesBanks, "CName t", "Rv i", Client},
    {50, "NewBuyRejFactor", Area::Returns, "CID i, FactNum i, Date1 i, TotalPrice t, NaghdPrice t, CheckPrice t, Nesie t, Kasri t, OtherPrices t, FactNum1 t", "", Lock},
    {51, "CloseDataSets", Area::ServerProgram, "", "", Client},
    {52, "GetSelRejectSum", Area::Returns, "", "Rv f", 0},
    {53, "SetSelRejTables", Area::Returns, "FactNum i, SanadNum i", "", 0},
    {54, "RejectSelDet", Area::Returns, "FactNum i, RowNum i, RejNum f", "", 0},
    {55, "NewSelRejFactor", Area::Returns, "CID i, CName t, BFactNum t, Date1 i, TotalPrice t, NaghdPrice t, CheckPrice t, Nesie t, Takhfif t, OtherPrices t, RCost t", "", Lock},
    {56, "RejectCheckIn", Area::Returns, "CheckID i", "", 0},
    {57, "DirectRejectCheckOut", Area::ChequesOut, "CheckID i", "", Client | Lock},
    {58, "NewPreSelFactor", Area::PreInvoices, "FactNum i, CID i, CName t, Date1 i, TotalPrice t, OtherPrices t", "Rv i", Client | Lock},
    {60, "SavePreSelFactor", Area::PreInvoices, "FactNum i, CID i, CName t, Date1 i, TotalPrice t, OtherPrices t, NaghdPrice t, CheckPrice t, Nesie t, Takhfif t, ResellerMoien i, ResellerCost t, CTafziliNO i", "Rv i", Client | Lock},
    {40, "SetSelSaveTables", Area::InvoiceBuffer, "FactNum i", "", Client},
    {61, "AccDetailCatchAddRecord", Area::VoucherCore, "RowNum i, SanadNum i, Cost t, MoienNo i, TafziliNo i, Descr t", "", Client | SessionOnly},
    {62, "InitNewSanad", Area::VoucherCore, "", "", Client | SessionOnly},
    {64, "SaveCatchSanad", Area::VoucherCore, "", "Rv i", Lock | PostingOnly},
    {63, "NewPersonel", Area::Payroll, "LastName t, FirstName t, FName t, ShNo t, Gender b, Semat t, Subject t, Base t, Addr t, Date1 i", "Rv i", 0},
    {65, "PersPay", Area::Payroll, "PID i, DatePay i, PayDate i, Date1 i, Base t, Att t, Bimeh t, Maliat t, PrePay t, Descr t, PMoien i, SMoien i, STafzili i, PName t, CheckNum t, CheckDate i, DateBase t, HouseAdd t, ChildAdd t, BoneAdd t, OtherAdd t, OtherSub t", "Rv i", Lock},
    {66, "PersPayExist", Area::Payroll, "PID i, Date1 i", "Rv i", 0},
    {67, "NewPersFree", Area::Payroll, "PID i, Date1 i, Date2 i, Descr t", "", 0},
    {68, "DeletePersPay", Area::Payroll, "PID i, Dt i, AsRead t", "", Lock},
    {69, "SetCheckOutFilter", Area::ChequesOut, "SanadNum i", "", Client},
    {70, "SetCheckInFilter", Area::ChequesIn, "SanadNum i", "", Client},
    {71, "SetFactorProperties", Area::InvoicePrint, "FirstRow t, SecondRow t, Eghtesadi t, UnitPrice b, TotalPrice b, Takhfif b, Check b, Pardakhti b, Mandeh b, MandehTo b, Other b, Full b, Hazineh t", "", Client},
    {73, "GetFactorProperties", Area::InvoicePrint, "FirstRow out t, SecondRow out t, Eghtesadi out t, UnitPrice out b, TotalPrice out b, Takhfif out b, Check out b, Pardakhti out b, Mandeh out b, MandehTo out b, Full out b, Other out b, Hazineh out t", "", Client},
    {72, "GetMandehTO", Area::ChartBalances, "Date1 i, Moien1 i, Tafzili1 i, Bed out t, Bes out t", "", Client},
    {74, "GetCollMandehTo", Area::ChartBalances, "Date1 i, Coll1 i, Bed out t, Bes out t", "", Client},
    {75, "SaveSanadFor", Area::VoucherCore, "FieldName t, AsRead t", "Rv i", Client | Lock},
    {76, "Login", Area::Session, "UserName t, Password t", "Rv i", Client | BeforeLogin},
    {77, "AccessLevelExist", Area::Session, "AL i", "Rv b", 0},
    {78, "IsBackUp", Area::Session, "", "Rv b", Client | BeforeLogin},
    // The options window's saves carry what it read (Old...): another operator's later change is kept.
    {79, "SetOtherInfo", Area::ServerSettings, "N1 i, F1 f, F2 f, N2 i, N3 i, OldN1 i, OldF1 f, OldF2 f, OldN2 i, OldN3 i", "", Client},
    {80, "GetOtherInfo", Area::ServerSettings, "N1 out i, F1 out f, F2 out f, N2 out i, N3 out i", "", Client},
    {81, "NewProduceItem", Area::Production, "ItemName t, Model t, Unit1 t, Unit2 t, Div1 f, Min f, Max f, SelPrice t, CollSelPrice t, MinColl f", "Rv i", 0},
    {82, "SendToProduce", Area::Production, "", "", Lock},
    {83, "ItemEnaughForProduce", Area::Production, "ItemID i, Num f", "Rv b", 0},
    {84, "GetFromProduce", Area::Production, "", "", Lock},
    {85, "GetPItemMojudi", Area::Production, "ItemID i", "Rv f", 0},
    {86, "RejectFromProduce", Area::Production, "", "", Lock},
    {87, "GetSMandehTo", Area::Items, "ItemID i, StorageNo i, Date1 i", "Rv f", Client},
    {88, "SaveItemSanad", Area::StockDocuments, "S t", "Rv i", Client | Lock},
    {89, "BankWarning", Area::ChequesOut, "", "Rv t", Client},
    {90, "DelSelRow", Area::InvoiceBuffer, "RowNum i", "", Client},
    {91, "DelBuyRow", Area::InvoiceBuffer, "RowNum i", "", 0},
    {92, "Revalidate", Area::Session, "", "", Client | BeforeLogin},
    {93, "PCheckExist", Area::ChequesIn, "", "Rv b", Client},
    {94, "GetSelFactNum", Area::InvoicePrint, "SanadNum i", "Rv i", Client},
    {95, "GetBuyFactNum", Area::InvoicePrint, "SanadNum i", "FactNum i", Client},
    {96, "GetVahed", Area::ServerSettings, "", "Rv t", Client},
    {97, "SetVahed", Area::ServerSettings, "Vahed t, OldVahed t", "", Client},
    {98, "GetDate", Area::Session, "", "Rv i", Client | BeforeLogin},
    {99, "GetTime", Area::Session, "", "Rv f", 0},
    {100, "SendItemTo", Area::StockDocuments, "StorageNo i", "", Client | Lock},
    {101, "GetPrePersPay", Area::Payroll, "PID i, Date1 i", "Rv t", 0},
    {102, "NewPrePay", Area::Payroll, "PID i, Date1 i, Date2 i, Cost t, SMoien i, SenderTafzili i, PMoien i, PName t, Descr t, CheckNum t, CheckDate i", "Rv i", Client | Lock},
    {103, "SetHesabNo", Area::ServerSettings, "MoienNo i, TafziliNo i", "", Client},
    {104, "LoadHesabNo", Area::ServerSettings, "Name1 out t, Tafzili out i", "Rv i", Client},
    {105, "SetPaperA4", Area::ServerSettings, "A4 b, OldA4 b", "", Client},
    {106, "IsPaperA4", Area::ServerSettings, "", "Rv b", Client},
    {107, "GetSanadUserID", Area::VoucherCore, "SanadNum i", "Rv i", Client},
    {108, "UnpassCheckIn", Area::ChequesIn, "CheckID i", "", Client | Unlocked},
    {109, "UnpassCheckOut", Area::ChequesOut, "CheckID i", "", Client | Unlocked},
    {110, "DelPrePay", Area::Payroll, "ID i", "Rv b", Unlocked},
    {111, "SetMyState", Area::Session, "Text t", "", Client},
    {112, "NewIO", Area::Payroll, "PID i, Date1 i, ITime d", "", 0},
    {113, "IOExist", Area::Payroll, "PID i, Date1 i, ITime d", "Rv b", 0},
    {114, "CompleteIO", Area::Payroll, "PID i, Date1 i, ITime d, OTime d", "", 0},
    {115, "NewAghsatDet", Area::Instalments, "GhestNo i, Cost t, Date1 i, Checked b, CheckNum t, Descr t, SanadNum i", "", Client},
    {116, "ClearAghsat", Area::Instalments, "", "", Client},
    {117, "DelGhest", Area::Instalments, "GhestNo i", "", Client},
    {118, "GetNameModel", Area::Instalments, "ItemID i, Name1 out t, Model1 out t", "", 0},
    {119, "NewAghsatiSelFactor", Area::Instalments, "FactNum i, CID i, CName t, Date1 i, TotalPrice t, OtherPrices t, NaghdPrice t, CheckPrice t, Nesie t, Takhfif t, FinalPrice t, GhestNum i, GhetPrice t, Descr t, SoodMoien i, ResellerMoien i, ResellerCost t, Desc t", "Rv i", Client | Lock},
    {120, "GetGhest", Area::Instalments, "AghsatID i, GhestNo i, GetKind i, Cost f, CMoien i, SMoien i, STafzili i, Descr t, Delay i, DelayCost t, DelaySood i", "", Lock},
    {121, "DeleteFactor", Area::InvoiceCorrections, "FactNum i, SanadNum i", "", Client | Unlocked},
    {122, "GotoBackUp", Area::Session, "Flag b", "", Client},
    {123, "PayPool2", Area::Transfers, "SenderMoien i, SenderTafzili i, RecieverMoien i, RecieverTafzili i, Cost t, Descr t, SanadNum i", "", Client | Lock},
    {128, "InsertFormule", Area::Production, "ItemID i, SItemID i, Num f", "", 0},
    {129, "UpdateFormule", Area::Production, "ItemID i, SItemID i, Num f, AsRead t", "", 0},
    {130, "DeleteFormule", Area::Production, "ItemID i, SItemID i, AsRead t", "", 0},
    {301, "NewMessage", Area::Session, "NicName t, Date1 i, Time1 f, Message1 t", "Rv b", 0},
    {302, "GetMyMessage", Area::Session, "Sender out t, Message1 out t, Date1 out i, Time1 out f", "Rv b", 0},
    {303, "GetNextItemID", Area::Items, "", "Rv i", Client},
    {304, "BarCodeExist", Area::Barcodes, "BarCode t", "Rv b", Client},
    {305, "GetCodeOrBarCodeInfo", Area::Barcodes, "Code t, Name1 out t, Model1 out t", "Rv i", Client},
    {306, "GetItemInfo1", Area::Barcodes, "ItemID i, StorageNo i, Unit1 out t, Num1 out f, UnitPrice out f, MidP out f", "", Client},
    {307, "AddFreeItem", Area::StockDocuments, "", "", Lock},
    {308, "SanadReverse", Area::VoucherCore, "SanadNum i", "", Client | Unlocked},
    {309, "SanadReverseExist", Area::VoucherCore, "SanadNum i", "Rv b", Client},
    {310, "DeleteSanad", Area::VoucherCore, "SanadNum i", "", Client | Unlocked},
    {311, "AccDetailCatchDelRecord", Area::VoucherCore, "SanadNum i, RowNum i", "", SessionOnly},
    {312, "SaveUpdateSanad", Area::VoucherCore, "SanadNum i", "", Client | Unlocked},
    {313, "UpdateCheckInInfo", Area::ChequesIn, "CheckID i, CustomerId i, BankName t, CheckNum t, SHobehName t, AccNum t, Cost t, PDate i, PassDate i, Descr t, SanadShuldModify b, SanadNum i, AsRead t", "", Client | Unlocked},
    {314, "ModifyCheckOut", Area::ChequesOut, "CheckID i, BankNo i, Cost t, CheckNum t, PDate i, PassDate i, Descr t, MoienNo i, TafziliNo i, SanadNum i, SanadShuldModify b, AsRead t", "Rv i", Client | Unlocked},
    {315, "UpdateSelFactor1", Area::InvoiceCorrections, "FactNum i, CID i, CName t, Date1 i, TotalPrice t, OtherPrices t, NaghdPrice t, CheckPrice t, Nesie t, Takhfif t, ResellerMoien i, ResellerCost t, CTafziliNO i, FDescr t", "Rv i", Client | Lock},
    {317, "UpdateAghsatiSelFactor", Area::InvoiceCorrections, "FactNum i, CID i, CName t, Date1 i, TotalPrice t, OtherPrices t, NaghdPrice t, CheckPrice t, Nesie t, Takhfif t, FinalPrice t, GhestNum i, GhetPrice t, Descr t, SoodMoien i, ResellerMoien i, ResellerCost t, FDescr t", "Rv i", Client | Lock},
    {319, "UpdateBuyFactor", Area::InvoiceCorrections, "FactNum1 i, CID i, CName t, Date1 i, FactNum t, TotalPrice t, OtherPrices t, NaghdPrice t, CheckPrice t, Nesie t, Takhfif t, CTafziliNO i", "Rv i", Client | Lock},
    {316, "SaveFactMessage", Area::InvoicePrint, "Msg t", "", Client},
    {318, "GetFactMessage", Area::InvoicePrint, "", "Msg t", Client},
    {320, "InsertUpdateCustGroup", Area::PartiesBanks, "CGID i, CGName t, Code i, Delete b, DTakhfif f, LoadedCGName t, LoadedCode i, LoadedDTakhfif f", "", Client},
    {321, "DeleteCustomer", Area::PartiesBanks, "CID i, LoadedCode t, LoadedCName t, LoadedGender c, LoadedTel t, LoadedAddr t, LoadedMoarref t, LoadedCost t", "", Client},
    {322, "GetItemNameAndUnit", Area::Barcodes, "ItemID i, Name1 out t, Unit1 out t", "", Client},
    {323, "InsertUpdateStGroup", Area::Items, "TafziliNo i, GroupName t, Delete b, LoadedGroupName t", "", Client},
    {324, "SetDate", Area::Session, "Date1 i", "", Client},
    {326, "NewSelDetTrash", Area::InvoiceBuffer, "FactNum i, ItemID i, StorageNo i, RowNum i, ItemNum f, UnitPrice t, MidPrice t, Descr t", "", Client},
    {328, "DelSelTrashRow", Area::InvoiceBuffer, "FactNum i, RowNum i", "", Client},
    {329, "ClearSeltrashFactor", Area::InvoiceBuffer, "FactNum i, DeleteDetails b", "Rv i", Client},
    {325, "SetFactLeftPos", Area::InvoicePrint, "LP i", "", 0},
    {327, "GetFactLeftPos", Area::InvoicePrint, "", "LP i", 0},
    {332, "NewBuyDetTrash", Area::InvoiceBuffer, "FactNum i, ItemID i, StorageNo i, RowNum i, ItemNum f, UnitPrice t, Descr t", "", Client},
    {330, "DelBuyTrashRow", Area::InvoiceBuffer, "RowNum i", "", Client},
    {331, "ClearBuytrashFactor", Area::InvoiceBuffer, "FactNum i, DeleteDetails b", "Rv i", Client},
    {333, "ClearSelRejFactor", Area::Returns, "FactNum i, DeleteDetails b", "Rv i", 0},
    {334, "bhesabcheck", Area::ChequesIn, "CheckID i, BHesabNo i", "", Client | Lock},
    {335, "InsertToCheckCtrl", Area::ChequesIn, "CheckID i, SanadNum i, Descr t, CheckIO b, D1 i", "", Client},
    {336, "GetRowCCtrl", Area::ChequesIn, "", "RCC i", 0},
    {337, "unbhesabcheck", Area::ChequesIn, "CheckID i", "", Client | Unlocked},
    {338, "SelectCC", Area::ChequesIn, "CheckID i", "SanadNum i", Client},
    {340, "SetBarCode", Area::Barcodes, "BarCode t, ItemID i, ISDefault b, NumForBarCode f", "", Client},
    {339, "DelBarCode", Area::Barcodes, "BarCode t, ItemID i", "", Client},
    {341, "LoadInfo", Area::FiscalPeriods, "", "", Client},
    {342, "DeleteMaliInfo", Area::YearEnd, "", "", Client},
    {343, "CollDel", Area::ChartBalances, "CollNo i", "", Client},
    {344, "MoienDel", Area::ChartBalances, "MNO i", "", Client},
    {345, "TafziliDel", Area::ChartBalances, "TNO i, MNO i", "", Client},
    {346, "NewAcc", Area::FiscalPeriods, "Name1 t, FileName out t, StartDate i, EndDate i", "Rv b", Client},
    {347, "SetActiveAcc", Area::FiscalPeriods, "S t", "", Client},
    {348, "GetActiveAcc", Area::FiscalPeriods, "", "Rv t", Client},
    {349, "SetDefaultAcc", Area::FiscalPeriods, "S t", "", Client},
    {350, "GetDefaultAcc", Area::FiscalPeriods, "", "Rv t", Client},
    {351, "NewSTG", Area::StockDocuments, "STGID i, ItemID i, StorageNo i, RowNum i, ItemNum f, Descr t", "", Client},
    {354, "NewMasterSTG", Area::StockDocuments, "StorageNo i, STGID i, Date1 i, Descr t, MNO i", "", Client | Lock},
    {355, "OkConvert", Area::StockDocuments, "SN i", "OutOkConvert i", Unlocked},
    {356, "DeleteStoDetailAndUndo", Area::Items, "SanadNum i", "", 0},
    {357, "AddSubMojudi", Area::Items, "ItemID i, StorageNo i, ItemNum f, SanadNum i, Descr t", "", 0},
    {358, "AddItemMojudi", Area::Items, "ItemID i, StorageNo i, ItemNum f", "", 0},
    {360, "AddNewLoanGhestDet", Area::Loans, "Xghest i, GDatePay i, GhestCost f, LoanId1 i", "", 0},
    {359, "AddNewLoan", Area::Loans, "LoanCost f, HesabNo i, FinalCost f, AghsatNum i, MoienNo i, CostBenefit i, LoanName t, Descr t, LoanId1 i, Monde t, SanadNum1 i, AsRead t", "", Lock},
    {361, "UpdateLoanGhest", Area::Loans, "MoienNo i, Completed f, Delay i, DelayCost f, Ghest f, Sood f, LoanID i, AghsatID i, Descr t, Moien i, PayDate i, CheckNum t, CheckDate i, IsCheck b, AsRead t", "", Lock},
    {362, "MovePrimaryData", Area::YearEnd, "", "", Client},
    {364, "MoveAccToNext", Area::YearEnd, "StSum f, NextAcc t", "Rv b", Client},
    {365, "AddProperty", Area::FixedAssets, "MoienNo i, Moien i, PropCost f, Year1 i, PropName t, CheckNum t, CheckDate i, PropNo i, SanadNum1 i, Update_Mode b, Descr t, AsRead t", "", Lock},
    {366, "AddDestroy", Area::FixedAssets, "MoienNo i, DestCost f, PropNo i, Yearth i, Descr t, Moien i, IncrDecr b, CheckNum t, CheckDate i", "", Lock},
    {363, "LoanGhestReminded", Area::Loans, "LoanID i, AghsatID i", "Finished i", 0},
    {367, "InsLoanGhestDet", Area::Loans, "LoanID i, AghsatID i, GhestCost f, DatePay i", "", 0},
    {368, "SaveFactCname", Area::InvoiceBuffer, "CName t, FactNum i, BuyOrSel b, InsOrDel b", "", Client},
    {369, "AddNewZemanat", Area::Loans, "Zemanatno i, ZemanatName t, Kind i, CtrlIO b, CheckNum t, Cost f, Date1 i, ReturnDate1 i, ReturnDate2 i, Descr t, CID i, DUI i, CName t, AsRead t", "", 0},
    {370, "GiveSanadNumGetMoienNo", Area::VoucherCore, "SanadNum i, RowNum i", "MoienNo i", 0},
    {371, "DelProperty", Area::FixedAssets, "SanadNum i, PropNo i, AsRead t", "", Lock},
    {372, "CloseDB", Area::ServerProgram, "", "", Client},
    {373, "DeleteBuyFactor", Area::InvoiceCorrections, "FactNum i, Rej b", "SanadNum i", Client | Unlocked},
    {374, "DelBuyFactor", Area::InvoiceCorrections, "FactNum i, Rej b", "", Lock},
    {375, "NaghdiOrAmaniCustomer", Area::PartiesBanks, "CID i, Naghdi b, CTafziliNO inout i", "", Client},
    {376, "DelHavale", Area::Transfers, "HID i, SanadNum i", "Rv i", Client | Lock},
    {352, "borrowFactor", Area::InvoiceBuffer, "FactNum i, NewFactNum i, S1 t, S2 t, MP1 t, MP2 t", "", Client},
    {353, "Deletedest", Area::FixedAssets, "PropNo i, DestNo i, SanadNum i", "", Lock},
    {377, "DeleteLoan", Area::Loans, "LoanID i, MoienNo i, SanadNum i, AsRead t", "", Lock},
    {378, "NumForBarCode", Area::Barcodes, "BarCode t", "Rv f", Client},
    {379, "Deletecheck", Area::ChequesIn, "CheckID i, TableName t, SanadNum i, AsRead t", "", Client | Lock},
    {380, "GetMoienFromACCDetail", Area::VoucherCore, "SanadNum i, RowNum i", "Rv i", Client},
    {381, "TelCheckInfo", Area::ChequesIn, "SanadNum i, TableName t, Date1 inout i, ChekNum inout t, BankNo inout i", "", Client},
    {382, "UpdateHavaleh", Area::Transfers, "HNO i, CID i, Cost t, Date1 i, Descr t, BankName t, SHobehName t, MoienNo i, TafziliNo i, CheckNum t, CheckDate i, CTafziliNO i, HInOut b, SanadNum1 i", "", Client | Lock},
    {383, "SaveTrashSanad", Area::VoucherCore, "", "", Client | Unlocked},
    {384, "AccTrashDelRecord", Area::VoucherCore, "SanadNum i, RowNum i", "", Client},
    {385, "NextDay", Area::Session, "GDP i", "Rv i", 0},
    {386, "ExportAll", Area::Session, "Key1 i", "", Client | BeforeLogin},
    {387, "UpdateBank", Area::PartiesBanks, "BankNo i, BankName t, SHobehName t, ShobehNo t, AccNum t, Addr t, length1 i, Width i, D1T i, D1R i, D2T i, D2R i, P1T i, P1R i, P2T i, P2R i, C1T i, C2R i, MoienNo i, AsRead t", "", Client},
    {388, "UpdateCustomers", Area::PartiesBanks, "CName t, Gender c, Tell t, Addr t, Moaref t, Cost t, Code t, CID i, LoadedCode t, LoadedCName t, LoadedGender c, LoadedTel t, LoadedAddr t, LoadedMoarref t, LoadedCost t", "", 0},
    {389, "CustomerChargeToFactor", Area::PartiesBanks, "CID i, FactNum i, F b, BorSel b", "Rv f", Client},
    // Backups of the period written by the server, and the restore from one.
    {450, "BackUpAcc", Area::FiscalPeriods, "Folder t", "Rv t", Client},
    // A backup of the period from before its title or dates were corrected comes back only once
    // agreed: AsRead carries what the previous call answered to agree to, Question what to ask.
    {451, "RestoreAcc", Area::FiscalPeriods, "FileName t, AsRead inout t, Question out t, AdminPasswordChanged out b, AdminPasswordEmpty out b", "Rv t", Client},
    {391, "MoveStoToNext", Area::YearEnd, "", "", Client},
    // Stored report definitions: the home's reports file into the period and back.
    {901, "ImportReports", Area::Reports, "FileName t", "Rv i", Client},
    {902, "ExportReports", Area::Reports, "Word t", "Rv i", Client},
    // An operator's password, hashed by the server: one's own, or anyone's by an administrator.
    {903, "SetPassword", Area::Session, "UserID i, Password t", "", Client},
    // The document a voucher belongs to, and a saved voucher's rows loaded as the operator's scratch rows.
    {904, "VoucherOrigin", Area::VoucherCore, "SanadNum i", "Rv i", Client},
    {905, "AccTrashLoadSanad", Area::VoucherCore, "SanadNum i", "", Client},
    // The end of such a correction: the operator's scratch rows of before the load.
    {906, "AccTrashRestore", Area::VoucherCore, "", "", Client},
    // An opening step as it stands, which its window reads when it opens and carries back with SaveSanadFor.
    {907, "OpeningAsRead", Area::VoucherCore, "FieldName t", "Rv t", Client},
    // A party's permanent save with its ledger account's name (over the party as the window read it: the
    // Loaded values), and a bank account's deletion.
    {920, "SaveCustomer", Area::PartiesBanks, "CID i, Code t, CName t, Gender c, Tel t, Addr t, Moarref t, Cost t, LoadedCode t, LoadedCName t, LoadedGender c, LoadedTel t, LoadedAddr t, LoadedMoarref t, LoadedCost t", "", Client},
    {921, "DeleteBank", Area::PartiesBanks, "BankNo i, AsRead t", "", Client},
    {922, "StartSTG", Area::StockDocuments, "StorageNo i", "Rv i", Client},
};
// clang-format on

ArgType parseType(const QString &letter, const char *opName)
{
    // Only one-letter type codes are valid. toLatin1 gives 0 for a character outside Latin-1, so
    // such a letter also falls through to the fatal error below.
    if (letter.size() == 1) {
        // The table's letters map to types like this: i is Int, c is Int8, f is Float, t is Text,
        // b is Bool, d is DateTime.
        switch (letter.at(0).toLatin1()) {
        case 'i':
            return ArgType::Int;
        case 'c':
            return ArgType::Int8;
        case 'f':
            return ArgType::Float;
        case 't':
            return ArgType::Text;
        case 'b':
            return ArgType::Bool;
        case 'd':
            return ArgType::DateTime;
        default:
            break;
        }
    }
    // qFatal ends the process, so nothing needs to be returned after it. A wrong letter in kRows
    // stops the program the first time index() is called.
    qFatal("Operation index: bad type letter '%s' in %s", qPrintable(letter), opName);
}

// Parses one parameter text of a row, such as "Name1 out t". The first word is the name, the last
// is the type letter, and a middle word, when present, sets the direction.
ParamInfo parseParam(const QString &text, const char *opName)
{
    // SkipEmptyParts makes a doubled space harmless. "CTafziliNO inout i" gives three parts, "Rv
    // i" gives two.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    ParamInfo p;
    // Two words mean an input. "CID i" gives name CID, direction In, type Int.
    if (parts.size() == 2) {
        p.dir = ParamDir::In;
    } else if (parts.size() == 3 && parts.at(1) == QLatin1String("out")) {
        // "Name1 out t" gives name Name1, direction Out, type Text.
        p.dir = ParamDir::Out;
    } else if (parts.size() == 3 && parts.at(1) == QLatin1String("inout")) {
        p.dir = ParamDir::InOut;
    } else {
        // Any other shape aborts, for example one word, four words, or a middle word other than
        // out or inout.
        qFatal("Operation index: bad parameter '%s' in %s", qPrintable(text), opName);
    }
    p.name = parts.first();
    p.type = parseType(parts.last(), opName);
    return p;
}

// Builds every OperationInfo in kRows order. Everything is parsed at once, so a bad row aborts at
// startup of the index, not when its operation is first called.
std::vector<OperationInfo> buildIndex()
{
    std::vector<OperationInfo> ops;
    // One OperationInfo per row, so the vector never grows past this reservation.
    ops.reserve(std::size(kRows));
    for (const Row &row : kRows) {
        OperationInfo op;
        // The position in the index, which is also the position in kRows. findOperation's name
        // table refers back to entries by this value.
        op.index = int(ops.size());
        op.id = row.id;
        // The table's names are plain character literals, read as Latin-1.
        op.name = QString::fromLatin1(row.name);
        op.area = row.area;
        const QString params = QString::fromLatin1(row.params);
        // Splitting an empty string would give one empty part, which parseParam would reject. An
        // empty params text therefore has to mean an empty list.
        if (!params.isEmpty()) {
            // Parameters are separated by a comma and one space. The order of the parts is the
            // order in which checkCall expects the arguments.
            for (const QString &p : params.split(QStringLiteral(", ")))
                op.params.append(parseParam(p, row.name));
        }
        // For an empty result text, resultName and resultType keep the values OperationInfo starts
        // with.
        const QString result = QString::fromLatin1(row.result);
        if (!result.isEmpty()) {
            const ParamInfo r = parseParam(result, row.name);
            // A result must be written as two words, "Name letter". Marking it out or inout is a
            // table error.
            if (r.dir != ParamDir::In)
                qFatal("Operation index: bad result of %s", row.name);
            op.resultName = r.name;
            op.resultType = r.type;
        }
        // Each bitwise test gives a nonzero value only when that flag is set, and the bool field
        // stores it as true or false.
        op.takesLock = row.flags & Lock;
        op.writesVouchersUnlocked = row.flags & Unlocked;
        op.clientCalls = row.flags & Client;
        op.allowedBeforeLogin = row.flags & BeforeLogin;
        op.sessionOnly = row.flags & SessionOnly;
        op.postingOnly = row.flags & PostingOnly;
        ops.push_back(std::move(op));
    }
    return ops;
}

// The index lives in a function-local static. It is built on the first call, which C++ runs only
// once even if several threads call together, and it stays valid for the rest of the program.
const std::vector<OperationInfo> &index()
{
    static const std::vector<OperationInfo> ops = buildIndex();
    return ops;
}

// Names are ASCII; they are matched on their lower-case form.
std::string lowerAscii(QStringView name, bool *ok)
{
    // Matching on plain bytes lets the sorted name table compare with std::string's ordering.
    std::string key;
    key.reserve(size_t(name.size()));
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // A NUL or any non-ASCII character makes the whole name unmatchable: ok is set false and
        // the key is empty.
        if (u == 0 || u > 127) {
            *ok = false;
            return {};
        }
        // Only A–Z are shifted, so "GetMandehTO" becomes "getmandehto" and digits and underscores
        // stay as they are.
        key.push_back(char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
    }
    *ok = true;
    return key;
}

using NameKey = std::pair<std::string, int>; // lower-case name, position in the index

// Pairs each operation's lower-case name with its index position, for the binary search in
// findOperation.
std::vector<NameKey> buildNameKeys()
{
    std::vector<NameKey> keys;
    for (const OperationInfo &op : index()) {
        // The ok flag is not checked here. A name that failed the ASCII test would get an empty
        // key, and findOperation never searches for an empty key.
        bool ok = false;
        keys.emplace_back(lowerAscii(op.name, &ok), op.index);
    }
    // Pairs sort by name first, then by position. Names that matched when case is ignored would
    // sit next to each other, with the lower position first, and that is the one lower_bound
    // finds.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Built once, on first use, like index(). The first call here also forces index() to be built.
const std::vector<NameKey> &nameKeys()
{
    static const std::vector<NameKey> keys = buildNameKeys();
    return keys;
}

} // namespace

// Returns the readable name of an area for messages.
QString areaName(Area area)
{
    // The switch has one case per area name it knows. A value no case names reaches the empty
    // string at the end.
    switch (area) {
    case Area::ServerProgram:
        return QStringLiteral("server program");
    case Area::Session:
        return QStringLiteral("session");
    case Area::VoucherCore:
        return QStringLiteral("voucher core");
    case Area::ChartBalances:
        return QStringLiteral("chart and balances");
    case Area::ServerSettings:
        return QStringLiteral("server settings");
    case Area::InvoiceBuffer:
        return QStringLiteral("invoice buffer");
    case Area::SalesPosting:
        return QStringLiteral("sales posting");
    case Area::PurchasePosting:
        return QStringLiteral("purchase posting");
    case Area::InvoiceCorrections:
        return QStringLiteral("invoice corrections");
    case Area::PreInvoices:
        return QStringLiteral("pre-invoices");
    case Area::PartiesBanks:
        return QStringLiteral("parties and banks");
    case Area::InvoicePrint:
        return QStringLiteral("invoice print");
    case Area::ChequesIn:
        return QStringLiteral("received cheques");
    case Area::ChequesOut:
        return QStringLiteral("issued cheques");
    case Area::Transfers:
        return QStringLiteral("transfers");
    case Area::Returns:
        return QStringLiteral("returns");
    case Area::Instalments:
        return QStringLiteral("instalments");
    case Area::Loans:
        return QStringLiteral("loans");
    case Area::Items:
        return QStringLiteral("items");
    case Area::Barcodes:
        return QStringLiteral("barcodes");
    case Area::StockDocuments:
        return QStringLiteral("stock documents");
    case Area::Production:
        return QStringLiteral("production");
    case Area::Payroll:
        return QStringLiteral("payroll");
    case Area::FixedAssets:
        return QStringLiteral("fixed assets");
    case Area::FiscalPeriods:
        return QStringLiteral("fiscal periods");
    case Area::YearEnd:
        return QStringLiteral("year end");
    case Area::Reports:
        return QStringLiteral("stored reports");
    }
    // Reached only for a value no case above handles, such as an integer cast to Area.
    return QString();
}

// A view of the whole index in kRows order. An entry's index field equals its position in this
// span. The data is static, so the span never dangles.
std::span<const OperationInfo> operationIndex()
{
    return index();
}

// Looks a name up ignoring letter case: "getmandeh" and "GETMANDEH" both find GetMandeh. Returns
// null for a name that is unknown, empty or not ASCII.
const OperationInfo *findOperation(QStringView name)
{
    bool ok = false;
    const std::string key = lowerAscii(name, &ok);
    // An empty key comes either from an empty name or from a name lowerAscii rejected. Neither can
    // match an operation.
    if (!ok || key.empty())
        return nullptr;
    const std::vector<NameKey> &keys = nameKeys();
    // The comparator looks only at the name half of each pair. lower_bound therefore lands on the
    // first entry whose name is not below the key, which is the lowest-positioned one if there are
    // several.
    const auto it = std::lower_bound(keys.begin(), keys.end(), key,
                                     [](const NameKey &k, const std::string &v) { return k.first < v; });
    // lower_bound also stops at the next larger name, so equality must be checked here. For
    // "getmandeh" it would stop at "getmandeh", but for "getman" it would stop at the first name
    // after "getman" and fail this test.
    if (it == keys.end() || it->first != key)
        return nullptr;
    // Points into the static index, so the pointer stays valid for the life of the program.
    return &index()[size_t(it->second)];
}

namespace {

// Whether the value's QVariant type suits the declared type. Only the type is checked, never the
// value or its range.
bool fits(const QVariant &v, ArgType type)
{
    switch (type) {
    // Int and Int8 both accept any whole-number type of any width. A qint64 or a uchar passes
    // either one.
    case ArgType::Int:
    case ArgType::Int8:
        return isIntegerMetaType(v.typeId());
    // A Float parameter also accepts whole numbers, so 5 passes where 5.0 is expected.
    case ArgType::Float:
        return isNumberMetaType(v.typeId());
    // Only a QString passes. A QByteArray or a number given for a text parameter is refused.
    case ArgType::Text:
        return v.typeId() == QMetaType::QString;
    // Only a real bool passes. The integers 0 and 1 are refused.
    case ArgType::Bool:
        return v.typeId() == QMetaType::Bool;
    case ArgType::DateTime:
        return v.typeId() == QMetaType::QDateTime;
    }
    // Reached only for an ArgType value no case names.
    return false;
}

// The article-and-noun phrase for a type, used in checkCall's message. Int and Int8 share "an
// integer", matching how fits treats them.
QString kindName(ArgType type)
{
    switch (type) {
    case ArgType::Int:
    case ArgType::Int8:
        return QStringLiteral("an integer");
    case ArgType::Float:
        return QStringLiteral("a number");
    case ArgType::Text:
        return QStringLiteral("a text");
    case ArgType::Bool:
        return QStringLiteral("a Boolean");
    case ArgType::DateTime:
        return QStringLiteral("a date-time");
    }
    return QString();
}

} // namespace

// Returns an empty string when the call matches the operation's declaration, otherwise one message
// for the first problem found. Checks run in this order: name, argument count, then each argument
// from left to right.
QString checkCall(QStringView name, const QList<QVariant> &args)
{
    const OperationInfo *op = findOperation(name);
    // The message repeats the name as the caller gave it, not as the table spells it.
    if (!op)
        return QStringLiteral("Unknown operation: %1").arg(name);
    // Every parameter needs an argument, out parameters included. GetMandeh ("Moien i, Tafzili i")
    // called with three values gives "GetMandeh takes 2 arguments, 3 given".
    if (args.size() != op->params.size())
        return QStringLiteral("%1 takes %2 arguments, %3 given")
            .arg(op->name)
            .arg(op->params.size())
            .arg(args.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const ParamInfo &p = op->params.at(i);
        const QVariant &v = args.at(i);
        // An out or inout parameter may be given as an invalid or null QVariant to hold its place.
        // For GetItemInfo, the arguments 5, 1 and three empty QVariants pass. An input parameter
        // never gets this allowance.
        if (p.dir != ParamDir::In && (!v.isValid() || v.isNull()))
            continue;
        // Moien of GetMandeh given a QString gives "Moien of GetMandeh takes an integer, not
        // QString". An invalid QVariant has no type name, so the message then ends with "nothing".
        if (!fits(v, p.type))
            return QStringLiteral("%1 of %2 takes %3, not %4")
                .arg(p.name, op->name, kindName(p.type),
                     QString::fromLatin1(v.typeName() ? v.typeName() : "nothing"));
    }
    // An empty string means the call passed every check.
    return QString();
}

} // namespace korvalis
