// The main window's commands on the fiscal period and the working date: the
// working date for every operator, the period's title and dates, the next
// period, carrying the chart over, the switch to the next period and the
// deletion of the period's financial data. The server does the work; these
// ask the questions and show the outcome.

#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QAction>
#include <cmath>

namespace korvalis {

namespace {

// Runs a write statement of the catalogue with its parameters.
void execStatement(const char *name, std::initializer_list<std::pair<const char *, QVariant>> params)
{
    ClientDataSet *ds = DM1->ClientDataSet1;
    ds->Close();
    ds->setCommandText(QString::fromLatin1(name));
    for (const auto &[param, value] : params)
        ds->ParamByName(QString::fromLatin1(param)).setValue(value);
    ds->Execute();
}

// The wait box, closed in every outcome.
class WaitBox
{
public:
    WaitBox()
    {
        if (MB)
            MB->WaitMessage1(1);
    }
    ~WaitBox() { close(); }
    void close()
    {
        if (MB)
            MB->close();
    }
};

} // namespace

namespace {

// Every row of a read statement of the catalogue, each a list of its
// columns; the dataset is closed again.
QList<QVariantList> rowsOf(ClientDataSet *ds, const char *name,
                           std::initializer_list<std::pair<const char *, QVariant>> params = {})
{
    ds->Close();
    ds->setCommandText(QString::fromLatin1(name));
    for (const auto &[param, value] : params)
        ds->ParamByName(QString::fromLatin1(param)).setValue(value);
    QList<QVariantList> rows;
    try {
        ds->Open();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QVariantList row;
            for (const Field *f : ds->Fields())
                row.append(f->Value());
            rows.append(row);
        }
    } catch (...) {
        ds->Close();
        throw;
    }
    ds->Close();
    return rows;
}

} // namespace

// The working date of every operator.
void TMainForm::N137Click()
{
    if (MB) {
        QString typed;
        MB->ReadInfo(DateToStr1(State.WorkingDate), QStringLiteral("تاريخ مورد نظر"), QStringLiteral("DATE"),
                     typed);
        // Only a day that exists becomes the working date (1404/12/30 does
        // not); anything else is refused with the date fields' message.
        const int date = MB->RealDate(typed);
        if (date != 0 && MB->CreateError(SharedMessage::ChangeDateQuestion, QString())) {
            DM1->call(u"SetDate", {{u"Date1", date}});
            State.WorkingDate = date;
        }
    }
    setPanelText(0, DateToStr1(State.WorkingDate));
}

