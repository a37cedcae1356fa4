/*
 * Holds the checklist's step table as a function-local static, built once on first use. From that
 * table it derives the next undone step and the start caption. It also builds the rows of an
 * opening voucher from a list of balances. The description strings are statics returned by
 * reference, so each call hands back the same object.
 */
#include "client/ledger/opening/openingsteps.h"

namespace korvalis {

const QList<OpeningStep> &openingSteps()
{
    // This order is both the order the start button runs and the order firstUndoneStep searches,
    // which is why L11 sits between L5 and L6.
    static const QList<OpeningStep> steps{
        {"L1", "CheckBox1", u"مشخصات حسابهاي بانكي", StepOpens::Window, "Tnewbankform1", false},
        {"L2", "CheckBox2", u"موجودي نقد و بانك", StepOpens::Window, "TInitBankMojudiForm1", true},
        {"L3", "CheckBox3", u"مشخصات طرف حسابها", StepOpens::Window, "Tnewcustomerform1", false},
        {"L4", "CheckBox4", u"مانده حساب طرف حسابها", StepOpens::Window, "TInitCustomerMojudiForm1", true},
        {"L5", "CheckBox5", u"مشخصات اجناس", StepOpens::Window, "Tnewitemform1", false},
        {"L11", "CheckBox11", u"معرفي انبارهاي سيستم", StepOpens::Nothing, nullptr, false},
        {"L6", "CheckBox6", u"موجودي اجناس", StepOpens::Window, "TInitStorageMojudiForm1", true},
        {"L7", "CheckBox7", u"چكهاي دريافتي", StepOpens::ChequeOpening, "TCheckInForm1", false},
        {"L8", "CheckBox8", u"چكهاي پرداختي", StepOpens::ChequeOpening, "TCheckOutForm1", false},
        {"L9", "CheckBox9", u"مشخصات پرسنل", StepOpens::Nothing, nullptr, false},
        {"L10", "CheckBox10", u"تنظيمات فاكتور", StepOpens::Window, "TSetFactorForm1", false},
    };
    return steps;
}

int firstUndoneStep(const QHash<QString, int> &flags)
{
    const QList<OpeningStep> &steps = openingSteps();
    for (int i = 0; i < steps.size(); ++i) {
        // Any nonzero value counts as done. A flag that holds a voucher number plus 1 is therefore
        // done as soon as a voucher is saved, voucher 0 included, since it is stored as 1.
        if (flags.value(QString::fromLatin1(steps.at(i).flag)) == 0)
            return i;
    }
    return -1;
}

QString startCaption(const QHash<QString, int> &flags)
{
    // Only L1 decides the caption, however many other steps are done.
    return flags.value(QStringLiteral("L1")) != 0 ? QStringLiteral("ادامه") : QStringLiteral("شروع");
}

QList<OpeningRow> openingVoucherRows(const QList<OpeningBalance> &balances, const QString &rowDescr,
                                     const QString &totalDescr)
{
    QList<OpeningRow> rows;
    qint64 total = 0;
    int row = 0;
    for (const OpeningBalance &b : balances) {
        // For example, balances of 200000 and -50000 give a total of 150000 and a last row of
        // -150000 on 1701, so the rows add up to zero.
        rows.append({++row, b.Cost, b.MoienNo, b.TafziliNo, rowDescr});
        total += b.Cost;
    }
    // With no balances, the voucher is a single row 1 of 0 on 1701.
    rows.append({++row, -total, kOpeningBalanceMoien, 0, totalDescr});
    return rows;
}

const QString &bankRowDescr()
{
    static const QString s = QStringLiteral("موجودي هنگام افتتاحيه");
    return s;
}

const QString &bankTotalDescr()
{
    static const QString s = QStringLiteral("موجودي نقد و بانك هنگام افتتاحيه");
    return s;
}

const QString &partyRowDescr()
{
    static const QString s = QStringLiteral("هنگام افتتاحيه");
    return s;
}

const QString &partyTotalDescr()
{
    static const QString s = QStringLiteral("موجودي طرف حسابها هنگام افتتاحيه");
    return s;
}

} // namespace korvalis
