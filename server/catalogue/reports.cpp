// Statements of the stored reports' windows: the report menu, the runner's
// definition and parameter fields, and the warehouse notes' lookups. None of
// them hands out a report's query: reports run by number (RunReport).

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerReportStatements(StatementCatalogue &c)
{
    // The main window's report menu: one item per report.
    c.add(read("ReportMenu", R"(SELECT ReportID, RportTitle FROM Reports ORDER BY ReportID)"));
    // The runner: the report's title and totalled columns, its parameters.
    c.add(read("ReportHeader",
               R"(SELECT ReportID, RportTitle, CalcFields FROM Reports WHERE ReportID=:ReportID)",
               {integer("ReportID")}));
    c.add(read("ReportParams",
               R"(SELECT ReportID, ParamName, ParamCaption, CAST(ParamType AS INTEGER) AS ParamType,
  ListField, KeyField FROM ReportParam WHERE ReportID=:ReportID ORDER BY rowid)",
               {integer("ReportID")}));
    // The warehouse notes: the report of a title, the voucher of an invoice.
    c.add(read("ReportByTitle", R"(SELECT ReportID FROM Reports WHERE RportTitle=:Title ORDER BY ReportID)",
               {text("Title")}));
    c.add(read("SelFactorVoucher", R"(SELECT A.SanadNum, A.Date1 FROM SelFactor F, Account A
WHERE F.FactNum=:FactNum AND F.SanadNum=A.SanadNum)",
               {integer("FactNum")}));
    c.add(read("BuyFactorVoucher", R"(SELECT A.SanadNum, A.Date1 FROM BuyFactor F, Account A
WHERE F.FactNum=:FactNum AND F.SanadNum=A.SanadNum)",
               {integer("FactNum")}));
}

} // namespace korvalis
