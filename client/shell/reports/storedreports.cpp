/*
 * Builds menu entries for the reports stored on the server and opens those reports in a dynamic
 * report form. CreateDynamicReportsMenu reads the ReportMenu statement through the data module's
 * ClientDataSet1 and adds one action per row, and each action calls ShowStoredReport with its
 * report id. RunWarehouseNote looks up a report by its title, reads the date and voucher number
 * that belong to an invoice, and opens the report limited to that voucher. The two TDM1 print
 * methods call it with a fixed title and voucher statement.
 */
#include "client/shell/reports/storedreports.h"

#include "client/shell/dm1.h"
#include "client/shell/reports/dynamicreportform.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"

#include <QAction>
#include <QMenu>

namespace korvalis {

QList<QAction *> CreateDynamicReportsMenu(QMenu *N174, QAction *N173, TDM1 &dm)
{
    QList<QAction *> made;
    // Without a menu nothing is read, and the list comes back empty.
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
        // before never changes, so each new item goes in front of the same action and the items
        // keep the order they were read in. When N173 is missing or is the last action, before is
        // null and the items are appended at the end.
        QAction *before = at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr;
        for (list->First(); !list->Eof(); list->Next()) {
            const int id = list->FieldByName(QStringLiteral("ReportID")).AsInteger();
            auto *item = new QAction(list->FieldByName(QStringLiteral("RportTitle")).AsString(), N174);
            item->setObjectName(QStringLiteral("RPT%1").arg(id));
            // The nth item made gets kFirstReportMenuCode + n, written in decimal and padded with
            // zeros to four digits.
            item->setProperty("MenuCode", QStringLiteral("%1").arg(kFirstReportMenuCode + made.size(), 4, 10,
                                                                   QLatin1Char('0')));
            N174->insertAction(before, item);
            QObject::connect(item, &QAction::triggered, item,
                             [&dm, id, N174] { ShowStoredReport(dm, id, N174->window()); });
            made.append(item);
        }
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    // The dataset is closed on both paths, since RunWarehouseNote and the report form use
    // ClientDataSet1 as well.
    list->Close();
    return made;
}

void ShowStoredReport(TDM1 &dm, int reportId, QWidget *parent)
{
    QString name;
    dm.GetName(name);
    TDynamicReportForm form(parent);
    form.ShowReport(dm.ClientDataSet1, dm.ClientDataSet3, reportId, name);
}

bool RunWarehouseNote(TDM1 &dm, const QString &title, const QString &voucherStatement, int factNum,
                      QWidget *parent)
{
    ClientDataSet *q = dm.ClientDataSet1;
    q->Close();
    q->setCommandText(QStringLiteral("ReportByTitle"));
    q->ParamByName(QStringLiteral("Title")).setAsString(title);
    q->Open();
    // When no report has that title the id is 0. The voucher statement still runs before the false
    // return.
    const int reportId = q->IsEmpty() ? 0 : q->Fields().at(0)->AsInteger();
    q->Close();

    q->setCommandText(voucherStatement);
    q->ParamByName(QStringLiteral("FactNum")).setAsInteger(factNum);
    q->Open();
    QString values;
    if (!q->IsEmpty()) {
        const QString date = DateToStr1(q->FieldByName(QStringLiteral("Date1")).AsInteger());
        const QString sanad = QString::number(q->FieldByName(QStringLiteral("SanadNum")).AsInteger());
        // Both ends of the date range and of the voucher range get the same value, so the report
        // covers that one voucher. With no voucher row, values stays empty.
        values = QStringLiteral("Date1=%1;Date2=%1;S1=%2;S2=%2").arg(date, sanad);
    }
    q->Close();
    if (reportId == 0)
        return false;

    QString name;
    dm.GetName(name);
    TDynamicReportForm form(parent);
    form.ShowReport2(dm.ClientDataSet1, dm.ClientDataSet3, reportId, name, values);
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
