/*
 * Adds one menu item per stored report from the ReportMenu statement, and runs stored reports in
 * the registry's TDynamicReportForm through its RunStoredReport method, with the business name as
 * header. Warehouse notes look the report up by title, then read the invoice's voucher date and
 * number to pre-fill its parameters, and run it the same way. All reads share the data module's
 * ClientDataSet1, closing it before reuse.
 */
#include "client/shell/storedreports.h"

#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

namespace korvalis {

namespace {

// Runs stored report `reportId` in the stored-report window of the registry,
// headed by the business name; `values` pre-fill its parameters.
void runStoredReport(TDM1 &dm, int reportId, const QString &values)
{
    QString name;
    dm.GetName(name);
    // invokeMethod finds RunStoredReport by name, so the form must declare it invokable with an
    // (int, QString, QString) signature; otherwise nothing runs.
    Windows().use(QStringLiteral("TDynamicReportForm"), [&](QDialog &form) {
        QMetaObject::invokeMethod(&form, "RunStoredReport", Q_ARG(int, reportId), Q_ARG(QString, name),
                                  Q_ARG(QString, values));
    });
}

} // namespace

QList<QAction *> CreateDynamicReportsMenu(QMenu *N174, QAction *N173, TDM1 &dm)
{
    QList<QAction *> made;
    // A null menu gives no items and runs no statement.
    if (!N174)
        return made;
    ClientDataSet *list = dm.ClientDataSet1;
    try {
        list->Close();
        list->setCommandText(QStringLiteral("ReportMenu"));
        list->Open();
        // The items stand after N173, in ascending number.
        const QList<QAction *> actions = N174->actions();
        const qsizetype at = actions.indexOf(N173);
        // Inserting before the item that follows N173 keeps the records' order right after it;
        // when N173 is absent or last, before is null and the items are appended.
        QAction *before = at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr;
        for (list->First(); !list->Eof(); list->Next()) {
            const int id = list->FieldByName(QStringLiteral("ReportID")).AsInteger();
            auto *item = new QAction(list->FieldByName(QStringLiteral("RportTitle")).AsString(), N174);
            item->setObjectName(QStringLiteral("RPT%1").arg(id));
            // Codes follow position, zero-padded to four digits: the third item gets
            // kFirstReportMenuCode + 2.
            item->setProperty("MenuCode", QStringLiteral("%1").arg(kFirstReportMenuCode + made.size(), 4, 10,
                                                                   QLatin1Char('0')));
            N174->insertAction(before, item);
            // dm is captured by reference, so the data module must outlive the items.
            QObject::connect(item, &QAction::triggered, item, [&dm, id] { ShowStoredReport(dm, id); });
            made.append(item);
        }
    } catch (const std::exception &e) {
        // Items added before the failure stay in the menu and in the answer.
        AddException(QString::fromUtf8(e.what()));
    }
    // Closed on both the normal and the failing path.
    list->Close();
    return made;
}

void ShowStoredReport(TDM1 &dm, int reportId)
{
    runStoredReport(dm, reportId, QString());
}

bool RunWarehouseNote(TDM1 &dm, const QString &title, const QString &voucherStatement, int factNum)
{
    ClientDataSet *q = dm.ClientDataSet1;
    q->Close();
    q->setCommandText(QStringLiteral("ReportByTitle"));
    q->ParamByName(QStringLiteral("Title")).setAsString(title);
    q->Open();
    // First field of the first row; 0 when no report has the title.
    const int reportId = q->IsEmpty() ? 0 : q->Fields().at(0)->AsInteger();
    q->Close();

    q->setCommandText(voucherStatement);
    q->ParamByName(QStringLiteral("FactNum")).setAsInteger(factNum);
    q->Open();
    QString values;
    // Without a voucher the values stay empty and the report runs without pre-filled values.
    if (!q->IsEmpty()) {
        const QString date = DateToStr1(q->FieldByName(QStringLiteral("Date1")).AsInteger());
        const QString sanad = QString::number(q->FieldByName(QStringLiteral("SanadNum")).AsInteger());
        // Date text D and number 17 give "Date1=D;Date2=D;S1=17;S2=17", bounding both ends on that
        // one voucher.
        values = QStringLiteral("Date1=%1;Date2=%1;S1=%2;S2=%2").arg(date, sanad);
    }
    q->Close();
    // The voucher is read even when no report matched.
    if (reportId == 0)
        return false;

    runStoredReport(dm, reportId, values);
    return true;
}

void TDM1::PrintSelHavaleh(int FactNum)
{
    RunWarehouseNote(*this, QStringLiteral("حواله انبار"), QStringLiteral("SelFactorVoucher"), FactNum);
}

void TDM1::PrintBuyResid(int FactNum)
{
    RunWarehouseNote(*this, QStringLiteral("رسيد انبار"), QStringLiteral("BuyFactorVoucher"), FactNum);
}

} // namespace korvalis