// The period's title; a failure is only logged, the caption is set again
// in every case.
void TMainForm::N203Click()
{
    try {
        QString title;
        DM1->GetBankInfo(title);
        if (MB && MB->ReadCompleteInfo(title, QStringLiteral("عنوان جديد"),
                                       QStringLiteral("تغيير عنوان دوره مالي"), QStringLiteral("STRING"))) {
            execStatement("SetBankInfo", {{"Info", title}});
            ClientCreateError(ClientMessage::Done);
        }
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    SetCaption();
}

namespace {

// A new start (or end) date of the period; a day that does not exist or a
// start after the end is refused with shared message 102.
void changePeriodDate(bool start)
{
    if (!MB)
        return;
    int startDate = 0;
    int endDate = 0;
    DM1->getdateRange(startDate, endDate);
    QString typed = DateToStr1(start ? startDate : endDate);
    if (!MB->ReadCompleteInfo(typed, QStringLiteral("تاريخ جديد"),
                              start ? QStringLiteral("تغيير تاريخ شروع دوره مالي")
                                    : QStringLiteral("تغيير تاريخ پايان دوره مالي"),
                              QStringLiteral("DATE")))
        return;
    if (!MB->CreateError(SharedMessage::SaveQuestion, QString()))
        return;
    const int date = MB->RealDate(typed);
    if (date == 0)
        return;
    (start ? startDate : endDate) = date;
    if (startDate > endDate) {
        MB->CreateError(SharedMessage::BadDate, QString());
        return;
    }
    execStatement("SetStartDateEndDate", {{"StartDate", startDate}, {"EndDate", endDate}});
}

} // namespace

void TMainForm::N240Click()
{
    changePeriodDate(true);
}

void TMainForm::N241Click()
{
    changePeriodDate(false);
}

// The next period's file, made by the server from the template; its name is
// kept as the period's NextAcc.
void TMainForm::N224Click()
{
    if (!MB)
        return;
    QString title;
    QString startText;
    QString endText;
    if (!MB->ReadCompleteInfo(title, QStringLiteral("عنوان"), QStringLiteral("دوره مالي بعدي"),
                              QStringLiteral("STRING")) ||
        !MB->ReadCompleteInfo(startText, QStringLiteral("تاريخ شروع"), QStringLiteral("تاريخ شروع دوره مالي"),
                              QStringLiteral("DATE")) ||
        !MB->ReadCompleteInfo(endText, QStringLiteral("تاريخ پايان"), QStringLiteral("تاريخ پايان دوره مالي"),
                              QStringLiteral("DATE")))
        return;
    // The period is made for good: its dates are days that exist and it
    // does not end before it starts (the server refuses the same).
    const int startDate = MB->RealDate(startText);
    const int endDate = startDate ? MB->RealDate(endText) : 0;
    if (startDate == 0 || endDate == 0)
        return;
    if (startDate > endDate) {
        MB->CreateError(SharedMessage::BadDate, QString());
        return;
    }
    if (!MB->CreateError(SharedMessage::AddPeriodQuestion, QStringLiteral(" ") + title + QStringLiteral(" ") +
                                                               QStringLiteral("با تاريخ شروع:") +
                                                               startText) ||
        !MB->CreateError(SharedMessage::AddPeriodWarning, QString()))
        return;
    const CallResult made =
        DM1->call(u"NewAcc", {{u"Name1", title}, {u"StartDate", startDate}, {u"EndDate", endDate}});
    if (!made.toBool())
        return;
    execStatement("SetNextAcc", {{"Name", made.out<QString>(u"FileName")}});
    MB->CreateError(SharedMessage::RestoredAs, QString());
    if (QAction *n224 = item(QStringLiteral("N224")))
        n224->setEnabled(false);
    if (QAction *n223 = item(QStringLiteral("N223")))
        n223->setEnabled(true);
}

// The chart and the definitions into the next period.
void TMainForm::N215Click()
{
    {
        WaitBox wait;
        DM1->call(u"MovePrimaryData", {});
    }
    if (MB)
        MB->CreateError(SharedMessage::Done, QString());
}

// The balances and the stock into the next period, valued at the whole
// stock's worth.
void TMainForm::N216Click()
{
    if (!MB || !MB->CreateError(SharedMessage::CarryBalancesQuestion, QString()))
        return;
    // The valuation shows its own progress box.
    const double value = double(DM1->GetStoragePriceMojudiIn(20000101));
    {
        WaitBox wait;
        QString next;
        DM1->GetNextAcc(next);
        DM1->call(u"MoveAccToNext", {{u"StSum", value}, {u"NextAcc", next}});
    }
    MB->CreateError(SharedMessage::Done, QString());
}

// Every item's average price of its stock on hand into MidP (four decimals,
// half to even), then the stock into the next period; message 62 says it
// is done.
void TMainForm::N256Click()
{
    {
        WaitBox wait;
        for (const QVariantList &item : rowsOf(DM1->ClientDataSet3, "YearEndItems")) {
            const int itemId = item.value(0).toInt();
            const double quantity = DM1->GetItemMojudiIn(itemId, 40000000);
            const double price =
                quantity != 0 ? double(DM1->GetItemPriceMojudiIn(itemId, 40000000, quantity)) / quantity
                              : 0.0;
            execStatement("YearEndSetMidP",
                          {{"MidP10000", qint64(std::nearbyint(price * 10000))}, {"ItemID", itemId}});
            if (itemId % 10 == 0)
                ProcessMessages();
        }
        DM1->call(u"MoveStoToNext", {});
    }
    // Said as the other carry-over steps say it: the step ends in silence
    // otherwise.
    if (MB)
        MB->CreateError(SharedMessage::Done, QString());
}

// The next period becomes the active one; the operator logs in on it. The
// server logs the session out when it switches, so the new login follows
// at once.
void TMainForm::N249Click()
{
    if (!ClientCreateError(ClientMessage::NextPeriodQuestion) ||
        !ClientCreateError(ClientMessage::NextPeriodQuestion))
        return;
    QString next;
    DM1->GetNextAcc(next);
    if (next.isEmpty()) {
        ClientCreateError(ClientMessage::NoNextPeriod);
        return;
    }
    DM1->call(u"SetActiveAcc", {{u"S", next}});
    ReLogin();
}

// The period's financial data, deleted by operator 1 alone after eleven
// confirmations.
void TMainForm::N205Click()
{
    if (State.CurrentUserID != 1 || !MB)
        return;
    const QString question = QStringLiteral("آيا اطلاعات دوره مالي جاري حذف شود؟");
    for (int i = 0; i <= 10; ++i) {
        const QString caption = i == 0 ? QStringLiteral("توجه") : QStringLiteral("اخطار%1").arg(i);
        if (!MB->MessageBox(question, caption, false))
            return;
    }
    DM1->call(u"DeleteMaliInfo", {});
    MB->CreateError(SharedMessage::Done, QString());
}

} // namespace korvalis
