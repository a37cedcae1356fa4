// The data module: the connection, the datasets with their providers,
// parameters, links and orders, and the handlers that run on their events.

#include "client/shell/dm1.h"

#include "client/shell/application.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/handshake.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"

#include <initializer_list>

namespace korvalis {

// Points at the first TDM1 constructed; the destructor clears it only when it still points at that
// instance.
TDM1 *DM1 = nullptr;

namespace {

// One-letter aliases keep the parameter tables below to one column of types.
constexpr FieldType I = FieldType::Integer;
constexpr FieldType L = FieldType::LargeInt; // amounts: 64-bit
constexpr FieldType S = FieldType::String;
constexpr FieldType B = FieldType::Boolean;
constexpr FieldType U = FieldType::Unknown; // untyped in the provider's query

// A parameter to create on a dataset; the name is Latin-1 text, as addParams converts it.
struct ParamSpec
{
    const char *name;
    FieldType type;
    // Invalid: unset until a window sets it. A lookup's pattern starts as
    // kEvery; "A" (the operator's access level, which the server fills from
    // the session whatever the client sends) and a ledger list's group start
    // at 0.
    QVariant value = QVariant();
};

// The pattern of a lookup list that lets every row through: the lists a
// lookup searches start on it, so that a list opened before anyone typed
// lists every row.
const QVariant kEvery = QStringLiteral("%");

// One parameter per name: the server binds a name at every place its query
// uses it.
void addParams(ClientDataSet *dataSet, std::initializer_list<ParamSpec> params)
{
    // Each spec's value, invalid when the spec left it out, becomes the parameter's starting
    // value.
    for (const ParamSpec &p : params)
        dataSet->Params().CreateParam(p.type, QString::fromLatin1(p.name), p.value);
}

// The statement of the server's catalogue that gives the declared size of
// AccDetail.Descr (no row comes back).
const QString kDescrSizeStatement = QStringLiteral("DescrSize");

// The connection to the server was lost: whichever window made the call,
// and whether it handles the failure or not, shared message 101 shows and
// the program ends, as on the path of unhandled errors. What the server
// acknowledged is stored; what it did not stays in the operator's temporary
// rows for the next session.
void serverLost(const ServerError &error)
{
    // The message is recorded before the terminated check, so a loss reported again while the
    // program is already ending is still logged but shows nothing.
    AddException(QString::fromUtf8(error.what()));
    if (ApplicationTerminated())
        return;
    if (MB) {
        // Any message box already showing closes first, so the lost-connection message is the one
        // the operator sees; with no MB nothing shows and the program still ends.
        MB->close();
        MB->CreateError(SharedMessage::NoServerAnswer, QString());
    }
    // Reached only when the program was not already ending; the rest of the shutdown belongs to
    // TerminateApplication.
    TerminateApplication();
}

} // namespace

// Every dataset gets this module as its Qt parent and DCom1 as its server, and is appended to
// m_dataSets, which dataSet() searches and the destructor deletes.
ClientDataSet *TDM1::make(const char *name, const char *provider, const char *dataSource)
{
    auto *ds = new ClientDataSet(QString::fromLatin1(name), this);
    ds->setRemoteServer(&DCom1);
    ds->setProviderName(QString::fromLatin1(provider));
    m_dataSets.append(ds);
    // A null or empty data-source name leaves the dataset out of m_dataSources; the name is stored
    // lowered, so its case does not matter to the key.
    if (dataSource && *dataSource)
        m_dataSources.insert(QString::fromLatin1(dataSource).toLower(), ds);
    return ds;
}

// Linear search in creation order ignoring case: "accdetail" finds AccDetail; returns null when no
// dataset has that name.
ClientDataSet *TDM1::dataSet(const QString &name) const
{
    for (ClientDataSet *ds : m_dataSets)
        if (ds->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

TDM1::TDM1(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM1"));
    // A default address; OpenConnection sets it again with the port and key before opening.
    DCom1.setAddress(QStringLiteral("127.0.0.1"));
    DCom1.AfterConnect = [this] { DCom1AfterConnect(); };
    // A lost connection goes straight to serverLost, outside any window's handler.
    DCom1.OnLost = serverLost;

    // One BeforeOpen shared by the six datasets below that take it, so each open sends the access
    // level current at that moment.
    const auto accessLevel = [this](ClientDataSet &ds) { MoienQuery1BeforeOpen(ds); };

    CustomerQuery1 = make("CustomerQuery1", "CustomerQueryDSP1", "CustomerQueryDS1");
    addParams(CustomerQuery1, {{"X", S, kEvery}, {"CGID", I, 0}, {"A", U, 0}});
    CustomerQuery1->BeforeOpen = accessLevel;
    // CGID starts at 0 and AfterClose puts it back to 0, so a value set for one opening does not
    // carry over to the next.
    CustomerQuery1->AfterClose = [this](ClientDataSet &ds) { CustomerQuery1AfterClose(ds); };

    BankQuery1 = make("BankQuery1", "BankQueryDSP1", "BankQueryDS1");
    SelCheckList = make("SelCheckList", "SelCheckListDSP1", "SelCheckListDS1");

    Hesabha1 = make("Hesabha1", "HesabQueryDSP1", "HesabhaDS1");
    addParams(Hesabha1, {{"X", S, QStringLiteral("%")}});

    AccountQuery1 = make("AccountQuery1", "AccountQueryDSP1", "AccountQueryDS1");
    // Only X has a starting value; the voucher number and both dates stay invalid until a window
    // sets them.
    addParams(AccountQuery1, {{"SanadNum", I}, {"X", B, true}, {"Date1", I}, {"date2", I}});
    // Closing the voucher list closes its detail first, and every scroll reloads the detail for
    // the new row's SanadNum.
    AccountQuery1->BeforeClose = [this](ClientDataSet &ds) { AccountQuery1BeforeClose(ds); };
    AccountQuery1->AfterScroll = [this](ClientDataSet &ds) { AccountQuery1AfterScroll(ds); };

    AccountDetailQuery1 = make("AccountDetailQuery1", "AccountDetailQueryDSP1", "AccountDetailQuery1DS1");
    addParams(AccountDetailQuery1, {{"SanadNum", I}});
    AccountDetailQuery1->setIndexFieldNames(QStringLiteral("SanadNum"));
    AccountDetailQuery1->AfterOpen = [this](ClientDataSet &ds) { AccountDetailQuery1AfterOpen(ds); };

    SelledCheck = make("SelledCheck", "SelledCheckDSP1", "SelledCheckDS1");

    PassCheck = make("PassCheck", "CheckPassDSP1", "PassCheckDS1");
    addParams(PassCheck, {{"d1", I},
                          {"d2", I},
                          {"s1", I},
                          {"s2", I},
                          {"s3", I},
                          {"s4", I},
                          {"Cost", I, 0},
                          {"PassDate", I, 1}});

    CollQuery1 = make("CollQuery1", "CollQueryDSP1", "CollQueryDS1");
    addParams(CollQuery1, {{"X", S, kEvery}});

    MoienQuery1 = make("MoienQuery1", "MoienQueryDSP1", "MoienQueryDS1");
    addParams(MoienQuery1, {{"coll", I}, {"A", U, 0}});
    // Linked to CollQuery1 by Coll, set up as BuyDetailQuery1 and SelDetailQuery1 are below.
    MoienQuery1->setMasterSource(CollQuery1);
    MoienQuery1->setMasterFields(QStringLiteral("Coll"));
    MoienQuery1->setIndexFieldNames(QStringLiteral("Coll"));
    MoienQuery1->setPacketRecords(0);
    MoienQuery1->BeforeOpen = accessLevel;

    ItemQuery1 = make("ItemQuery1", "ItemQueryDSP1", "ItemQueryDS1");
    addParams(ItemQuery1, {{"X", S, kEvery}});

    ItemQuery2 = make("ItemQuery2", "ItemQueryDSP2", "ItemQueryDS2");
    addParams(ItemQuery2, {{"Model", S, QStringLiteral("%")}, {"ItemName", U, QStringLiteral("CPU")}});
    ItemQuery2->setIndexFieldNames(QStringLiteral("ItemName"));

    BuyDetail = make("BuyDetail", "BuyDetailDSP1", "BuyDetailDS1");
    SelDetail = make("SelDetail", "SelDetailDSP1", "SelDetailDS1");

    BuyFactorQuery1 = make("BuyFactorQuery1", "BuyFactorQueryDSP1", "BuyFactorQueryDS1");
    addParams(BuyFactorQuery1, {{"descr", S},
                                {"FactNum1", I, 0},
                                {"factNum2", I},
                                {"D1", I},
                                {"D2", I},
                                {"p1", L},
                                {"p2", L},
                                {"CName", S},
                                {"X1", I, 0},
                                {"X2", I, 0},
                                {"X3", I, 0},
                                {"X4", I, 0}});

    CheckOut = make("CheckOut", "CheckOutDSP1", "CheckOutDS1");

    SelFactorQuery1 = make("SelFactorQuery1", "SelFactorQueryDSP1", "SelFactorQueryDS1");
    addParams(SelFactorQuery1, {{"Descr", S},
                                {"FactNum1", I},
                                {"FactNum2", I},
                                {"D1", I},
                                {"D2", I},
                                {"P1", L},
                                {"P2", L},
                                {"CName", S},
                                {"Pre", B, false},
                                {"X1", I},
                                {"X2", I},
                                {"X3", I}});

    CheckIn = make("CheckIn", "CheckInDSP1", "CheckInDS1");
    RejectCheckList = make("RejectCheckList", "RejectCheckListDSP1", "RejectCheckListDS1");

    AccDetail = make("AccDetail", "AccDetailCatchDSP1", "AccDetailDS1");
    AccDetail->BeforeOpen = [this](ClientDataSet &ds) { AccDetailBeforeOpen(ds); };

    Customers = make("Customers", "CustomersDSP1", "CustomersDS1");
    Bank = make("Bank", "BankDSP1", "BankDS1");

    Personel = make("Personel", "PersonelDSP1", "PersonelDS1");
    Personel->AfterOpen = [this](ClientDataSet &ds) { PersonelAfterOpen(ds); };

    PersPay = make("PersPay", "PersPayDSP1", "PersPayDS1");
    PersPay->setFiltered(true);

    BuyDetailQuery1 = make("BuyDetailQuery1", "BuyDetQueryDSP1", "BuyDetailQueryDS1");
    addParams(BuyDetailQuery1, {{"FactNum", I}});
    BuyDetailQuery1->setMasterSource(BuyFactorQuery1);
    BuyDetailQuery1->setMasterFields(QStringLiteral("FactNum"));
    BuyDetailQuery1->setIndexFieldNames(QStringLiteral("FactNum"));
    BuyDetailQuery1->setPacketRecords(0);
    // Each data change in the invoice detail reloads CheckOut for the current invoice's voucher;
    // see BuyDetailQueryDS1DataChange.
    BuyDetailQuery1->OnDataChange = [this](ClientDataSet &ds, Field *f) {
        BuyDetailQueryDS1DataChange(ds, f);
    };

    SelDetailQuery1 = make("SelDetailQuery1", "SelDetQuery1DSP1", "SelDetailQueryDS1");
    addParams(SelDetailQuery1, {{"FactNum", I}});
    SelDetailQuery1->setMasterSource(SelFactorQuery1);
    SelDetailQuery1->setMasterFields(QStringLiteral("FactNum"));
    SelDetailQuery1->setIndexFieldNames(QStringLiteral("FactNum"));
    SelDetailQuery1->setPacketRecords(0);
    SelDetailQuery1->OnDataChange = [this](ClientDataSet &ds, Field *f) {
        SelDetailQueryDS1DataChange(ds, f);
    };

    HavalehQuery1 = make("HavalehQuery1", "HavalehQueryDP1", "HavalehQueryDS1");
    addParams(HavalehQuery1, {{"D2", I}, {"d1", I}, {"Kind", B, false}, {"D", I, 0}, {"C", I, 0}});

    SelItemQuery1 = make("SelItemQuery1", "SelItemQueryDSP1", "SelItemQueryDS1");
    addParams(SelItemQuery1, {{"d1", I}, {"d2", I}});
    SelItemQuery1->AfterClose = [this](ClientDataSet &ds) { SelItemQuery1AfterClose(ds); };

    AccRoundRpt = make("AccRoundRpt", "AccRoundRptQueryDSP1", "AccRoundRptDS1");
    addParams(AccRoundRpt, {{"Moien", I}, {"D1", I}, {"d2", I}, {"Detail", U, false}});
    AccRoundRpt->AfterClose = [this](ClientDataSet &ds) { AccRoundRptAfterClose(ds); };

    AccRoundAllRpt1 = make("AccRoundAllRpt1", "AccRoundAllRptQueryDSP1", "AcaIjscjBfbItyGB4");
    addParams(AccRoundAllRpt1, {{"d1", I}, {"d2", I}, {"s1", I}, {"s2", I}});

    AccCollRoundRpt1 = make("AccCollRoundRpt1", "AccCollRoundRptDSP1", "AccCollRoundRptDS1");
    addParams(AccCollRoundRpt1, {{"d2", I}, {"d1", I}, {"coll", I}});

    CollMoienQuery1 = make("CollMoienQuery1", "CollMoienQueryDSP1", "CollMoienQueryDS1");
    addParams(CollMoienQuery1, {{"Coll", I}, {"d1", I}, {"d2", I}, {"a", U, 0}});
    CollMoienQuery1->BeforeOpen = accessLevel;

    CollRoundQuery1 = make("CollRoundQuery1", "CollRoundQueryDSP1", "CollRoundQueryDS1");
    addParams(CollRoundQuery1, {{"d1", I}, {"d2", I}});

    BedBesQuery1 = make("BedBesQuery1", "BedBesQueryDSP1", "BedBesQueryDS1");
    addParams(BedBesQuery1, {{"D1", I}, {"A", U, 0}});
    BedBesQuery1->BeforeOpen = accessLevel;

    Init = make("Init", "InitDSP1", "InitDS1");
    OP = make("OP", "OperatorsDSP1", "OPDS1");
    AL = make("AL", "ALDSP1", "ALDataSource1");
    PersFree = make("PersFree", "PersFreeDSP1", "PersFreeDS1");

    Formule = make("Formule", "FormuleDSP1", "FormuleDS1");
    Formule->setIndexFieldNames(QStringLiteral("ItemID"));

    StorageQuery1 = make("StorageQuery1", "StorageQueryDSP1", "StorageQueryDS1");
    addParams(StorageQuery1, {{"ItemID", I}, {"StorageNo", I}, {"d1", I}, {"d2", I}});

    BuySelQuery1 = make("BuySelQuery1", "BuySelQueryDSP1", "BuySelQueryDS1");
    addParams(BuySelQuery1, {{"ItemID", I},
                             {"d1", I},
                             {"d2", I},
                             {"ItemNum", I},
                             {"Sood", I},
                             {"UnitPrice", I},
                             {"MidPrice", I}});

    Tel = make("Tel", "TelDSP1", "TelDS1");

    SearchItem = make("SearchItem", "SearchItemQueryDSP1", "SearchItemDS1");
    addParams(SearchItem, {{"X", S}, {"Y", S}, {"z", U}});

    StName = make("StName", "StNameDSP1", "StNameDS1");
    // No data-source name: StorageMojudi1, like Coll, Moien and Tafzili, is left out of
    // m_dataSources and is found through its member or dataSet().
    StorageMojudi1 = make("StorageMojudi1", "StorageMojudiDSP1", nullptr);

    StorageAccess = make("StorageAccess", "StorageAccessDSP1", "StorageAccessDS1");
    StorageAccess->setMasterFields(QStringLiteral("AccessLevel")); // no master source: no link

    UserStorage = make("UserStorage", "UserStorageDSP1", "UserStorageDS1");
    addParams(UserStorage, {{"X", I}, {"A", I}});

    StorageT = make("StorageT", "StorageDSP1", "StorageTDS1");
    StorageT->setIndexFieldNames(QStringLiteral("ItemName;Model"));
    StorageT->OnDataChange = [this](ClientDataSet &ds, Field *f) { StorageTDS1DataChange(ds, f); };

    PrePersPay = make("PrePersPay", "PrePersPayQueryDSP1", "PrePersPayDS1");
    addParams(PrePersPay, {{"PID", I}, {"Date1", I}});

    Storage = make("Storage", "Storage1DSP1", "StorageDS1");
    addParams(Storage, {{"S", I, 0}, {"IsS", B, false}});
    // Each move in Storage narrows Formule to the formulas of the new row's item.
    Storage->AfterScroll = [this](ClientDataSet &ds) { StorageAfterScroll(ds); };

    // The person's parameter has the name the provider's query gives it.
    IOQuery1 = make("IOQuery1", "IOQueryDSP1", "IOQueryDS1");
    addParams(IOQuery1, {{"Completed", U, true},
                         {"IsByDate", B, true},
                         {"Date11", I},
                         {"Date12", U},
                         {"IsPersonel", B, true},
                         {"PID1", I}});

    GhestDet = make("GhestDet", "AghsatDetailDSP1", "GhestDetDS1");

    GetGhest1 = make("GetGhest1", "GetAghsatQueryDSP1", "GetGhestDS1");
    addParams(GetGhest1, {{"D1", I}, {"D2", I}, {"CID", I}});

    MoienQuery2 = make("MoienQuery2", "MoienQueryDSP2", "MoienQueryDS2");
    addParams(MoienQuery2, {{"X", U, kEvery}, {"coll", I, 0}, {"A", U, 0}});
    MoienQuery2->BeforeOpen = accessLevel;

    Taraz4 = make("Taraz4", "DSP1", "Taraz4DS1");
    // Taraz4, ClientDataSet1 and ClientDataSet2 share provider DSP1; DCom1AfterConnect also runs
    // the DescrSize statement through ClientDataSet1.
    ClientDataSet1 = make("ClientDataSet1", "DSP1", "DataSource1");

    ClientDataSet3 = make("ClientDataSet3", "DSP3", "DataSource3");
    ClientDataSet3->BeforeOpen = [this](ClientDataSet &ds) { ClientDataSet3BeforeOpen(ds); };

    // Account groups keep their stored field definitions' sizes.
    Coll = make("Coll", "CollDSP1", nullptr);
    Coll->setIndexFieldNames(QStringLiteral("Coll"));
    Coll->setFieldSize(QStringLiteral("CollName"), 30);
    Coll->setFieldSize(QStringLiteral("CollCode"), 10);
    // AfterInsert cancels at once, so a row started in Coll or Moien through the dataset is
    // dropped before anyone edits it.
    Coll->AfterInsert = [this](ClientDataSet &ds) { CollAfterInsert(ds); };

    Moien = make("Moien", "MoienDSP1", nullptr);
    Moien->AfterInsert = [this](ClientDataSet &ds) { MoienAfterInsert(ds); };

    Tafzili = make("Tafzili", "TafziliDSP1", nullptr);
    // A code changed in the chart window's lists is saved as every code is:
    // Persian and Arabic-Indic digits as Latin ones (typedCode).
    const auto codeSaved = [](const char *field) {
        // Each call makes its own handler holding the field name it was given, so the three
        // datasets below share the code but not the field.
        return [name = QString::fromLatin1(field)](ClientDataSet &ds) {
            Field *code = ds.FindField(name);
            // A dataset without that field, or with the code left null, posts unchanged.
            if (!code || code->IsNull())
                return;
            // The field is written only when the conversion changed the text, so a code already in
            // Latin digits is not set again.
            if (const QString latin = typedCode(code->AsString()); latin != code->AsString())
                code->setAsString(latin);
        };
    };
    Coll->BeforePost = codeSaved("CollCode");
    Moien->BeforePost = codeSaved("MoienCode");
    Tafzili->BeforePost = codeSaved("TafziliCode");
    info = make("info", "infoDSP", "infoDS");
    ClientDataSet2 = make("ClientDataSet2", "DSP1", "DataSource2");

    LoanQuery1 = make("LoanQuery1", "LoanQueryDSP1", "LoanDS1");
    addParams(LoanQuery1, {{"X", U, QStringLiteral("%")}});

    MoienQuery3 = make("MoienQuery3", "MoienQuery3Dsp1", "MoienQuery3DS1");
    addParams(MoienQuery3, {{"X", U, kEvery}, {"coll", U, 0}, {"A", U, 0}});
    MoienQuery3->BeforeOpen = accessLevel;

    ZemanatQuery1 = make("ZemanatQuery1", "ZemanatDSP1", "ZemanatDS1");

    installDisplayFields();

    // Only the first module becomes DM1; later ones exist but are not reached through it.
    if (!DM1)
        DM1 = this;
}

TDM1::~TDM1()
{
    if (DM1 == this)
        DM1 = nullptr;
    // The datasets go before the connection they name.
    qDeleteAll(m_dataSets);
    m_dataSets.clear();
    DCom1.Close();
}

// ---- the connection -----------------------------------------------------------------

void TDM1::OpenConnection()
{
    QString error;
    const QByteArray key = loadServerKey(serverKeyPath(), &error);
    // No key means no connection: the error text loadServerKey gave is thrown and DCom1 is left
    // unopened.
    if (key.isEmpty())
        throw ServerError(QStringLiteral("connection"), error);
    DCom1.setAddress(QStringLiteral("127.0.0.1"));
    // A nonzero ServerPort wins; 0 falls back to the stored setting.
    DCom1.setPort(ServerPort ? ServerPort : serverPortSetting());
    DCom1.setKey(key);
    DCom1.Open();
}

void TDM1::DCom1AfterConnect()
{
    // The first call on every connection, before the statement below, sends the handshake value.
    call(u"ExportAll", {{u"Key1", kHandshakeValue}});

    // ClientDataSet1 is closed first so that it opens on the new command text, and closed again at
    // the end, so it is left closed.
    ClientDataSet1->Close();
    ClientDataSet1->setCommandText(kDescrSizeStatement);
    ClientDataSet1->Open();
    // DescrSize is the declared size of the first field; a reply with no fields leaves 0, which
    // AccDetailBeforeOpen reads as leave the size as it is.
    DescrSize = ClientDataSet1->FieldCount() > 0 ? ClientDataSet1->Fields().at(0)->Size() : 0;
    ClientDataSet1->Close();
}

// ---- dataset handlers -----------------------------------------------------------------

void TDM1::MoienQuery1BeforeOpen(ClientDataSet &dataSet)
{
    // With no UserAccessLevel hooked the parameter goes as 0.
    dataSet.ParamByName(QStringLiteral("A")).setValue(UserAccessLevel ? UserAccessLevel() : 0);
}

void TDM1::CustomerQuery1AfterClose(ClientDataSet &dataSet)
{
    dataSet.ParamByName(QStringLiteral("CGID")).setValue(0);
}

void TDM1::AccRoundRptAfterClose(ClientDataSet &dataSet)
{
    // Detail returns to false after each close, as it started.
    dataSet.ParamByName(QStringLiteral("Detail")).setValue(false);
}

void TDM1::SelItemQuery1AfterClose(ClientDataSet &dataSet)
{
    // Any filter on SelItemQuery1 ends with the closing, so the next opening starts unfiltered.
    dataSet.setFiltered(false);
}

void TDM1::PersonelAfterOpen(ClientDataSet &dataSet)
{
    // Runs after the open, so a filter switched on before Personel opens is switched off again.
    dataSet.setFiltered(false);
}

void TDM1::AccountQuery1BeforeClose(ClientDataSet &)
{
    // Covers closes of the list itself, which AfterScroll does not see, so no detail stays open
    // for a list that is closed.
    AccountDetailQuery1->Close();
}

void TDM1::AccountQuery1AfterScroll(ClientDataSet &dataSet)
{
    // A failure while reloading the detail goes to AddException and is not thrown on, so the
    // scroll itself completes; the detail may be left closed.
    try {
        AccountDetailQuery1->Close();
        AccountDetailQuery1->ParamByName(QStringLiteral("SanadNum"))
            .setValue(dataSet.FieldByName(QStringLiteral("SanadNum")).AsInteger());
        AccountDetailQuery1->Open();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TDM1::AccountDetailQuery1AfterOpen(ClientDataSet &)
{
    // Runs SanadViewPanel2Click, when set, after each opening of the detail, including every
    // reload from a scroll.
    if (SanadViewPanel2Click)
        SanadViewPanel2Click();
}

void TDM1::StorageAfterScroll(ClientDataSet &dataSet)
{
    // The item id is taken once, at the scroll, and held by value in the filter: a Storage row
    // with ItemID 7 lets only Formule rows with ItemID 7 through.
    const QVariant itemId = dataSet.FieldByName(QStringLiteral("ItemID")).Value();
    Formule->setFilter([itemId](ClientDataSet &ds) {
        const QVariant mine = ds.FieldByName(QStringLiteral("ItemID")).Value();
        // A null on either side lets nothing through, so a Storage row without an item leaves
        // Formule empty; ids compare as 64-bit integers.
        return !mine.isNull() && !itemId.isNull() && mine.toLongLong() == itemId.toLongLong();
    });
    Formule->setFiltered(true);
}

void TDM1::StorageTDS1DataChange(ClientDataSet &, Field *)
{
    try {
        // Errors from the hooked ItemModifyPanel1Enter go to AddException and do not leave this
        // handler.
        if (ItemModifyPanel1Enter)
            ItemModifyPanel1Enter();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

namespace {

// The voucher number of a master's current invoice; 0 when it has none.
int currentSanadNum(ClientDataSet *invoices)
{
    // An inactive list or one without SanadNum gives 0, and 0 is what the server's filter call
    // then receives.
    Field *f = invoices->Active() ? invoices->FindField(QStringLiteral("SanadNum")) : nullptr;
    return f ? f->AsInteger() : 0;
}

} // namespace

void TDM1::BuyDetailQueryDS1DataChange(ClientDataSet &, Field *)
{
    // Closed before the server call and opened after it, so the rows fetched follow the filter
    // just set for that voucher.
    CheckOut->Close();
    call(u"SetCheckOutFilter", {{u"SanadNum", currentSanadNum(BuyFactorQuery1)}});
    CheckOut->Open();
}

void TDM1::SelDetailQueryDS1DataChange(ClientDataSet &, Field *)
{
    // Same as BuyDetailQueryDS1DataChange for sales: CheckIn follows SelFactorQuery1's voucher.
    CheckIn->Close();
    call(u"SetCheckInFilter", {{u"SanadNum", currentSanadNum(SelFactorQuery1)}});
    CheckIn->Open();
}

void TDM1::CollAfterInsert(ClientDataSet &dataSet)
{
    dataSet.Cancel();
}

void TDM1::MoienAfterInsert(ClientDataSet &dataSet)
{
    dataSet.Cancel();
}

void TDM1::AccDetailBeforeOpen(ClientDataSet &dataSet)
{
    // Before DCom1AfterConnect has read a size, or when it read none, Descr keeps the size it has.
    if (DescrSize > 0)
        dataSet.setFieldSize(QStringLiteral("Descr"), DescrSize);
}

void TDM1::ClientDataSet3BeforeOpen(ClientDataSet &dataSet)
{
    // Both the switch and the predicate are cleared before each opening, so no earlier filter
    // survives into it.
    dataSet.setFiltered(false);
    dataSet.setFilter(nullptr);
}

} // namespace korvalis
