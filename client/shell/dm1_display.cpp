// The calculated fields of the data module's datasets: dates as text,
// grouped amounts, a signed amount split into debit and credit, quantities
// with their unit, joined names and the words of states and kinds. Each
// dataset computes them once for a fetched row (and again after a change of
// that row), never while painting.

#include "client/shell/displayfields.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <QDateTime>
#include <cmath>

namespace korvalis {

namespace {

QString latin(const char *name)
{
    return QString::fromLatin1(name);
}

// Readers of the current row; a column the packet lacks reads as empty.
QVariant v(ClientDataSet &d, const char *name)
{
    // A missing column gives a null QVariant instead of failing, so one handler can serve datasets
    // whose packets carry different columns.
    const Field *f = d.FindField(latin(name));
    return f ? f->Value() : QVariant();
}
QString textOf(ClientDataSet &d, const char *name)
{
    const Field *f = d.FindField(latin(name));
    return f ? f->AsString() : QString();
}
double floatOf(ClientDataSet &d, const char *name)
{
    // A null value reads as 0.0, as a missing column does, so the sums and products below never
    // meet a null.
    const Field *f = d.FindField(latin(name));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}
int intOf(ClientDataSet &d, const char *name)
{
    // Missing or null gives 0, which D() then formats as date 0.
    const Field *f = d.FindField(latin(name));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}
// The amount of a column: its text read as an integer.
qint64 A(ClientDataSet &d, const char *name)
{
    // Amounts travel as decimal text and can exceed an int, so the column's text is parsed into a
    // 64-bit value with StrToInt1 rather than read as a number; a missing column parses the empty
    // string.
    return StrToInt1(textOf(d, name));
}
QString D(ClientDataSet &d, const char *name)
{
    // A yyyymmdd integer column turned into date text by DateToStr1.
    return DateToStr1(intOf(d, name));
}
QString G(qint64 n)
{
    return IntToStr1(n);
}
void set(ClientDataSet &d, const char *name, const QVariant &value)
{
    // Unlike the readers, this uses FieldByName with no fallback, so every name written here must
    // be a field the dataset has: a real column or one declared in installDisplayFields.
    d.FieldByName(latin(name)).setValue(value);
}

// One calculated field to declare: its name, type and size, where size is the text width and 0 for
// the numeric types used here.
struct Calc
{
    const char *name;
    FieldType type;
    int size;
};

// Adds the fields in list order, then installs the handler. OnCalcFields holds one handler, so a
// second declare on the same dataset would add more fields but keep only the last handler.
void declare(ClientDataSet *ds, std::initializer_list<Calc> fields, ClientDataSet::Event handler)
{
    for (const Calc &c : fields)
        ds->addCalcField(latin(c.name), c.type, c.size);
    ds->OnCalcFields = std::move(handler);
}

// Short type names keep the field lists readable: T is text, N is float and Int is integer.
constexpr FieldType T = FieldType::String;
constexpr FieldType N = FieldType::Float;
constexpr FieldType Int = FieldType::Integer;

// Debit and credit columns of a signed amount: the other one "0".
void debitCredit(ClientDataSet &d, qint64 c, const char *bed, const char *bes)
{
    // Zero takes the credit branch. For example, c = 0 gives Bed "0" and Bes G(0), and c = -250
    // gives Bes G(250) and Bed "0".
    if (c > 0) {
        set(d, bed, G(c));
        set(d, bes, QStringLiteral("0"));
    } else {
        set(d, bes, G(-c));
        set(d, bed, QStringLiteral("0"));
    }
}

} // namespace

QString TDM1::GetMonth(int Date)
{
    // The same helper formats PersPay's DatePay column below, so a month looks alike in both
    // places.
    return display::monthOf(Date);
}

// Uses the dataset pointers made in the constructor, so it can only run once they exist. Some
// handlers call the server or helper lookups, so each such row costs a round trip when it is
// computed.
void TDM1::installDisplayFields()
{
    // Shared by SelCheckList and SelledCheck, which differ only in the width of Date11 (15 against
    // 12).
    const auto cheque = [](ClientDataSet &d) {
        set(d, "Date11", D(d, "PassDate"));
        set(d, "Cost1", G(A(d, "Cost")));
    };
    declare(SelCheckList, {{"Date11", T, 15}, {"Cost1", T, 18}}, cheque);
    declare(SelledCheck, {{"Date11", T, 12}, {"Cost1", T, 18}}, cheque);

    declare(AccountQuery1, {{"UserName", T, 30}, {"Date11", T, 12}}, [](ClientDataSet &d) {
        set(d, "UserName", textOf(d, "LastName") + QLatin1Char(' ') + textOf(d, "FirstName"));
        set(d, "Date11", D(d, "Date1"));
    });

    declare(AccountDetailQuery1, {{"Bed", T, 18}, {"Bes", T, 18}, {"Joze", T, 15}}, [](ClientDataSet &d) {
        // Joze is the amount without its sign. For example, Cost -300 gives Joze "300", Bes "300"
        // and Bed "0".
        const qint64 c = A(d, "Cost");
        set(d, "Joze", G(c > 0 ? c : -c));
        debitCredit(d, c, "Bed", "Bes");
    });

    // Shared by BuyDetail and SelDetail, with one GetItemNameAndUnit call per row for the name and
    // unit. TotalPrice is roundAmount(ItemNum × UnitPrice), so 2.5 at 1200 gives
    // roundAmount(3000.0).
    const auto detail = [this](ClientDataSet &d) {
        const CallResult item = call(u"GetItemNameAndUnit", {{u"ItemID", intOf(d, "ItemID")}});
        set(d, "Num1", display::q3(floatOf(d, "ItemNum")));
        set(d, "Name1", item.out<QString>(u"Name1"));
        set(d, "UnitPrice1", G(A(d, "UnitPrice")));
        set(d, "TotalPrice", G(roundAmount(floatOf(d, "ItemNum") * double(A(d, "UnitPrice")))));
        set(d, "Unit1", item.out<QString>(u"Unit1"));
        set(d, "Rej1", display::q3(floatOf(d, "RejNum")));
    };
    // Here Num1 is declared as a float, so it keeps the numeric value from display::q3.
    declare(BuyDetail,
            {{"UnitPrice1", T, 18},
             {"Name1", T, 100},
             {"Num1", N, 0},
             {"Rej1", N, 0},
             {"TotalPrice", T, 15},
             {"Unit1", T, 10}},
            detail);
    // SelDetail declares Num1 as text, so its handler overwrites the shared handler's numeric
    // Num1.
    declare(SelDetail,
            {{"Unit1", T, 15},
             {"TotalPrice", T, 18},
             {"UnitPrice1", T, 18},
             {"Name1", T, 100},
             {"Num1", T, 15},
             {"Rej1", N, 0}},
            [detail](ClientDataSet &d) {
                // The shared handler must run first, so that the text form of Num1 set after it is
                // the value that stays.
                detail(d);
                set(d, "Num1", display::q3Text(floatOf(d, "ItemNum")));
            });

    // Shared by both invoice lists. Discount and credit are shown without their sign through
    // std::abs, and the kind comes from SayAmaniOrNo.
    const auto factor = [this](ClientDataSet &d) {
        set(d, "Date11", D(d, "Date1"));
        set(d, "TotalPrice1", G(A(d, "TotalPrice")));
        set(d, "Other1", G(A(d, "OtherPrices")));
        set(d, "Naghd1", G(A(d, "NaghdPrice")));
        set(d, "Check1", G(A(d, "CheckPrice")));
        set(d, "Takhfif1", G(std::abs(A(d, "Takhfif"))));
        set(d, "Nesieh1", G(std::abs(A(d, "Nesieh"))));
        // Starts empty because SayAmaniOrNo leaves the text as passed when the party's row is not
        // on its deposit account, so such invoices show no kind.
        QString kind;
        SayAmaniOrNo(intOf(d, "SanadNum"), intOf(d, "CID"), kind);
        set(d, "FactKind", kind);
    };
    // The common fields of the two invoice lists; each adds its own kind field after declare.
    const std::initializer_list<Calc> factorFields = {
        {"Date11", T, 12}, {"TotalPrice1", T, 18}, {"Other1", T, 15}, {"Naghd1", T, 15},
        {"Check1", T, 15}, {"Takhfif1", T, 15},    {"Nesieh1", T, 15}};
    declare(BuyFactorQuery1, factorFields, factor);
    // A field added after declare still joins the dataset, and the shared handler already
    // installed writes to it.
    BuyFactorQuery1->addCalcField(QStringLiteral("factKind"), T, 10);
    declare(SelFactorQuery1, factorFields, factor);
    SelFactorQuery1->addCalcField(QStringLiteral("FactKind"), T, 10);

    // The cheque's State number is turned into words by display::chequeState.
    const auto chequeState = [](ClientDataSet &d) {
        set(d, "Date11", D(d, "PassDate"));
        set(d, "Cost1", G(A(d, "Cost")));
        set(d, "State1", display::chequeState(intOf(d, "State")));
    };
    declare(CheckOut, {{"Cost1", T, 18}, {"Date11", T, 12}, {"State1", T, 10}}, chequeState);
    declare(CheckIn, {{"Cost1", T, 18}, {"Date11", T, 12}, {"State1", T, 10}}, chequeState);

    // BName joins the bank's name and the account number with a space.
    declare(RejectCheckList, {{"Date11", T, 12}, {"Cost1", T, 18}, {"BName", T, 100}}, [](ClientDataSet &d) {
        set(d, "Date11", D(d, "PassDate"));
        set(d, "Cost1", G(A(d, "Cost")));
        set(d, "BName", textOf(d, "BankName") + QLatin1Char(' ') + textOf(d, "AccNum"));
    });

    // Each voucher row asks for its ledger name and, when it has one, its detail name; each lookup
    // runs a statement, so a row may cost two.
    declare(AccDetail, {{"Bed", T, 15}, {"Bes", T, 15}, {"MoienName", T, 100}}, [this](ClientDataSet &d) {
        QString moien;
        GetMoienName(intOf(d, "MoienNo"), moien);
        // TafziliNo 0 means the row has no detail account, so only the ledger name is shown.
        if (intOf(d, "TafziliNo") != 0) {
            QString tafzili;
            GetTafziliName(intOf(d, "MoienNo"), intOf(d, "TafziliNo"), tafzili);
            moien += QLatin1Char('-') + tafzili;
        }
        set(d, "MoienName", moien);
        debitCredit(d, A(d, "Cost"), "Bed", "Bes");
    });

    declare(Personel, {{"Base1", T, 15}}, [](ClientDataSet &d) { set(d, "Base1", G(A(d, "Base"))); });

    // GhabelePardakht is the base plus all additions and Att, minus insurance, tax, other
    // deductions and the advance. For example, Base 1000, HouseAdd 200, Bimeh 70, Maliat 30 and
    // PrePay 100, with the rest 0, gives "1000".
    declare(PersPay,
            {{"DatePay1", T, 15},
             {"PayDate1", T, 20},
             {"Base1", T, 20},
             {"Att1", T, 20},
             {"Bimeh1", T, 20},
             {"Maliat1", T, 20},
             {"GhabelePardakht", T, 15},
             {"PrePay1", T, 12}},
            [](ClientDataSet &d) {
                set(d, "DatePay1", display::monthOf(intOf(d, "DatePay")));
                set(d, "PayDate1", D(d, "PayDate"));
                set(d, "Base1", G(A(d, "Base")));
                set(d, "PrePay1", G(A(d, "PrePay")));
                set(d, "Att1", G(A(d, "Att")));
                set(d, "Bimeh1", G(A(d, "Bimeh")));
                set(d, "Maliat1", G(A(d, "Maliat")));
                set(d, "GhabelePardakht",
                    G(A(d, "Base") + A(d, "HouseAdd") + A(d, "ChildAdd") + A(d, "BoneAdd") +
                      A(d, "OtherAdd") + A(d, "Att") - A(d, "Bimeh") - A(d, "Maliat") - A(d, "OtherSub") -
                      A(d, "PrePay")));
            });

    // Shared by the buy and sell invoice rows. RowNo is the cursor's record number, and Expr1005
    // is the quantity that TotalPrice and Num1 use, while TotalPrice1 uses ItemNum.
    const auto invoiceRows = [](ClientDataSet &d) {
        const double net = floatOf(d, "Expr1005");
        // Div1 is the ratio of the second unit. For example, 24 at a ratio of 12 shows 2 in Unit2,
        // and UnitPrice2 is 12 × UnitPrice.
        const double div1 = floatOf(d, "Div1");
        const qint64 unitPrice = A(d, "UnitPrice");
        set(d, "RowNo", d.ActiveRecNo());
        set(d, "Name1", textOf(d, "ItemName") + QLatin1Char(' ') + textOf(d, "Model"));
        // The quantity in the second unit; none without a ratio.
        set(d, "Num",
            div1 == 0 ? QString() : display::q3Text(net / div1) + QLatin1Char(' ') + textOf(d, "Unit2"));
        set(d, "UnitPrice1", G(unitPrice));
        set(d, "TotalPrice", G(roundAmount(net * double(unitPrice))));
        set(d, "TotalPrice1", G(roundAmount(floatOf(d, "ItemNum") * double(unitPrice))));
        set(d, "Num1", display::q3Text(net) + QLatin1Char(' ') + textOf(d, "Unit1"));
        set(d, "UnitPrice2", G(roundAmount(div1 * double(unitPrice))));
    };
    // RowNo is the only integer field in this list; every other field is text.
    const std::initializer_list<Calc> rowFields = {
        {"Name1", T, 100},      {"UnitPrice1", T, 15}, {"Num", T, 15},        {"Num1", T, 20},
        {"TotalPrice1", T, 15}, {"RowNo", Int, 0},     {"TotalPrice", T, 15}, {"UnitPrice2", T, 15}};
    declare(BuyDetailQuery1, rowFields, invoiceRows);
    declare(SelDetailQuery1, rowFields, invoiceRows);

    declare(HavalehQuery1, {{"Date2", T, 12}, {"Cost1", T, 15}}, [](ClientDataSet &d) {
        set(d, "Date2", D(d, "Date1"));
        set(d, "Cost1", G(A(d, "Cost")));
    });

    declare(
        SelItemQuery1,
        {{"sum11", T, 20},
         {"Price11", T, 20},
         {"sum21", T, 20},
         {"Price21", T, 20},
         {"Sood", T, 20},
         {"Name1", T, 100}},
        [](ClientDataSet &d) {
            set(d, "Sum11", display::q3Text(floatOf(d, "Itemnum1")) + QLatin1Char(' ') + textOf(d, "Unit1"));
            set(d, "Price11", G(A(d, "UP")));
            set(d, "Sum21", display::q3Text(floatOf(d, "RejNum")) + QLatin1Char(' ') + textOf(d, "Unit1"));
            set(d, "Price21", G(A(d, "UP")));
            set(d, "Sood", G(roundAmount(floatOf(d, "UM"))));
            set(d, "Name1", textOf(d, "ItemName") + QLatin1Char(' ') + textOf(d, "Model"));
        });

    // A row with a nonzero Cost shows it in Bed or Bes by its sign. Other rows, on AccRoundRpt
    // only, show UnitPrice by its sign with an arrow in the opposite column.
    const auto turnover = [this](ClientDataSet &d) {
        set(d, "Date11", D(d, "Date1"));
        // The test is done on the float value, so a null or missing Cost counts as 0 and goes to
        // the invoice branch.
        if (floatOf(d, "Cost") != 0) {
            const qint64 c = A(d, "Cost");
            if (c > 0)
                set(d, "Bed", G(c));
            else
                set(d, "Bes", G(-c));
        } else if (&d == AccRoundRpt) {
            // An invoice row of the report's detail part.
            const qint64 u = A(d, "UnitPrice");
            const QString arrow = QStringLiteral("--------->");
            if (u > 0) {
                set(d, "Bed", G(u));
                set(d, "Bes", arrow);
            } else {
                set(d, "Bes", G(-u));
                set(d, "Bed", arrow);
            }
        }
    };
    // One handler serves three reports; comparing the dataset's address tells AccRoundRpt apart
    // from the others.
    for (ClientDataSet *ds : {AccRoundRpt, AccRoundAllRpt1, AccCollRoundRpt1})
        declare(ds, {{"Date11", T, 12}, {"Bed", T, 15}, {"Bes", T, 15}}, turnover);

    // Keheh in these two words.
    const auto balance = [](ClientDataSet &d) {
        // expr1002 is the signed balance that balanceText turns into words.
        const qint64 s = A(d, "expr1002");
        set(d, "S1", balanceText(s, BalanceWords::Keheh));
    };
    declare(CollMoienQuery1, {{"S1", T, 25}}, balance);
    declare(BedBesQuery1, {{"S1", T, 25}}, balance);

    // Both columns are reset to "0" first, so only the column on the balance's side gets the
    // amount.
    declare(CollRoundQuery1, {{"S1", T, 25}, {"S2", T, 15}}, [](ClientDataSet &d) {
        set(d, "S1", QStringLiteral("0"));
        set(d, "S2", QStringLiteral("0"));
        const qint64 s = A(d, "expr1002");
        // A balance of zero goes to S2 as G(0).
        if (s > 0)
            set(d, "S1", G(s));
        else
            set(d, "S2", G(-s));
    });

    // Long is the day count from DatesBetWeen, followed directly by the word for days with no
    // space.
    declare(PersFree, {{"Date11", T, 12}, {"Date22", T, 12}, {"Long", T, 10}}, [](ClientDataSet &d) {
        set(d, "Date11", D(d, "Date1"));
        set(d, "Date22", D(d, "Date2"));
        set(d, "Long", G(DatesBetWeen(intOf(d, "Date1"), intOf(d, "Date2"))) + QStringLiteral("روز"));
    });

    declare(Formule, {{"Name", T, 30}, {"Unit", T, 15}, {"Num1", T, 12}}, [this](ClientDataSet &d) {
        // Looks up the component SItemID in the active storage. ActiveStorageNo is tested first
        // because an emptied std::function cannot be called, and 0 is sent in that case.
        const CallResult item =
            call(u"GetItemInfo",
                 {{u"ItemID", intOf(d, "SItemID")}, {u"StorageNo", ActiveStorageNo ? ActiveStorageNo() : 0}});
        set(d, "Num1", display::q3Text(floatOf(d, "Num")));
        set(d, "Name", item.out<QString>(u"Name1"));
        set(d, "Unit", item.out<QString>(u"Unit1"));
    });

    declare(StorageQuery1, {{"Num1", T, 12}, {"Date11", T, 12}}, [](ClientDataSet &d) {
        // A positive quantity is marked as an entry (ورود); any other is shown without its sign as
        // an exit (خروج), so 0 shows as an exit.
        const double n = floatOf(d, "ItemNum");
        set(d, "Num1",
            n > 0 ? display::q3Text(n) + QStringLiteral(" ورود")
                  : display::q3Text(-n) + QStringLiteral(" خروج"));
        set(d, "Date11", D(d, "Date1"));
    });

    // Sood is the quantity times the margin. For example, expr1001 3 with UnitPrice 1500 and
    // MidPrice 1200 gives roundAmount(900.0).
    declare(BuySelQuery1,
            {{"UnitPrice1", T, 18}, {"MidPrice1", T, 18}, {"Sood", T, 15}, {"Kind1", T, 5}, {"Num1", N, 0}},
            [](ClientDataSet &d) {
                set(d, "Num1", display::q3(floatOf(d, "expr1001")));
                set(d, "UnitPrice1", G(A(d, "UnitPrice")));
                set(d, "MidPrice1", G(A(d, "MidPrice")));
                set(d, "Sood",
                    G(roundAmount(floatOf(d, "expr1001") * double(A(d, "UnitPrice") - A(d, "MidPrice")))));
                // Kinds 0 and 2 show the purchase word; every other kind shows the sale word.
                const int kind = intOf(d, "Expr1004");
                set(d, "Kind1", kind == 0 || kind == 2 ? QStringLiteral("خريد") : QStringLiteral("فروش"));
            });

    declare(StorageAccess, {{"StName", T, 100}}, [this](ClientDataSet &d) {
        // StName is opened on the first calculation that needs it and stays open afterwards.
        if (!StName->Active())
            StName->Open();
        const int storage = intOf(d, "StorageNo");
        const Field *no = StName->FindField(QStringLiteral("StorageNo"));
        const Field *name = StName->FindField(QStringLiteral("StName"));
        // If StName lacks either column, this row's StName field stays unset.
        if (!no || !name)
            return;
        // Finds the column positions so that each StName row can be read through the model's
        // data() instead of by scrolling the dataset.
        const int noColumn = int(StName->Fields().indexOf(const_cast<Field *>(no)));
        const int nameColumn = int(StName->Fields().indexOf(const_cast<Field *>(name)));
        // A linear scan in which the first matching storage number wins; when nothing matches, the
        // field stays unset.
        for (int row = 0; row < StName->rowCount(); ++row)
            if (StName->data(StName->index(row, noColumn), Qt::EditRole).toInt() == storage) {
                set(d, "StName", StName->data(StName->index(row, nameColumn), Qt::EditRole));
                return;
            }
    });

    // Unlike Storage, Mojudi here puts the unit straight after the quantity with no space.
    declare(StorageT, {{"Mojudi", T, 20}, {"Name", T, 100}}, [](ClientDataSet &d) {
        set(d, "Mojudi", display::q3Text(floatOf(d, "Num")) + textOf(d, "Unit1"));
        set(d, "Name", textOf(d, "ItemName") + QLatin1Char(' ') + textOf(d, "Model"));
    });

    declare(PrePersPay, {{"Date21", T, 12}, {"Cost1", T, 12}}, [](ClientDataSet &d) {
        set(d, "Date21", D(d, "Date2"));
        set(d, "Cost1", G(intOf(d, "Cost")));
    });

    declare(Storage,
            {{"Mojudi", T, 20},
             {"Name", T, 100},
             {"PNum1", T, 20},
             {"MidB", T, 15},
             {"SelP", T, 15},
             {"SumMid", T, 15},
             {"SumSel", T, 15}},
            [](ClientDataSet &d) {
                // The sums use the unrounded quantity and price. For example, 4 at a MidBuy of
                // 250.5 gives SumMid roundAmount(1002.0).
                const double num = floatOf(d, "Num");
                set(d, "Mojudi", display::q3Text(num) + QLatin1Char(' ') + textOf(d, "Unit1"));
                set(d, "PNum1", display::q3Text(floatOf(d, "PNum")) + textOf(d, "Unit1"));
                set(d, "Name", textOf(d, "ItemName") + QLatin1Char(' ') + textOf(d, "Model"));
                set(d, "MidB", G(roundAmount(floatOf(d, "MidBuy"))));
                set(d, "SelP", G(roundAmount(floatOf(d, "SelPrice"))));
                set(d, "SumMid", G(roundAmount(num * floatOf(d, "MidBuy"))));
                set(d, "SumSel", G(roundAmount(num * floatOf(d, "SelPrice"))));
            });

    declare(IOQuery1, {{"Date11", T, 12}, {"W", T, 10}}, [](ClientDataSet &d) {
        set(d, "Date11", D(d, "Date1"));
        // The time columns may arrive as a QTime or as a date-time, and either way only the time
        // of day is kept.
        const auto timeOf = [&d](const char *name) {
            const QVariant t = v(d, name);
            return t.typeId() == QMetaType::QTime ? t.toTime() : t.toDateTime().time();
        };
        const QTime in = timeOf("ITime");
        const QTime out = timeOf("OTime");
        set(d, "W",
            QString::number(display::minutesBetween(in.hour(), in.minute(), out.hour(), out.minute())) +
                QStringLiteral("دقيقه"));
    });

    // The Checked flag picks the cheque word or the cash word for the instalment's kind.
    declare(GhestDet, {{"Cost1", T, 15}, {"Date11", T, 12}, {"Kind", T, 4}}, [](ClientDataSet &d) {
        set(d, "Date11", D(d, "Date1"));
        set(d, "Cost1", G(roundAmount(floatOf(d, "Cost"))));
        set(d, "Kind", v(d, "Checked").toBool() ? QStringLiteral("چك") : QStringLiteral("نقد"));
    });

    // Mandeh is the rounded Cost less the rounded Completed amount. For example, 5000 and 2000
    // give "3000".
    declare(GetGhest1, {{"Mandeh", T, 12}, {"Cost11", T, 12}, {"Date11", T, 12}, {"Row", Int, 0}},
            [](ClientDataSet &d) {
                set(d, "Row", d.ActiveRecNo());
                set(d, "Date11", D(d, "Date1"));
                set(d, "Cost11", G(roundAmount(floatOf(d, "Cost"))));
                set(d, "Mandeh", G(roundAmount(floatOf(d, "Cost")) - roundAmount(floatOf(d, "Completed"))));
            });

    // Kaf in these two words.
    declare(Taraz4,
            {{"Cost1", T, 15},
             {"Cost2", T, 15},
             {"Cost0", T, 20},
             {"Cost3", T, 20},
             {"Cost4", T, 15},
             {"ACCName", T, 100}},
            [this](ClientDataSet &d) {
                // Cost2 shows Cost22 with its sign flipped, and the closing balance t goes to
                // Cost3 when positive, otherwise to Cost4. For example, c0 100, Cost11 500 and
                // Cost22 -700 give t = -100, so Cost4 is "100" and Cost2 is "700".
                const qint64 c0 = roundAmount(floatOf(d, "Cost00"));
                set(d, "Cost0", balanceText(c0));
                set(d, "Cost1", G(roundAmount(floatOf(d, "Cost11"))));
                set(d, "Cost2", G(-roundAmount(floatOf(d, "Cost22"))));
                const qint64 t = c0 + roundAmount(floatOf(d, "Cost11")) + roundAmount(floatOf(d, "Cost22"));
                set(d, "Cost3", QStringLiteral("0"));
                set(d, "Cost4", QStringLiteral("0"));
                // A closing balance of zero lands in Cost4 as G(0).
                if (t > 0)
                    set(d, "Cost3", G(t));
                else
                    set(d, "Cost4", G(-t));
                const QString moien = textOf(d, "MoienName");
                const int tafzili = intOf(d, "tafziliNo1");
                // A detail number of 0 or below means a ledger-only row, so its name is shown
                // alone.
                if (tafzili <= 0) {
                    set(d, "AccName", moien);
                    return;
                }
                // The trial-balance statements join the detail account's
                // title in; an older statement without it asks per row.
                if (const Field *joined = d.FindField(QStringLiteral("TafziliName"))) {
                    set(d, "AccName", moien + QLatin1Char('-') + joined->AsString());
                    return;
                }
                // AccNo is passed as the ledger number of the lookup. A failure is logged with
                // AddException and the ledger name is shown alone, so one row's error does not
                // escape the calculation.
                try {
                    QString name;
                    GetTafziliName(intOf(d, "AccNo"), tafzili, name);
                    set(d, "AccName", moien + QLatin1Char('-') + name);
                } catch (const std::exception &e) {
                    AddException(QString::fromUtf8(e.what()));
                    set(d, "AccName", moien);
                }
            });
}

} // namespace korvalis
