// The data module's lookups of one value: each runs a statement of the
// server's catalogue by name on a scratch dataset, reads what it needs from
// the first row and closes the dataset again. An empty result reads 0 or an
// empty text.

#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <limits>

namespace korvalis {

namespace {

struct Param
{
    const char *name;
    QVariant value;
};

// Opens the statement on `ds` with its parameters; the caller reads the
// first row and the guard closes the dataset, also after a failure.
class OneRow
{
public:
    // Runs in a fixed order: close, set the statement, set its parameters, then open. Closing
    // first drops any result a former lookup left open on the same scratch dataset, so the new
    // statement and its parameters apply to a fresh open.
    OneRow(ClientDataSet *ds, const char *name, std::initializer_list<Param> params = {}) : m_ds(ds)
    {
        m_ds->Close();
        m_ds->setCommandText(QString::fromLatin1(name));
        for (const Param &p : params)
            m_ds->ParamByName(QString::fromLatin1(p.name)).setValue(p.value);
        m_ds->Open();
    }
    // Closing here leaves the scratch dataset closed for the next lookup. Two guards on the same
    // dataset must not overlap, because the second one's constructor would close the first one's
    // result.
    ~OneRow() { m_ds->Close(); }
    // Copies are refused, so exactly one guard closes the dataset.
    OneRow(const OneRow &) = delete;
    OneRow &operator=(const OneRow &) = delete;

