#pragma once

#include "platform/core/menucodes.h"

#include <QList>
#include <QString>

class QAction;
class QMenu;

namespace korvalis {

class TDM1;

// The stored reports of the main window.

// Adds one item per stored report to the other-reports menu N174, right
// after the report generator item N173, in ascending ReportID: named "RPT"
// + ReportID, captioned with the report's title, each carrying its access
// code ("0262" upwards, property "MenuCode"). A click runs the report with
// the business name as header (ShowStoredReport). Failures are logged and
// leave the menu as far as it got. Answers the items made.
QList<QAction *> CreateDynamicReportsMenu(QMenu *N174, QAction *N173, TDM1 &dm);

// Runs stored report `reportId` in a stored-report window made for it through
// the registry ("TDynamicReportForm", header: the business name), shows it
// modally and frees it. Errors reach the caller.
void ShowStoredReport(TDM1 &dm, int reportId);

// Runs the report of that title (the first by number) with pre-filled values
// for the voucher of an invoice: "Date1=D;Date2=D;S1=N;S2=N" (D the voucher's
// date as text, N its number). `voucherStatement` names the catalogue
// statement that reads the invoice's voucher and date. Nothing happens when
// no report has that title. Answers whether a report ran.
bool RunWarehouseNote(TDM1 &dm, const QString &title, const QString &voucherStatement, int factNum);

} // namespace korvalis