    // A result with no columns counts as empty, the same as one with no rows.
    bool empty() const { return m_ds->IsEmpty() || m_ds->FieldCount() == 0; }
    bool any() const { return !empty(); }
    QString text(int column) const
    {
        // A column past the last field reads as empty text and is never indexed. For example,
        // text(5) on a two-column row gives "".
        return empty() || column >= m_ds->FieldCount() ? QString() : m_ds->Fields().at(column)->AsString();
    }
    int integer(int column) const
    {
        // Gives 0 on an empty result or a column past the last field.
        return empty() || column >= m_ds->FieldCount() ? 0 : m_ds->Fields().at(column)->AsInteger();
    }
    // Has no column guard: a missing field name is left to FieldByName.
    int integer(const QString &field) const { return empty() ? 0 : m_ds->FieldByName(field).AsInteger(); }
    // integer(0) without the column check; empty() already covers a row with no fields.
    int integer0() const { return empty() ? 0 : m_ds->Fields().at(0)->AsInteger(); }
    QString text0() const { return empty() ? QString() : m_ds->Fields().at(0)->AsString(); }

private:
    // Not owned: the dataset belongs to the data module.
    ClientDataSet *m_ds;
};

} // namespace

// The first column plus one, so an empty result gives 1.
int TDM1::GetNextSanadNum()
{
    OneRow st(ClientDataSet1, "GetNextSanadNum");
    return st.integer0() + 1;
}

void TDM1::GetBankInfo(QString &Info)
{
    OneRow st(ClientDataSet1, "GetBankInfo");
    Info = st.text0();
}

void TDM1::GetNextAcc(QString &Name)
{
    OneRow st(ClientDataSet1, "GetNextAcc");
    Name = st.text0();
}

// Both values are read by field name, so the statement's column order does not matter. With no
// row, both come out 0.
void TDM1::getdateRange(int &StartDate, int &EndDate)
{
    OneRow st(ClientDataSet1, "getdateRange");
    StartDate = st.integer(QStringLiteral("StartDate"));
    EndDate = st.integer(QStringLiteral("EndDate"));
}

// Runs on ClientDataSet3, so whatever was open there is closed.
void TDM1::GetTafziliName(int MoienNo, int TafziliNo, QString &Name)
{
    OneRow st(ClientDataSet3, "GetTafziliName", {{"MoienNo", MoienNo}, {"TafziliNo", TafziliNo}});
    Name = st.text0();
}

// Reopens Init so the current stored value is read, not a cached one. No row counts as not
// completed.
bool TDM1::InitComplete()
{
    Init->Close();
    Init->Open();
    const bool completed = !Init->IsEmpty() && Init->FieldByName(QStringLiteral("Completed")).AsBoolean();
    Init->Close();
    return completed;
}

// ---- names and numbers ------------------------------------------------------------

void TDM1::GetMoienName(int MoienNum, QString &Name)
{
    OneRow st(ClientDataSet1, "GetMoienName", {{"Moien", MoienNum}});
    Name = st.text0();
}

void TDM1::GetCollName(int CollNum, QString &Name)
{
    OneRow st(ClientDataSet1, "GetCollName", {{"Coll", CollNum}});
    Name = st.text0();
}

void TDM1::GetMoienCollName(int MoienNum, QString &Name)
{
    OneRow st(ClientDataSet3, "GetMoienCollName", {{"Moien", MoienNum}});
    Name = st.text0();
}

int TDM1::GetMoienNo(int CollNum, const QString &MoienCode)
{
    // typedCode turns a code typed with Persian digits into Latin ones before the match. The same
    // holds for every code parameter below.
    OneRow st(ClientDataSet1, "GetMoienNo", {{"Coll", CollNum}, {"MoienCode", typedCode(MoienCode)}});
    return st.integer0();
}

int TDM1::GetCollNo(const QString &CollCode)
{
    OneRow st(ClientDataSet1, "GetCollNo", {{"CollCode", typedCode(CollCode)}});
    return st.integer0();
}

int TDM1::GetTafziliNo(int MoienNo, const QString &TafziliCode)
{
    OneRow st(ClientDataSet1, "GetTafziliNo",
              {{"MoienNo", MoienNo}, {"TafziliCode", typedCode(TafziliCode)}});
    return st.integer0();
}

int TDM1::GetCollOfMoien(int MoienNum)
{
    OneRow st(ClientDataSet1, "GetCollOfMoien", {{"Moien", MoienNum}});
    return st.integer0();
}

int TDM1::ItemKind(int ItemID)
{
    OneRow st(ClientDataSet1, "ItemKind", {{"ItemID", ItemID}});
    return st.integer0();
}

void TDM1::GetCustomerName(const QString &Code, QString &Name)
{
    OneRow st(ClientDataSet1, "GetCustomerName", {{"Code", typedCode(Code)}});
    Name = st.text0();
}

void TDM1::GetCustomerTelAddr(int CID, QString &Address, QString &TelNo)
{
    OneRow st(ClientDataSet1, "GetCustomerTelAddr", {{"CID", CID}});
    Address = st.text(0);
    TelNo = st.text(1);
}

// GetGender gets 0 when there is no row. Title is overwritten only by a non-empty word; otherwise
// the caller's text stays.
void TDM1::GetCustGender(int CID, QString &Title)
{
    OneRow st(ClientDataSet1, "GetCustGender", {{"CID", CID}});
    const QString word = GetGender(st.integer0());
    if (!word.isEmpty())
        Title = word;
}

// A failure while opening or reading is logged with AddException and reads 0, the same as an empty
// result.
int TDM1::GetRMoien(int FactNum)
{
    try {
        OneRow st(ClientDataSet1, "GetRMoien", {{"FactNum", FactNum}});
        return st.integer0();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        return 0;
    }
}

namespace {

// The statement of a helper for one of the two cheque tables.
const char *chequeStatement(const QString &table, const char *checkIn, const char *checkOut)
{
    // Matching ignores case, so "checkin" also selects the first statement. Any other name throws
    // before a dataset is touched.
    if (table.compare(QLatin1String("CheckIn"), Qt::CaseInsensitive) == 0)
        return checkIn;
    if (table.compare(QLatin1String("CheckOut"), Qt::CaseInsensitive) == 0)
        return checkOut;
    throw DataSetError(QStringLiteral("No cheque table %1: CheckIn or CheckOut").arg(table));
}

} // namespace

int TDM1::GetCheckId(int SanadNum, const QString &TableName)
{
    // chequeStatement runs as an argument, before the guard's constructor. An unknown table
    // therefore throws without closing ClientDataSet3.
    OneRow st(ClientDataSet3, chequeStatement(TableName, "GetCheckIdCheckIn", "GetCheckIdCheckOut"),
              {{"SanadNum", SanadNum}});
    return st.integer0();
}

int TDM1::GetPSanadNum(int SanadNum, const QString &TableName)
{
    OneRow st(ClientDataSet3, chequeStatement(TableName, "GetPSanadNumCheckIn", "GetPSanadNumCheckOut"),
              {{"SanadNum", SanadNum}});
    return st.integer0();
}

void TDM1::getStartDateEndDate(int &StartDate, int &EndDate)
{
    OneRow st(ClientDataSet1, "getStartDateEndDate");
    StartDate = st.integer(QStringLiteral("StartDate"));
    EndDate = st.integer(QStringLiteral("EndDate"));
}

// ---- existence checks ----------------------------------------------------------------

bool TDM1::CustomerCodeExist(const QString &Code)
{
    // Any returned row counts as existing, whatever its values. The same holds for each check
    // below.
    return OneRow(ClientDataSet1, "CustomerCodeExist", {{"Code", typedCode(Code)}}).any();
}

bool TDM1::MoienIsCustomer(int MoienNum)
{
    return OneRow(ClientDataSet1, "MoienIsCustomer", {{"Moien", MoienNum}}).any();
}

bool TDM1::MoienNameExist(int CollNum, const QString &Name)
{
    return OneRow(ClientDataSet1, "MoienNameExist", {{"Coll", CollNum}, {"Name", Name}}).any();
}

bool TDM1::SelRejExist(int FactNum)
{
    return OneRow(ClientDataSet1, "SelRejExist", {{"FactNum", FactNum}}).any();
}

bool TDM1::BuyRejExist(int FactNum)
{
    return OneRow(ClientDataSet1, "BuyRejExist", {{"FactNum", FactNum}}).any();
}

bool TDM1::SanadHasUnavailibleCheck(int SanadNum)
{
    return OneRow(ClientDataSet1, "SanadHasUnavailibleCheck", {{"SanadNum", SanadNum}}).any();
}

// ---- statements --------------------------------------------------------------------------

namespace {

// Like OneRow but runs the statement with Execute and reads no result. The dataset is not closed
// afterwards.
void execute(ClientDataSet *ds, const char *name, std::initializer_list<Param> params)
{
    ds->Close();
    ds->setCommandText(QString::fromLatin1(name));
    for (const Param &p : params)
        ds->ParamByName(QString::fromLatin1(p.name)).setValue(p.value);
    ds->Execute();
}

} // namespace

void TDM1::SetNextAcc(const QString &Name)
{
    execute(ClientDataSet1, "SetNextAcc", {{"Name", Name}});
}

void TDM1::SetStartDateEndDate(int StartDate, int EndDate)
{
    execute(ClientDataSet1, "SetStartDateEndDate", {{"StartDate", StartDate}, {"EndDate", EndDate}});
}

void TDM1::AccDetailCatchAddRecord(const CatchRowArgs &a)
{
    // A zero amount inserts nothing. Any other amount is passed through roundAmount first.
    if (a.Cost == 0)
        return;
    // UserID is the session's operator: the server fills it.
    execute(ClientDataSet1, "AccDetailCatchInsert",
            {{"RowNum", a.RowNum},
             {"MoienNo", a.MoienNo},
             {"TafziliNo", a.TafziliNo},
             {"Cost", roundAmount(a.Cost)},
             {"Descr", a.Descr},
             {"sanadNum", a.SanadNum}});
}

// ---- checks on open datasets -------------------------------------------------------------

bool TDM1::SelItemExist(int ItemID)
{
    // An inactive SelDetail gives false without being opened. When the item is found, Locate also
    // moves SelDetail's current row onto it.
    if (!SelDetail->Active())
        return false;
    return SelDetail->Locate(QStringLiteral("ItemID"), ItemID);
}

namespace {

// Formule filtered on one of its item columns; true when the current row
// carries the item.
bool formulaHas(ClientDataSet *formule, const QString &column, int itemId)
{
    // The filter is switched off before the predicate is replaced, so the new predicate is applied
    // when filtering is switched back on. It keeps only rows whose column is non-null and equal to
    // the item.
    formule->setFiltered(false);
    formule->setFilter([column, itemId](ClientDataSet &ds) {
        const Field *f = ds.FindField(column);
        return f && !f->IsNull() && f->AsInteger() == itemId;
    });
    formule->setFiltered(true);
    formule->Open();
    QCoreApplication::processEvents();
    const Field *f = formule->FindField(column);
    // Checks the current row after filtering; an empty filtered set gives false. Formule stays
    // open and filtered after the call.
    return !formule->IsEmpty() && f && f->AsInteger() == itemId;
}

} // namespace

bool TDM1::IsProducable1(int ItemID)
{
    return formulaHas(Formule, QStringLiteral("ItemID"), ItemID);
}

bool TDM1::UseInProduce1(int ItemID)
{
    return formulaHas(Formule, QStringLiteral("SItemID"), ItemID);
}

// ---- multi-step helpers ------------------------------------------------------------------

namespace {

// An invoice's party, date and third column (`statement`), and its next row
// number (`statement` + "Rows"); false when there is no such invoice.
bool invoiceHeadAndNextRow(ClientDataSet *ds, const char *statement, int FactNum, QString &CName,
                           QString &Third, int &Date1, int &NextRow)
{
    // The inner scope closes the first guard before the second statement reuses the same dataset.
    bool found = false;
    {
        OneRow st(ds, statement, {{"FactNum", FactNum}});
        found = st.any();
        CName = st.text(0);
        Date1 = st.integer(1);
        Third = st.text(2);
    }
    // For example, "GetSelFactCNameAndDate" becomes "GetSelFactCNameAndDateRows".
    const QByteArray rowsStatement = QByteArray(statement) + "Rows";
    OneRow rows(ds, rowsStatement.constData(), {{"FactNum", FactNum}});
    // When there are no rows the next row is 1. It is computed even when the invoice was not
    // found.
    NextRow = rows.integer0() + 1;
    return found;
}

} // namespace

bool TDM1::GetSelFactCNameAndDate(int FactNum, QString &CName, QString &Descr, int &Date1, int &NextRow)
{
    return invoiceHeadAndNextRow(ClientDataSet1, "GetSelFactCNameAndDate", FactNum, CName, Descr, Date1,
                                 NextRow);
}

bool TDM1::GetBuyFactCNameAndDate(int FactNum, QString &CName, QString &BFactNum, int &Date1, int &NextRow)
{
    return invoiceHeadAndNextRow(ClientDataSet1, "GetBuyFactCNameAndDate", FactNum, CName, BFactNum, Date1,
                                 NextRow);
}

namespace {

// A line break inside these texts: CR, CR, LF.
const QString kBreak = QStringLiteral("\r\r\n");

} // namespace

void TDM1::GetCheckInInfoByPassSanad(int SanadNum, QString &Text)
{
    OneRow st(ClientDataSet1, "GetCheckInInfoByPassSanad", {{"SanadNum", SanadNum}});
    // No row clears the text instead of leaving the caller's.
    if (st.empty()) {
        Text.clear();
        return;
    }
    // Joins columns 0 to 5 in order, with fixed labels and kBreak between parts.
    Text = QStringLiteral("چک شماره") + st.text(0) + kBreak + QStringLiteral(" از:") + st.text(1) +
           QLatin1Char(' ') + st.text(2) + kBreak + QStringLiteral(" دريافتي از:") + st.text(3) + kBreak +
           QStringLiteral("تاريخ وصول:") + st.text(4) + kBreak + st.text(5);
}

void TDM1::GetCheckOutInfoByPassSanad(int SanadNum, QString &Text)
{
    OneRow st(ClientDataSet1, "GetCheckOutInfoByPassSanad", {{"SanadNum", SanadNum}});
    if (st.empty()) {
        Text.clear();
        return;
    }
    // Same as the cheque-in text, but over seven columns, 0 to 6.
    Text = QStringLiteral("چک شماره:") + st.text(0) + kBreak + QStringLiteral(" از:") + st.text(1) +
           QLatin1Char(' ') + st.text(2) + QLatin1Char(' ') + st.text(3) + kBreak +
           QStringLiteral("دريافت کننده:") + st.text(4) + kBreak + QStringLiteral("تاريخ وصول:") +
           st.text(5) + kBreak + st.text(6);
}

namespace {

// The item number a code stands for: all ASCII digits and within the range
// of item numbers; 0 otherwise.
int itemNumberOf(const QString &code)
{
    // Neither the empty code nor one of more than 10 characters can be an item number.
    if (code.isEmpty() || code.size() > 10)
        return 0;
    // Only ASCII digits pass; a sign, space or Persian digit gives 0.
    for (const QChar ch : code)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return 0;
    const qint64 n = code.toLongLong();
    // Ten digits can exceed int. For example, "3000000000" reads 3000000000, which is above
    // 2147483647, so the result is 0. Leading zeros are accepted: "0000000005" gives 5.
    return n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

} // namespace

bool TDM1::GetCodeOrBarCodeInfo(const QString &Code, QString &Name1, QString &Model1, int &ItemID)
{
    // Outputs are reset first, so a failure leaves them empty and 0.
    Name1.clear();
    Model1.clear();
    ItemID = 0;
    // A code typed with Persian digits is the code in Latin ones.
    const QString code = typedCode(Code);
    try {
        // The code is tried as a barcode first. Only when that gives no positive id is it read as
        // an item number. A positive id is then passed through the Visible statement, whose first
        // column replaces it, or 0 when there is no row.
        int id = OneRow(ClientDataSet1, "GetCodeOrBarCodeInfoBarCode", {{"Code", code}}).integer0();
        if (id <= 0) {
            if (const int number = itemNumberOf(code))
                id = OneRow(ClientDataSet1, "GetCodeOrBarCodeInfoItem", {{"ItemID", number}}).integer0();
        }
        if (id > 0)
            id = OneRow(ClientDataSet1, "GetCodeOrBarCodeInfoVisible", {{"ItemID", id}}).integer0();
        // A negative id reads as 0. The result is true even when nothing was found; false comes
        // only from an exception, with ItemID 0.
        ItemID = qMax(id, 0);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TDM1::SayAmaniOrNo(int SanadNum, int CID, QString &Text)
{
    ClientDataSet2->Close();
    ClientDataSet2->setCommandText(QStringLiteral("SayAmaniOrNo"));
    // X carries the customer and Y the document number.
    ClientDataSet2->ParamByName(QStringLiteral("X")).setValue(CID);
    ClientDataSet2->ParamByName(QStringLiteral("Y")).setValue(SanadNum);
    ClientDataSet2->Open();
    // The dataset stays open.
    if (!ClientDataSet2->IsEmpty() && ClientDataSet2->Fields().at(0)->AsInteger() == 1)
        Text = QStringLiteral("اماني");
}

int TDM1::GetFreeOf(int PID, int Month)
{
    ClientDataSet *ds = ClientDataSet1;
    ds->Close();
    ds->setCommandText(QStringLiteral("GetFreeOf"));
    ds->ParamByName(QStringLiteral("PID")).setValue(PID);
    ds->ParamByName(QStringLiteral("Month")).setValue(Month);
    ds->Open();
    // Drops Month's last two decimal digits, and each row's dates are compared the same way. For
    // example, Month 140300 gives 1403. A row whose Date2 is 140412 (1404 > 1403) adds
    // DatesBetWeen(Date1, 140401).
    const int month = Month / 100;
    int days = 0;
    // Each row adds exactly one of the three spans; an empty result gives 0.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int date1 = ds->FieldByName(QStringLiteral("Date1")).AsInteger();
        const int date2 = ds->FieldByName(QStringLiteral("Date2")).AsInteger();
        if (date2 / 100 > month)
            days += DatesBetWeen(date1, date2 / 100 * 100 + 1);
        else if (date1 / 100 < month)
            days += DatesBetWeen(Month + 1, date2);
        else
            days += DatesBetWeen(date1, date2);
    }
    ds->Close();
    return days;
}

// ---- pickers -----------------------------------------------------------------------------

int TDM1::SelectTafzili(int MoienNo)
{
    ClientDataSet *ds = ClientDataSet3;
    ds->Close();
    ds->setCommandText(QStringLiteral("SelectTafzili"));
    ds->ParamByName(QStringLiteral("MoienNo")).setValue(MoienNo);
    ds->Open();
    // Closes the list once the picker is done, on every return path.
    struct Closer
    {
        ClientDataSet *ds;
        ~Closer() { ds->Close(); }
    } closer{ds};
    // An empty list returns 0 without showing the picker.
    if (ds->IsEmpty())
        return 0;
    int result = 0;
    // The first callback puts the dataset into the picker's grid. The second reads the choice;
    // result stays 0 unless it sets it.
    Windows().show(
        QStringLiteral("TSelectTafziliForm1"),
        [ds](QDialog &picker) {
            if (auto *grid = picker.findChild<QAbstractItemView *>(QStringLiteral("DBGrid1")))
                grid->setModel(ds);
        },
        [ds, &result](QDialog &picker) {
            if (picker.result() != QDialog::Accepted || ds->IsEmpty())
                return;
            if (auto *grid = picker.findChild<QAbstractItemView *>(QStringLiteral("DBGrid1")))
                if (grid->currentIndex().isValid())
                    ds->setRecNo(grid->currentIndex().row() + 1);
            result = ds->FieldByName(QStringLiteral("TafziliNo")).AsInteger();
        });
    return result;
}

int TDM1::SelectMoien(int Default, int Kind1, int Kind2)
{
    // Default is returned when the picker is cancelled, the list is empty or the chosen row's
    // Moien is 0.
    int result = Default;
    // Closes both lists after the picker, whatever path the call takes.
    struct Closer
    {
        TDM1 *dm;
        ~Closer()
        {
            dm->MoienQuery2->Close();
            dm->CollQuery1->Close();
        }
    } closer{this};
    Windows().show(
        QStringLiteral("TSelectMoienForm1"),
        [this, Default, Kind1, Kind2](QDialog &picker) {
            picker.setProperty("Kind1", Kind1);
            picker.setProperty("Kind2", Kind2);
            // The ledger list starts in the default account's group, unless
            // a window chose a group before (the list starts on group 0,
            // which is none).
            auto &coll = MoienQuery2->ParamByName(QStringLiteral("coll"));
            // 0 means no group was chosen yet.
            if (coll.AsInteger() == 0)
                coll.setValue(GetCollOfMoien(Default));
            MoienQuery2->Open();
            // Every group, unless a window narrowed the list before.
            auto &pattern = CollQuery1->ParamByName(QStringLiteral("X"));
            // An unset pattern becomes "%", which the existing comment reads as every group.
            if (!pattern.Assigned())
                pattern.setValue(QStringLiteral("%"));
            CollQuery1->Open();
        },
        [this, &result](QDialog &picker) {
            if (picker.result() != QDialog::Accepted || !MoienQuery2->Active() || MoienQuery2->IsEmpty())
                return;
            const int moien = MoienQuery2->FieldByName(QStringLiteral("Moien")).AsInteger();
            if (moien != 0)
                result = moien;
        });
    return result;
}

namespace {

// The lookup frame that holds the panel (or is it).
TDBLookupFrame1 *frameOf(QWidget *panel)
{
    // Starts at the panel itself, then walks up its parents; with no frame above, the result is
    // null.
    for (QObject *o = panel; o; o = o->parent())
        if (auto *frame = qobject_cast<TDBLookupFrame1 *>(o))
            return frame;
    return nullptr;
}

} // namespace

namespace {

// The row numbered `key` chosen in the frame, its name written in the text
// box, as when the row is picked from the list: the frame's key is it and
// the list stands on it. A code the user typed that is no row's is said so,
// and the text box keeps what was typed; a text the program wrote that
// names nothing is emptied.
void chooseByCode(TDBLookupFrame1 *frame, int key, const QString &name)
{
    // A key of 0 or an empty name means the code matched no row.
    if (key == 0 || name.isEmpty()) {
        // Counts as typed only when the edit was modified by the user and holds non-blank text.
        const bool typed = frame->Edit1->isModified() && !frame->Edit1->text().trimmed().isEmpty();
        if (!typed)
            frame->Edit1->setText(QString());
        // Edit1Enter runs in both cases, before any error is raised.
        frame->Edit1Enter(frame->Edit1);
        if (typed)
            ClientCreateError(ClientMessage::CodeNotFound);
        return;
    }
    frame->Edit1->setText(name);
    frame->Edit1Enter(frame->Edit1);
    ClientDataSet *list = frame->listDataSet();
    // When the row is in the list, the key is taken from the located row; otherwise the key is set
    // directly.
    if (list->Locate(frame->DBLookupComboBox1->KeyField, key))
        frame->DBLookupComboBox1->setKeyFromCurrent();
    else
        frame->DBLookupComboBox1->setKeyValue(key);
}

} // namespace

void TDM1::SetMoienCode(QWidget *Panel, int CollNum)
{
    TDBLookupFrame1 *frame = frameOf(Panel);
    if (!frame)
        return;
    ClientDataSet *list = frame->listDataSet();
    // Acts only when the frame's list is closed or empty; a frame whose list holds rows is left
    // alone.
    if (!list || (list->Active() && !list->IsEmpty()))
        return;
    // The code comes from the frame's text box and is looked up within CollNum.
    const int moien = GetMoienNo(CollNum, frame->Edit1->text());
    QString name;
    if (moien != 0)
        GetMoienName(moien, name);
    chooseByCode(frame, moien, name);
}

void TDM1::SetCollCode(QWidget *Panel)
{
    TDBLookupFrame1 *frame = frameOf(Panel);
    if (!frame)
        return;
    ClientDataSet *list = frame->listDataSet();
    if (!list || (list->Active() && !list->IsEmpty()))
        return;
    // The code comes from the frame's text box; 0 means no group matched.
    const int coll = GetCollNo(frame->Edit1->text());
    QString name;
    if (coll != 0)
        GetCollName(coll, name);
    chooseByCode(frame, coll, name);
}

} // namespace korvalis
