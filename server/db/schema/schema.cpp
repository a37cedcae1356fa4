/*
 * Holds the period database's schema as SQL scripts and the fixed chart of accounts as tables, and
 * builds or upgrades files with them through PeriodDb. A new file takes createTables, which runs
 * the joined tablesSql script, then seedTemplate, which inserts the fixed groups, then the
 * ledgers, then the kSeed rows, then the first administrator. The upgrade steps addMissingIndexes,
 * addPeriodIdentity, widenOlderColumns and addOlderColumns each read the file's schema first and
 * change it only when needed, so running them on a current file changes nothing. Every function
 * answers false and, when given a place for it, puts the database's message in *error.
 */
#include "server/db/schema/schema.h"

#include "common/core/password.h"
#include "server/db/perioddb.h"
#include "server/db/schema/fixedaccounts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <string>

namespace korvalis::schema {

namespace {

// Every table of a period database, in parts: the tables before the voucher
// editor's scratch rows, those (kAccTrashTable), the tables up to the stored
// reports, the stored reports' tables (kReportTables), the rest; tablesSql()
// joins them into one script. Keys are those the system relies
// on; UNIQUE indexes guard every number drawn as "maximum plus one"; the other
// indexes serve the lookups by account, voucher, date, party and item.
const char *const kTablesBeforeReports = R"SQL(
-- Chart of accounts -----------------------------------------------------------

CREATE TABLE "Coll" (
  "Coll" INTEGER PRIMARY KEY,
  "CollName" TEXT COLLATE NOCASE,
  "Kind" INTEGER DEFAULT 0,
  "Code" INTEGER DEFAULT 0,
  "CollCode" TEXT COLLATE NOCASE,
  "cvisible" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "Moien" (
  "Moien" INTEGER PRIMARY KEY,
  "Coll" INTEGER DEFAULT 0,
  "MoienName" TEXT(100) COLLATE NOCASE,
  "MoienCode" TEXT(10) COLLATE NOCASE,
  "mvisible" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "Moien_Coll" ON "Moien" ("Coll");

CREATE TABLE "Tafzili" (
  "MoienNo" INTEGER NOT NULL,
  "TafziliNo" INTEGER NOT NULL,
  "TafziliName" TEXT COLLATE NOCASE,
  "TafziliCode" TEXT COLLATE NOCASE,
  "Tvisible" BOOLEAN NOT NULL DEFAULT 0,
  PRIMARY KEY ("MoienNo", "TafziliNo")
);

-- Vouchers --------------------------------------------------------------------

CREATE TABLE "Account" (
  "SanadNum" INTEGER PRIMARY KEY,
  "Date1" INTEGER DEFAULT 0,
  "UserID" INTEGER DEFAULT 0
);
CREATE INDEX "Account_Date1" ON "Account" ("Date1");

CREATE TABLE "AccDetail" (
  "SanadNum" INTEGER NOT NULL,
  "RowNum" INTEGER NOT NULL,
  "MoienNo" INTEGER DEFAULT 0,
  "TafziliNo" INTEGER DEFAULT 0,
  "Cost" INTEGER DEFAULT 0,
  "Descr" TEXT(255) COLLATE NOCASE,
  PRIMARY KEY ("SanadNum", "RowNum")
);
-- Covers the balance statements: they read this index, never the rows.
CREATE INDEX "AccDetail_Balance" ON "AccDetail" ("MoienNo", "TafziliNo", "SanadNum", "Cost");

CREATE TABLE "AccDetailTrash" (
  "SanadNum" INTEGER DEFAULT 0,
  "RowNum" INTEGER DEFAULT 0,
  "MoienNo" INTEGER DEFAULT 0,
  "TafziliNo" INTEGER DEFAULT 0,
  "Cost" INTEGER DEFAULT 0,
  "Descr" TEXT(255) COLLATE NOCASE,
  "Date1" INTEGER DEFAULT 0,
  "Time1" DATETIME,
  "trashKind" INTEGER DEFAULT 0,
  "UserID" INTEGER DEFAULT 0
);
CREATE INDEX "AccDetailTrash_Row" ON "AccDetailTrash" ("SanadNum", "RowNum");

)SQL";

// The voucher editor's scratch rows, also the shape an older file's table
// is rebuilt into (widenOlderColumns).
const char *const kAccTrashTable = R"SQL(
CREATE TABLE "AccTrash" (
  "UserID" INTEGER NOT NULL,
  "RowNum" INTEGER NOT NULL,
  "MoienNo" INTEGER,
  "TafziliNo" INTEGER DEFAULT 0,
  "Cost" INTEGER DEFAULT 0,
  "Descr" TEXT(255) COLLATE NOCASE,
  "sanadNum" INTEGER DEFAULT 0,
  CONSTRAINT "PK_AccDetailTrash" PRIMARY KEY ("UserID", "RowNum"),
  CONSTRAINT "FK_AccDetailTrash_Moien" FOREIGN KEY ("MoienNo") REFERENCES "Moien" ("Moien")
);
)SQL";

// info and Init get exactly one row each from kSeed; Sanad has no key, so what it holds is up to
// its writers.
const char *const kTablesAfterScratch = R"SQL(

-- The period's own records ----------------------------------------------------

-- PeriodID tells a period file apart from every other: a new period gets a
-- fresh one (the template has none), and its backups and restored copies
-- keep it, whatever its title and dates become.
CREATE TABLE "info" (
  "info" TEXT COLLATE NOCASE,
  "StartDate" INTEGER DEFAULT 0,
  "EndDate" INTEGER DEFAULT 0,
  "NextAcc" TEXT COLLATE NOCASE,
  "PeriodID" TEXT(38) COLLATE NOCASE DEFAULT ''
);

CREATE TABLE "Init" (
  "L1" INTEGER DEFAULT 0,
  "L2" INTEGER DEFAULT 0,
  "L3" INTEGER DEFAULT 0,
  "L4" INTEGER DEFAULT 0,
  "L5" INTEGER DEFAULT 0,
  "L6" INTEGER DEFAULT 0,
  "L7" INTEGER DEFAULT 0,
  "L8" INTEGER DEFAULT 0,
  "L9" INTEGER DEFAULT 0,
  "L10" INTEGER DEFAULT 0,
  "L11" INTEGER DEFAULT 0,
  "Version" INTEGER DEFAULT 0,
  "Completed" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "Sanad" (
  "SanadNum" INTEGER DEFAULT 0
);

-- Operators, access and messages ----------------------------------------------

-- Password holds the salted hash of GetPassword1, compared exactly.
CREATE TABLE "Operators" (
  "UserID" INTEGER PRIMARY KEY,
  "NicName" TEXT(100) COLLATE NOCASE,
  "Password" TEXT(255) COLLATE BINARY,
  "FirstName" TEXT(100) COLLATE NOCASE,
  "LastName" TEXT(100) COLLATE NOCASE,
  "Gender" BOOLEAN NOT NULL DEFAULT 0,
  "AccessLevel" SMALLINT DEFAULT 0,
  "LastStorage" INTEGER DEFAULT 0,
  "LastHesab" INTEGER DEFAULT 0,
  "LastTafzili" INTEGER DEFAULT 0,
  "Connected" BOOLEAN NOT NULL DEFAULT 0,
  "ConnectTime" DATETIME,
  "UseMessage" TEXT(50) COLLATE NOCASE
);

CREATE TABLE "AccessLevel" (
  "AccessLevel" INTEGER PRIMARY KEY,
  "AccessName" TEXT(100) COLLATE NOCASE,
  "Access1" TEXT(200) COLLATE NOCASE,
  "Access2" TEXT(200) COLLATE NOCASE
);

CREATE TABLE "MoienAccess" (
  "Moien" INTEGER NOT NULL,
  "AccessLevel" INTEGER NOT NULL,
  PRIMARY KEY ("AccessLevel", "Moien")
);

CREATE TABLE "StorageAccess" (
  "AccessLevel" INTEGER NOT NULL,
  "StorageNo" INTEGER NOT NULL,
  PRIMARY KEY ("AccessLevel", "StorageNo")
);

CREATE TABLE "Messages" (
  "UserID" INTEGER NOT NULL,
  "No" INTEGER NOT NULL,
  "Date1" INTEGER DEFAULT 0,
  "Sender" INTEGER DEFAULT 0,
  "Message" TEXT COLLATE NOCASE,
  PRIMARY KEY ("UserID", "No")
);
)SQL";

// The stored reports' tables; a reports definitions file holds the same.
const char *const kReportTables = R"SQL(
CREATE TABLE "Reports" (
  "ReportID" INTEGER PRIMARY KEY,
  "ReportSQL" TEXT COLLATE NOCASE,
  "RportTitle" TEXT COLLATE NOCASE,
  "CalcFields" TEXT COLLATE NOCASE
);

CREATE TABLE "ReportParam" (
  "ReportID" INTEGER DEFAULT 0,
  "ParamName" TEXT COLLATE NOCASE,
  "ParamCaption" TEXT COLLATE NOCASE,
  "ParamType" TEXT COLLATE NOCASE,
  "SQL" TEXT COLLATE NOCASE,
  "ListField" TEXT COLLATE NOCASE,
  "KeyField" TEXT COLLATE NOCASE
);
CREATE INDEX "ReportParam_Report" ON "ReportParam" ("ReportID");
)SQL";

// Amounts of money are INTEGER columns, quantities of goods (ItemNum, Num, RejNum) REAL so that
// fractions of a unit can be stored; most detail tables have no key and rely on plain indexes over
// the columns they are looked up by.
const char *const kTablesAfterReports = R"SQL(
-- Parties, banks and phone book -----------------------------------------------

CREATE TABLE "Customers" (
  "CID" INTEGER PRIMARY KEY,
  "CName" TEXT(100) COLLATE NOCASE,
  "Gender" SMALLINT DEFAULT 0,
  "Address" TEXT(100) COLLATE NOCASE,
  "TelNo" TEXT(50) COLLATE NOCASE,
  "MName" TEXT(100) COLLATE NOCASE,
  "ValidateNo" INTEGER DEFAULT 0,
  "MoienNo" INTEGER DEFAULT 0,
  "Mojudi" INTEGER DEFAULT 0,
  "Code" TEXT(10) COLLATE NOCASE,
  "CGID" INTEGER DEFAULT 0,
  "Cvisible" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "Customers_CName" ON "Customers" ("CName");
CREATE INDEX "Customers_MoienNo" ON "Customers" ("MoienNo");
CREATE INDEX "Customers_Code" ON "Customers" ("Code");

CREATE TABLE "CustGroup" (
  "CGID" INTEGER PRIMARY KEY,
  "CGName" TEXT COLLATE NOCASE,
  "Coll" INTEGER DEFAULT 0,
  "DarsadTakhfif" REAL DEFAULT 0
);

CREATE TABLE "Bank" (
  "BankNo" INTEGER PRIMARY KEY,
  "BankName" TEXT(100) COLLATE NOCASE,
  "ShobehName" TEXT(100) COLLATE NOCASE,
  "ShobehNo" TEXT(50) COLLATE NOCASE,
  "BankAddress" TEXT(100) COLLATE NOCASE,
  "AccNum" TEXT(100) COLLATE NOCASE,
  "Moien" INTEGER DEFAULT 0,
  "Length" INTEGER DEFAULT 0,
  "Width" INTEGER DEFAULT 0,
  "Date1Top" INTEGER DEFAULT 0,
  "Date1Right" INTEGER DEFAULT 0,
  "Date2Top" INTEGER DEFAULT 0,
  "Date2Right" INTEGER DEFAULT 0,
  "Price1Top" INTEGER DEFAULT 0,
  "Price1Right" INTEGER DEFAULT 0,
  "Price2Top" INTEGER DEFAULT 0,
  "Price2Right" INTEGER DEFAULT 0,
  "CName1Top" INTEGER DEFAULT 0,
  "CName1Right" INTEGER DEFAULT 0,
  "Bvisible" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "Bank_Moien" ON "Bank" ("Moien");

-- Phone numbers are texts: as numbers they would lose their leading 0.
CREATE TABLE "Tel" (
  "Name" TEXT(100) COLLATE NOCASE,
  "Tel" TEXT(50) COLLATE NOCASE,
  "Tel1" TEXT(50) COLLATE NOCASE,
  "Fax" TEXT(50) COLLATE NOCASE,
  "address" TEXT(100) COLLATE NOCASE,
  "Date1" INTEGER DEFAULT 0
);

-- Treasury --------------------------------------------------------------------

CREATE TABLE "CheckIn" (
  "CheckID" INTEGER PRIMARY KEY,
  "CID" INTEGER DEFAULT 0,
  "BankName" TEXT(100) COLLATE NOCASE,
  "ShobehName" TEXT(100) COLLATE NOCASE,
  "AccNum" TEXT COLLATE NOCASE,
  "CheckNum" TEXT(15) COLLATE NOCASE,
  "Cost" INTEGER DEFAULT 0,
  "PDate" INTEGER DEFAULT 0,
  "PassDate" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "State" SMALLINT DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "SelCID" INTEGER DEFAULT 0,
  "SelSanadNum" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0,
  "PSanadNum" INTEGER DEFAULT 0,
  "BHesabNo" INTEGER DEFAULT 0
);
CREATE INDEX "CheckIn_CID" ON "CheckIn" ("CID");
CREATE INDEX "CheckIn_SanadNum" ON "CheckIn" ("SanadNum");
CREATE INDEX "CheckIn_PSanadNum" ON "CheckIn" ("PSanadNum");
CREATE INDEX "CheckIn_PassDate" ON "CheckIn" ("PassDate");
CREATE INDEX "CheckIn_CheckNum" ON "CheckIn" ("CheckNum");

CREATE TABLE "CheckOut" (
  "CheckID" INTEGER PRIMARY KEY,
  "BankNo" INTEGER DEFAULT 0,
  "CheckNum" TEXT(15) COLLATE NOCASE,
  "Cost" INTEGER DEFAULT 0,
  "PDate" INTEGER DEFAULT 0,
  "PassDate" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "CMoien" INTEGER DEFAULT 0,
  "CTafzili" INTEGER DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "State" SMALLINT DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0,
  "PSanadNum" INTEGER DEFAULT 0
);
CREATE INDEX "CheckOut_BankNo" ON "CheckOut" ("BankNo");
CREATE INDEX "CheckOut_SanadNum" ON "CheckOut" ("SanadNum");
CREATE INDEX "CheckOut_PSanadNum" ON "CheckOut" ("PSanadNum");
CREATE INDEX "CheckOut_PassDate" ON "CheckOut" ("PassDate");

CREATE TABLE "CheckCtrl" (
  "CheckID" INTEGER DEFAULT 0,
  "row" INTEGER,
  "descr" TEXT COLLATE NOCASE,
  "SanadNum" INTEGER DEFAULT 0,
  "CheckIO" BOOLEAN NOT NULL DEFAULT 0,
  "dateflow" INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX "CheckCtrl_row" ON "CheckCtrl" ("row");
CREATE INDEX "CheckCtrl_Check" ON "CheckCtrl" ("CheckID", "CheckIO");

CREATE TABLE "Havaleh" (
  "HNO" INTEGER PRIMARY KEY,
  "CID" INTEGER DEFAULT 0,
  "Cost" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "BankName" TEXT(100) COLLATE NOCASE,
  "ShobehName" TEXT(100) COLLATE NOCASE,
  "SanadNum" INTEGER DEFAULT 0,
  "Kind" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "Havaleh_CID" ON "Havaleh" ("CID");
CREATE INDEX "Havaleh_SanadNum" ON "Havaleh" ("SanadNum");

-- Invoices --------------------------------------------------------------------

CREATE TABLE "SelFactor" (
  "FactNum" INTEGER PRIMARY KEY,
  "CID" INTEGER DEFAULT 0,
  "CName" TEXT(100) COLLATE NOCASE,
  "Date1" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0,
  "TotalPrice" INTEGER DEFAULT 0,
  "OtherPrices" INTEGER DEFAULT 0,
  "NaghdPrice" INTEGER DEFAULT 0,
  "CheckPrice" INTEGER DEFAULT 0,
  "Nesieh" INTEGER DEFAULT 0,
  "Takhfif" INTEGER DEFAULT 0,
  "Pre1" BOOLEAN NOT NULL DEFAULT 0,
  "Rej" BOOLEAN NOT NULL DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "RMoien" INTEGER DEFAULT 0,
  "ResellerCost" INTEGER DEFAULT 0,
  "HesabNo" INTEGER DEFAULT 0,
  "HesabTafzili" INTEGER DEFAULT 0,
  "SoodAghsatMoien" INTEGER DEFAULT 0
);
CREATE INDEX "SelFactor_CID" ON "SelFactor" ("CID");
CREATE INDEX "SelFactor_Date1" ON "SelFactor" ("Date1");
CREATE INDEX "SelFactor_SanadNum" ON "SelFactor" ("SanadNum");

CREATE TABLE "BuyFactor" (
  "FactNum" INTEGER PRIMARY KEY,
  "CID" INTEGER DEFAULT 0,
  "CName" TEXT(100) COLLATE NOCASE,
  "Date1" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0,
  "TotalPrice" INTEGER DEFAULT 0,
  "OtherPrices" INTEGER DEFAULT 0,
  "NaghdPrice" INTEGER DEFAULT 0,
  "CheckPrice" INTEGER DEFAULT 0,
  "Nesieh" INTEGER DEFAULT 0,
  "Takhfif" INTEGER DEFAULT 0,
  "Rej" BOOLEAN NOT NULL DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "BFactNum" TEXT(10) COLLATE NOCASE
);
CREATE INDEX "BuyFactor_CID" ON "BuyFactor" ("CID");
CREATE INDEX "BuyFactor_Date1" ON "BuyFactor" ("Date1");
CREATE INDEX "BuyFactor_SanadNum" ON "BuyFactor" ("SanadNum");

CREATE TABLE "SelDet" (
  "FactNum" INTEGER DEFAULT 0,
  "RowNum" SMALLINT DEFAULT 0,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "UnitPrice" INTEGER DEFAULT 0,
  "MidPrice" REAL DEFAULT 0,
  "RejNum" REAL DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "PosPrice" INTEGER DEFAULT 0
);
CREATE INDEX "SelDet_Row" ON "SelDet" ("FactNum", "RowNum");
CREATE INDEX "SelDet_Item" ON "SelDet" ("ItemID");

CREATE TABLE "BuyDet" (
  "FactNum" INTEGER DEFAULT 0,
  "RowNum" SMALLINT DEFAULT 0,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "UnitPrice" INTEGER DEFAULT 0,
  "RejNum" REAL DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "temp" REAL DEFAULT 0
);
CREATE INDEX "BuyDet_Row" ON "BuyDet" ("FactNum", "RowNum");
CREATE INDEX "BuyDet_Item" ON "BuyDet" ("ItemID");

CREATE TABLE "SelTrash" (
  "UserID" INTEGER DEFAULT 0,
  "RowNum" SMALLINT DEFAULT 0,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "UnitPrice" INTEGER DEFAULT 0,
  "MidPrice" REAL DEFAULT 0,
  "RejNum" REAL DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "FactNum" INTEGER DEFAULT 0
);
CREATE INDEX "SelTrash_Invoice" ON "SelTrash" ("UserID", "FactNum");

CREATE TABLE "BuyTrash" (
  "UserID" INTEGER DEFAULT 0,
  "RowNum" SMALLINT DEFAULT 0,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "UnitPrice" INTEGER DEFAULT 0,
  "RejNum" REAL DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "FactNum" INTEGER DEFAULT 0
);
CREATE INDEX "BuyTrash_Invoice" ON "BuyTrash" ("UserID", "FactNum");

-- The party name of a temporary invoice, the operator's own as its rows are
-- (UserID 0: a name stored before names had an operator).
CREATE TABLE "FactCName" (
  "FactNum" INTEGER DEFAULT 0,
  "CName" TEXT COLLATE NOCASE,
  "BuyOrSel" BOOLEAN NOT NULL DEFAULT 0,
  "UserID" INTEGER DEFAULT 0
);
CREATE INDEX "FactCName_Invoice" ON "FactCName" ("FactNum", "BuyOrSel");

CREATE TABLE "SelRej" (
  "FactNum" INTEGER PRIMARY KEY,
  "CID" INTEGER DEFAULT 0,
  "CName" TEXT(100) COLLATE NOCASE,
  "Date1" INTEGER DEFAULT 0,
  "BFactNum" TEXT(10) COLLATE NOCASE,
  "TotalPrice" INTEGER DEFAULT 0,
  "OtherPrices" INTEGER DEFAULT 0,
  "NaghdPrice" INTEGER DEFAULT 0,
  "CheckPrice" INTEGER DEFAULT 0,
  "Nesieh" INTEGER DEFAULT 0,
  "Takhfif" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0
);

CREATE TABLE "SelRejDet" (
  "FactNum" INTEGER DEFAULT 0,
  "RowNum" SMALLINT DEFAULT 0,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "UnitPrice" INTEGER DEFAULT 0,
  "RejNum" REAL DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE
);
CREATE INDEX "SelRejDet_Invoice" ON "SelRejDet" ("FactNum");

CREATE TABLE "BuyRej" (
  "FactNum" INTEGER PRIMARY KEY,
  "Date1" INTEGER DEFAULT 0,
  "TotalPrice" INTEGER DEFAULT 0,
  "NaghdPrice" INTEGER DEFAULT 0,
  "CheckPrice" INTEGER DEFAULT 0,
  "Nesie" INTEGER DEFAULT 0,
  "Kasri" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0
);

CREATE TABLE "BuyRejDet" (
  "FactNum" INTEGER DEFAULT 0,
  "RowNum" SMALLINT DEFAULT 0,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "UnitPrice" INTEGER DEFAULT 0,
  "RejNum" REAL DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE
);
CREATE INDEX "BuyRejDet_Invoice" ON "BuyRejDet" ("FactNum");

CREATE TABLE "Serial" (
  "ItemID" INTEGER DEFAULT 0,
  "Serial" TEXT COLLATE NOCASE,
  "BuyFactNo" INTEGER DEFAULT 0,
  "SelFactNo" INTEGER DEFAULT 0
);
CREATE INDEX "Serial_Item" ON "Serial" ("ItemID", "Serial");

CREATE TABLE "SerialTmp" (
  "ItemID" INTEGER DEFAULT 0,
  "Serial" TEXT COLLATE NOCASE,
  "BuyFactNo" INTEGER DEFAULT 0,
  "SelFactNo" INTEGER DEFAULT 0
);
CREATE INDEX "SerialTmp_Item" ON "SerialTmp" ("ItemID", "Serial");

-- Items and stock -------------------------------------------------------------

CREATE TABLE "Storage" (
  "ItemID" INTEGER PRIMARY KEY,
  "ItemName" TEXT(100) COLLATE NOCASE,
  "Model" TEXT(100) COLLATE NOCASE,
  "Unit1" TEXT COLLATE NOCASE,
  "Unit2" TEXT COLLATE NOCASE,
  "Div1" REAL DEFAULT 0,
  "Num" REAL DEFAULT 0,
  "PNum" REAL DEFAULT 0,
  "MidP" REAL DEFAULT 0,
  "MidBuy" REAL DEFAULT 0,
  "MinNum" REAL DEFAULT 0,
  "MaxNum" REAL DEFAULT 0,
  "StorageNo" SMALLINT DEFAULT 0,
  "SelPrice" INTEGER DEFAULT 0,
  "CollSelPrice" INTEGER DEFAULT 0,
  "MinSelPrice" INTEGER DEFAULT 0,
  "MinColl" REAL DEFAULT 0,
  "Kind" SMALLINT DEFAULT 0,
  "MoienNo" INTEGER DEFAULT 0,
  "TafziliNo" SMALLINT DEFAULT 0,
  "SVisible" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "Storage_Name" ON "Storage" ("ItemName", "Model");
CREATE INDEX "Storage_Group" ON "Storage" ("TafziliNo");

CREATE TABLE "StorageMojudi" (
  "ItemID" INTEGER NOT NULL,
  "StorageNo" INTEGER NOT NULL,
  "Num" REAL DEFAULT 0,
  PRIMARY KEY ("ItemID", "StorageNo")
);

CREATE TABLE "StoDet" (
  "SanadNum" INTEGER NOT NULL,
  "RowNum" INTEGER NOT NULL,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "Descr" TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX "StoDet_Row" ON "StoDet" ("SanadNum", "RowNum");
CREATE INDEX "StoDet_Item" ON "StoDet" ("ItemID", "StorageNo");

CREATE TABLE "StName" (
  "StorageNo" INTEGER PRIMARY KEY,
  "StName" TEXT(100) COLLATE NOCASE
);

CREATE TABLE "StGroups" (
  "TafziliNo" INTEGER PRIMARY KEY,
  "GroupName" TEXT COLLATE NOCASE
);

-- The same barcode may stand on two rows.
CREATE TABLE "BarCode" (
  "BarCode" TEXT COLLATE NOCASE,
  "ItemID" INTEGER DEFAULT 0,
  "BarDefault" BOOLEAN NOT NULL DEFAULT 0,
  "NumForBarCode" REAL DEFAULT 0
);
CREATE INDEX "BarCode_Code" ON "BarCode" ("BarCode");
CREATE INDEX "BarCode_Item" ON "BarCode" ("ItemID");

CREATE TABLE "Formule" (
  "ItemID" INTEGER DEFAULT 0,
  "SItemID" INTEGER DEFAULT 0,
  "Num" REAL DEFAULT 0
);
CREATE INDEX "Formule_Item" ON "Formule" ("ItemID", "SItemID");

CREATE TABLE "STGMaster" (
  "STGID" INTEGER PRIMARY KEY,
  "Date1" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0,
  "Open1" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "STGardani" (
  "STGID" INTEGER DEFAULT 0,
  "RowNum" INTEGER DEFAULT 0,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "Descr" TEXT COLLATE NOCASE
);
CREATE INDEX "STGardani_Row" ON "STGardani" ("STGID", "RowNum");

CREATE TABLE "ConvertItem" (
  "SanadNum" INTEGER DEFAULT 0,
  "ItemID" INTEGER DEFAULT 0,
  "StorageNo" INTEGER DEFAULT 0,
  "ItemNum" REAL DEFAULT 0,
  "UnitPrice" INTEGER DEFAULT 0,
  "Descr" TEXT COLLATE NOCASE
);
CREATE INDEX "ConvertItem_Voucher" ON "ConvertItem" ("SanadNum");

-- Payroll and attendance ------------------------------------------------------

CREATE TABLE "Personel" (
  "PID" INTEGER PRIMARY KEY,
  "First_name" TEXT(100) COLLATE NOCASE,
  "LastName" TEXT(100) COLLATE NOCASE,
  "FName" TEXT(100) COLLATE NOCASE,
  "SHNo" TEXT(15) COLLATE NOCASE,
  "Gender" BOOLEAN NOT NULL DEFAULT 0,
  "Semat" TEXT COLLATE NOCASE,
  "Subject" TEXT(30) COLLATE NOCASE,
  "Base" INTEGER DEFAULT 0,
  "Adress" TEXT(100) COLLATE NOCASE,
  "MoienNo" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "Pvisible" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "PersPay" (
  "PID" INTEGER DEFAULT 0,
  "DatePay" INTEGER DEFAULT 0,
  "PayDate" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "DateBase" INTEGER DEFAULT 0,
  "Base" INTEGER DEFAULT 0,
  "Att" INTEGER DEFAULT 0,
  "Bimeh" INTEGER DEFAULT 0,
  "Maliat" INTEGER DEFAULT 0,
  "PrePay" INTEGER DEFAULT 0,
  "HouseAdd" INTEGER DEFAULT 0,
  "ChildAdd" INTEGER DEFAULT 0,
  "BoneAdd" INTEGER DEFAULT 0,
  "OtherAdd" INTEGER DEFAULT 0,
  "OtherSub" INTEGER DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "SanadNum" INTEGER DEFAULT 0
);
CREATE INDEX "PersPay_Employee" ON "PersPay" ("PID", "DatePay");
CREATE INDEX "PersPay_SanadNum" ON "PersPay" ("SanadNum");

-- ID is numbered by the database: the prepayment posting inserts without it.
CREATE TABLE "PrePersPay" (
  "ID" INTEGER PRIMARY KEY,
  "PID" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "Date2" INTEGER DEFAULT 0,
  "Cost" INTEGER DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE,
  "SanadNum" INTEGER DEFAULT 0
);
CREATE INDEX "PrePersPay_Employee" ON "PrePersPay" ("PID", "Date1");

CREATE TABLE "PersFree" (
  "FID" INTEGER PRIMARY KEY,
  "PID" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "Date2" INTEGER DEFAULT 0,
  "Descr" TEXT(100) COLLATE NOCASE
);
CREATE INDEX "PersFree_Employee" ON "PersFree" ("PID", "Date1");

CREATE TABLE "IODate" (
  "PID" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "ITime" DATETIME,
  "OTime" DATETIME,
  "Completed" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "IODate_Employee" ON "IODate" ("PID", "Date1");

-- Instalments, loans, guarantees and assets -----------------------------------

CREATE TABLE "Aghsat" (
  "AghsatID" INTEGER PRIMARY KEY,
  "CID" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0,
  "Cost" INTEGER DEFAULT 0,
  "FinCost" INTEGER DEFAULT 0,
  "GhestCost" INTEGER DEFAULT 0,
  "AghsatNum" INTEGER DEFAULT 0,
  "Descr" TEXT COLLATE NOCASE,
  "SoodMoien" INTEGER DEFAULT 0
);
CREATE INDEX "Aghsat_CID" ON "Aghsat" ("CID");
CREATE INDEX "Aghsat_SanadNum" ON "Aghsat" ("SanadNum");

CREATE TABLE "AghsatDetail" (
  "AghsatID" INTEGER DEFAULT 0,
  "GhestNo" SMALLINT DEFAULT 0,
  "Cost" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "Checked" BOOLEAN NOT NULL DEFAULT 0,
  "CheckNum" TEXT COLLATE NOCASE,
  "Descr" TEXT(100) COLLATE NOCASE,
  "SanadNum" INTEGER DEFAULT 0,
  "Completed" INTEGER DEFAULT 0,
  "Date2" INTEGER DEFAULT 0,
  "Delay" INTEGER DEFAULT 0,
  "DelayCost" INTEGER DEFAULT 0
);
CREATE INDEX "AghsatDetail_Row" ON "AghsatDetail" ("AghsatID", "GhestNo");
CREATE INDEX "AghsatDetail_Date1" ON "AghsatDetail" ("Date1");

CREATE TABLE "Loan" (
  "LoanID" INTEGER PRIMARY KEY,
  "LoanName" TEXT COLLATE NOCASE,
  "Descr" TEXT COLLATE NOCASE,
  "LoanCost" INTEGER DEFAULT 0,
  "FinalCost" INTEGER DEFAULT 0,
  "CostBenefit" INTEGER DEFAULT 0,
  "AghsatNum" INTEGER DEFAULT 0,
  "HesabNo" INTEGER DEFAULT 0,
  "MoienNo" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0
);

CREATE TABLE "LoanGhest" (
  "LoanID" INTEGER DEFAULT 0,
  "AghsatID" INTEGER DEFAULT 0,
  "DatePay" INTEGER DEFAULT 0,
  "PayDate" INTEGER DEFAULT 0,
  "GhestCost" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0,
  "Delay" INTEGER DEFAULT 0,
  "DelayCost" INTEGER DEFAULT 0,
  "Completed" INTEGER DEFAULT 0,
  "CheckNum" TEXT COLLATE NOCASE,
  "Descr" TEXT COLLATE NOCASE,
  "SoodMoien" INTEGER DEFAULT 0,
  "Payed" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "LoanGhest_Row" ON "LoanGhest" ("LoanID", "AghsatID");

CREATE TABLE "LoanGhestDet" (
  "LoanID" INTEGER NOT NULL,
  "AghsatID" INTEGER NOT NULL,
  "GhestCost" INTEGER DEFAULT 0,
  "DatePay" INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX "LoanGhestDet_Row" ON "LoanGhestDet" ("LoanID", "AghsatID");

CREATE TABLE "Zemanat" (
  "ZemanatNo" INTEGER PRIMARY KEY,
  "ZemanatName" TEXT COLLATE NOCASE,
  "CheckNum" TEXT COLLATE NOCASE,
  "Descr" TEXT COLLATE NOCASE,
  "Cname" TEXT COLLATE NOCASE,
  "Kind" INTEGER DEFAULT 0,
  "CtrlIO" BOOLEAN NOT NULL DEFAULT 0,
  "Cost" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "ReturnDate1" INTEGER DEFAULT 0,
  "ReturnDate2" INTEGER DEFAULT 0,
  "CID" INTEGER DEFAULT 0
);

CREATE TABLE "ConstProperty" (
  "PropNO" INTEGER PRIMARY KEY,
  "PropName" TEXT COLLATE NOCASE,
  "MoienNO" INTEGER DEFAULT 0,
  "SanadNum" INTEGER DEFAULT 0,
  "Date1" INTEGER DEFAULT 0,
  "year1" INTEGER DEFAULT 0,
  "PropCost" INTEGER DEFAULT 0,
  "Descr" TEXT COLLATE NOCASE
);

CREATE TABLE "Destroy" (
  "PropNo" INTEGER NOT NULL,
  "DestNo" INTEGER NOT NULL,
  "SanadNum" INTEGER DEFAULT 0,
  "Yearth" INTEGER DEFAULT 0,
  "Descr" TEXT COLLATE NOCASE,
  "DestCost" INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX "Destroy_Row" ON "Destroy" ("PropNo", "DestNo");
)SQL";

// Rows every period starts with, besides the chart and the administrator.
const char *const kSeed = R"SQL(
INSERT INTO "Init" ("L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "L11", "Version", "Completed")
  VALUES (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

INSERT INTO "info" ("info", "StartDate", "EndDate", "NextAcc", "PeriodID") VALUES ('', 0, 0, '', '');

INSERT INTO "AccessLevel" ("AccessLevel", "AccessName", "Access1", "Access2") VALUES (1, 'مدير', '', '');

INSERT INTO "StName" ("StorageNo", "StName") VALUES (1, 'انبار مرکزي');

INSERT INTO "CustGroup" ("CGID", "CGName", "Coll", "DarsadTakhfif") VALUES (1, 'عمومي', 11, 0);

-- Item group 0, the general group: new goods start in it and services are
-- filed under it. It has no detail accounts (detail account 0 means none).
INSERT INTO "StGroups" ("TafziliNo", "GroupName") VALUES (0, 'عمومي');

INSERT INTO "Customers" ("CID", "CName", "Gender", "Address", "TelNo", "MName", "ValidateNo", "MoienNo",
                         "Mojudi", "Code", "CGID", "Cvisible")
  VALUES (1, 'متفرقه', 0, '', '', '', 0, 1101, 0, '', 1, 1);

-- A cleared period keeps the cheques numbered 1; they stand cleared, for no
-- amount, so that no register, reminder or carry-over picks them up.
INSERT INTO "CheckIn" ("CheckID", "CID", "BankName", "ShobehName", "AccNum", "CheckNum", "Cost", "PDate",
                       "PassDate", "Date1", "State", "Descr", "SelCID", "SelSanadNum", "SanadNum",
                       "PSanadNum", "BHesabNo")
  VALUES (1, 1, '', '', '', '', 0, 0, 0, 0, 1, '', 0, 0, 0, 0, 0);
INSERT INTO "CheckOut" ("CheckID", "BankNo", "CheckNum", "Cost", "PDate", "PassDate", "Date1", "CMoien",
                        "CTafzili", "Descr", "State", "SanadNum", "PSanadNum")
  VALUES (1, 0, '', 0, 0, 0, 0, 0, 0, '', 1, 0, 0);
-- The warehouse notes of a sale and of a purchase, found by their titles: the
-- stock movements of the vouchers between S1 and S2 dated from Date1 to Date2.
INSERT INTO "Reports" ("ReportID", "ReportSQL", "RportTitle", "CalcFields") VALUES
  (40, 'SELECT S."ItemName" AS "نام كالا", S."Model" AS "مدل", ABS(D."ItemNum") AS "تعداد",
  S."Unit1" AS "واحد", N."StName" AS "انبار", D."Descr" AS "توضيحات"
FROM "Account" A JOIN "StoDet" D ON D."SanadNum" = A."SanadNum"
  JOIN "Storage" S ON S."ItemID" = D."ItemID" LEFT JOIN "StName" N ON N."StorageNo" = D."StorageNo"
WHERE A."Date1" BETWEEN :Date1 AND :Date2 AND A."SanadNum" BETWEEN :S1 AND :S2
ORDER BY A."SanadNum", D."RowNum"', 'حواله انبار', '2'),
  (41, 'SELECT S."ItemName" AS "نام كالا", S."Model" AS "مدل", ABS(D."ItemNum") AS "تعداد",
  S."Unit1" AS "واحد", N."StName" AS "انبار", D."Descr" AS "توضيحات"
FROM "Account" A JOIN "StoDet" D ON D."SanadNum" = A."SanadNum"
  JOIN "Storage" S ON S."ItemID" = D."ItemID" LEFT JOIN "StName" N ON N."StorageNo" = D."StorageNo"
WHERE A."Date1" BETWEEN :Date1 AND :Date2 AND A."SanadNum" BETWEEN :S1 AND :S2
ORDER BY A."SanadNum", D."RowNum"', 'رسيد انبار', '2');
INSERT INTO "ReportParam" ("ReportID", "ParamName", "ParamCaption", "ParamType", "SQL", "ListField", "KeyField")
  VALUES (40, 'Date1', 'از تاريخ', '3', '', '', ''), (40, 'Date2', 'تا تاريخ', '3', '', '', ''),
         (40, 'S1', 'از سند', '1', '', '', ''), (40, 'S2', 'تا سند', '1', '', '', ''),
         (41, 'Date1', 'از تاريخ', '3', '', '', ''), (41, 'Date2', 'تا تاريخ', '3', '', '', ''),
         (41, 'S1', 'از سند', '1', '', '', ''), (41, 'S2', 'تا سند', '1', '', '', '');
)SQL";

// One row of Coll for seedTemplate: number becomes both the key and the CollCode text, kind is one
// of the CollKind values.
struct FixedGroup
{
    // The group number, written into Coll.Coll and, as text, into CollCode.
    int number;
    // Stored in Coll.Kind: Permanent, Income or Trade.
    int kind;
    // UTF-8 text stored as the group's editable title.
    const char *title;
};

// One row of Moien for seedTemplate; group must be the number of a group kGroups seeds, or the
// ledger would hang under no group.
struct FixedLedger
{
    // The ledger number, group number times 100 plus its serial: 1402 is serial 2 of group 14.
    int number;
    // Stored in Moien.Coll.
    int group;
    // UTF-8 text stored as the ledger's editable title.
    const char *title;
};

// The groups and ledger accounts the system uses by number, with ordinary
// Persian accounting titles.
const FixedGroup kGroups[] = {
    {FixedColl::Cash, CollKind::Permanent, "صندوق"},
    {FixedColl::Parties, CollKind::Permanent, "بدهكاران و بستانكاران"},
    {FixedColl::Expenses, CollKind::Income, "هزينه ها"},
    {FixedColl::Employees, CollKind::Permanent, "كاركنان"},
    {FixedColl::ChequesReceived, CollKind::Permanent, "اسناد دريافتني"},
    {FixedColl::Stock, CollKind::Trade, "موجودي كالا"},
    {FixedColl::OtherIncome, CollKind::Income, "ساير درآمدها و هزينه هاي بازرگاني"},
    {FixedColl::Capital, CollKind::Permanent, "سرمايه"},
    {FixedColl::ChequesPayable, CollKind::Permanent, "اسناد پرداختني"},
    {FixedColl::Banks, CollKind::Permanent, "بانكها"},
    {FixedColl::Sales, CollKind::Trade, "فروش"},
    {FixedColl::Purchases, CollKind::Trade, "خريد"},
    {FixedColl::PurchaseReturns, CollKind::Trade, "برگشت از خريد و تخفيفات"},
    {FixedColl::SalesReturns, CollKind::Trade, "برگشت از فروش و تخفيفات"},
    {FixedColl::Loans, CollKind::Permanent, "وامها"},
    {FixedColl::FinancialCosts, CollKind::Income, "هزينه هاي مالي"},
};

// Every group named here is one of kGroups; groups 12, 13, 40 and 60 have no fixed ledger. kSeed's
// party 1 uses ledger 1101 and its party group uses group 11, so those entries must stay in step
// with it.
const FixedLedger kLedgers[] = {
    {FixedMoien::CashBox, FixedColl::Cash, "صندوق"},
    {FixedMoien::MiscellaneousParty, FixedColl::Parties, "متفرقه"},
    {FixedMoien::ChequesOnHand, FixedColl::ChequesReceived, "اسناد دريافتني نزد صندوق"},
    {FixedMoien::ChequesInCollection, FixedColl::ChequesReceived, "اسناد در جريان وصول"},
    {FixedMoien::Stock, FixedColl::Stock, "موجودي كالا"},
    {FixedMoien::StockGroups, FixedColl::Stock, "گروههاي كالا"},
    {FixedMoien::InstalmentInterest, FixedColl::OtherIncome, "سود فروش اقساطي"},
    {FixedMoien::ItemGroupAdjustments, FixedColl::OtherIncome, "تعديلات كالا"},
    {FixedMoien::PurchaseCosts, FixedColl::OtherIncome, "هزينه هاي جانبي خريد"},
    {FixedMoien::SalesCosts, FixedColl::OtherIncome, "هزينه هاي جانبي فروش"},
    {FixedMoien::DefaultInterest, FixedColl::OtherIncome, "سود اقساط"},
    {FixedMoien::OpeningBalances, FixedColl::Capital, "افتتاحيه"},
    {FixedMoien::OpeningBalance, FixedColl::Capital, "تراز افتتاحيه"},
    {FixedMoien::ChequesPayable, FixedColl::ChequesPayable, "اسناد پرداختني"},
    {FixedMoien::Sales, FixedColl::Sales, "فروش كالا"},
    {FixedMoien::Purchases, FixedColl::Purchases, "خريد كالا"},
    {FixedMoien::PurchaseReturns, FixedColl::PurchaseReturns, "برگشت از خريد"},
    {FixedMoien::PurchaseDiscounts, FixedColl::PurchaseReturns, "تخفيفات خريد"},
    {FixedMoien::SalesReturns, FixedColl::SalesReturns, "برگشت از فروش"},
    {FixedMoien::SalesDiscounts, FixedColl::SalesReturns, "تخفيفات فروش"},
    {FixedMoien::LoanInterest, FixedColl::FinancialCosts, "بهره وام"},
};

// Runs a query already prepared and bound; on failure copies the driver's message into *error when
// given.
bool run(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

// Joined on the first call only; the static string lives until the program ends, so the returned
// pointer stays valid. The parts go in the order kTablesBeforeReports, kAccTrashTable,
// kTablesAfterScratch, kReportTables, kTablesAfterReports.
const char *tablesSql()
{
    static const std::string script = std::string(kTablesBeforeReports) + kAccTrashTable +
                                      kTablesAfterScratch + kReportTables + kTablesAfterReports;
    return script.c_str();
}

// Only the Reports and ReportParam tables, the same text tablesSql embeds, so both kinds of file
// share one definition.
const char *reportTablesSql()
{
    return kReportTables;
}

// The fixed rows other than the chart and the administrator; seedTemplate runs it after the
// ledgers and before the operator row.
const char *seedSql()
{
    return kSeed;
}

// Stored as the administrator's NicName and also passed to GetPassword1 with the password, so the
// stored password value depends on it.
QString administratorName()
{
    return QStringLiteral("ADMIN");
}

// The whole script runs in one call; its CREATE statements carry no IF NOT EXISTS, so the database
// must not already hold these tables or indexes.
bool createTables(PeriodDb &db, QString *error)
{
    return db.exec(tablesSql(), error);
}

bool addMissingIndexes(PeriodDb &db, QString *error)
{
    // Only the covering index of the balance statements is looked for; a file made before it
    // existed gets it built here.
    QSqlQuery q(db.database());
    if (!q.exec(QStringLiteral(
            R"(SELECT 1 FROM "sqlite_master" WHERE "type" = 'index' AND "name" = 'AccDetail_Balance')"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    const bool present = q.next();
    // Ends the read of sqlite_master before the index is created on the same connection, so no
    // statement of it is still open while the schema changes.
    q.finish();
    if (present)
        return true;
    // IF NOT EXISTS keeps the statement harmless if the index appears between the check and the
    // build.
    return db.exec(
        R"(CREATE INDEX IF NOT EXISTS "AccDetail_Balance" ON "AccDetail" ("MoienNo", "TafziliNo", "SanadNum", "Cost"))",
        error);
}

// A random UUID as text without braces, 36 characters, so it fits the TEXT(38) column; each call
// gives a new one.
QString newPeriodIdentity()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

// Whether the file's `table` has `column` (names of the program's own);
// none when it cannot be read, the database's message in *error.
std::optional<bool> hasColumn(PeriodDb &db, const char *table, const char *column, QString *error)
{
    QSqlQuery q(db.database());
    if (!q.exec(QStringLiteral(R"(SELECT 1 FROM pragma_table_info('%1') WHERE "name" = '%2')")
                    .arg(QLatin1String(table), QLatin1String(column)))) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    const bool found = q.next();
    q.finish();
    return found;
}

} // namespace

// Ensures info has a PeriodID column and that no row of it is null or empty. With the column
// present and every row filled it returns at once; otherwise it adds the column if needed and
// fills the empty rows with `identity`, or with a fresh identity when that is empty, in one
// transaction. A file whose info table has no rows is left as it is apart from the column.
bool addPeriodIdentity(PeriodDb &db, QString *error, const QString &identity)
{
    const std::optional<bool> hasIdentity = hasColumn(db, "info", "PeriodID", error);
    if (!hasIdentity)
        return false;
    const bool column = *hasIdentity;
    QSqlQuery q(db.database());
    if (column) {
        // COALESCE counts a null PeriodID as empty, so both kinds of row are filled.
        if (!q.exec(QStringLiteral(R"(SELECT 1 FROM "info" WHERE COALESCE("PeriodID", '') = '')"))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        const bool missing = q.next();
        q.finish();
        if (!missing)
            return true;
    }
    // Takes the write lock first, so adding the column and filling it are committed together or
    // not at all.
    if (!db.exec("BEGIN IMMEDIATE", error))
        return false;
    // When the column was just added every existing row holds the default '' and is filled by the
    // UPDATE below.
    if (!column &&
        !db.exec(R"(ALTER TABLE "info" ADD COLUMN "PeriodID" TEXT(38) COLLATE NOCASE DEFAULT '')", error)) {
        db.exec("ROLLBACK");
        return false;
    }
    if (!q.prepare(
            QStringLiteral(R"(UPDATE "info" SET "PeriodID" = ? WHERE COALESCE("PeriodID", '') = '')"))) {
        if (error)
            *error = q.lastError().text();
        db.exec("ROLLBACK");
        return false;
    }
    // A caller that passes an identity keeps it; an empty one gets a new UUID, and all rows filled
    // in this call receive the same value.
    q.addBindValue(identity.isEmpty() ? newPeriodIdentity() : identity);
    const bool updated = q.exec();
    if (!updated && error)
        *error = q.lastError().text();
    q.finish();
    // COMMIT is attempted only after the UPDATE succeeded; any failure rolls back, without
    // reporting the rollback's own outcome.
    if (updated && db.exec("COMMIT", error))
        return true;
    db.exec("ROLLBACK");
    return false;
}

namespace {

// An older file's party groups kept whole discount percents: the column is
// rebuilt to take a fraction (2.5 %), its rows kept.
bool widenGroupDiscount(PeriodDb &db, QString *error)
{
    QSqlQuery q(db.database());
    if (!q.exec(QStringLiteral(
            R"(SELECT "type" FROM pragma_table_info('CustGroup') WHERE "name" = 'DarsadTakhfif')"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // Only a column declared exactly INTEGER, letter case ignored, is rebuilt; a missing table or
    // column gives no row, so nothing is done.
    const bool whole = q.next() && q.value(0).toString().compare(u"INTEGER", Qt::CaseInsensitive) == 0;
    q.finish();
    if (!whole)
        return true;
    // The table is copied under a new name and swapped in within one transaction; CGID keeps its
    // values, so party rows that point at a group still find it.
    const char *const rebuild = R"(BEGIN IMMEDIATE;
CREATE TABLE "CustGroup_wide" (
  "CGID" INTEGER PRIMARY KEY,
  "CGName" TEXT COLLATE NOCASE,
  "Coll" INTEGER DEFAULT 0,
  "DarsadTakhfif" REAL DEFAULT 0
);
INSERT INTO "CustGroup_wide" ("CGID", "CGName", "Coll", "DarsadTakhfif")
  SELECT "CGID", "CGName", "Coll", "DarsadTakhfif" FROM "CustGroup";
DROP TABLE "CustGroup";
ALTER TABLE "CustGroup_wide" RENAME TO "CustGroup";
COMMIT;)";
    // A statement that fails partway leaves the script's transaction open, so it is rolled back
    // here before reporting.
    if (db.exec(rebuild, error))
        return true;
    db.exec("ROLLBACK");
    return false;
}

} // namespace

bool widenOlderColumns(PeriodDb &db, QString *error)
{
    // The party-group column goes first; if it fails, AccTrash is not looked at.
    if (!widenGroupDiscount(db, error))
        return false;
    QSqlQuery q(db.database());
    if (!q.exec(
            QStringLiteral(R"(SELECT "type" FROM pragma_table_info('AccTrash') WHERE "name" = 'Descr')"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // Only Descr declared exactly TEXT(50) counts as narrow; a file already holding the template's
    // TEXT(255) is left alone.
    const bool narrow = q.next() && q.value(0).toString().compare(u"TEXT(50)", Qt::CaseInsensitive) == 0;
    q.finish();
    if (!narrow)
        return true;
    // SQLite changes a declared type only by copying the table: the rows
    // move into a table of the template's shape, which takes the old name.
    const std::string rebuild =
        "BEGIN IMMEDIATE;\n" +
        QString::fromUtf8(kAccTrashTable)
            .replace(QStringLiteral("\"AccTrash\""), QStringLiteral("\"AccTrash_wide\""))
            .toStdString() +
        R"(INSERT INTO "AccTrash_wide" ("UserID", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr", "sanadNum")
  SELECT "UserID", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr", "sanadNum" FROM "AccTrash";
DROP TABLE "AccTrash";
ALTER TABLE "AccTrash_wide" RENAME TO "AccTrash";
COMMIT;)";
    // Built from kAccTrashTable with only the quoted table name replaced, so the new table has the
    // template's columns and constraints while its constraint names stay unchanged; a failure
    // partway leaves the transaction open, hence the rollback.
    if (db.exec(rebuild.c_str(), error))
        return true;
    db.exec("ROLLBACK");
    return false;
}

// Adds FactCName.UserID when a file lacks it; ALTER TABLE ADD COLUMN gives the existing rows the
// default 0.
bool addOlderColumns(PeriodDb &db, QString *error)
{
    const std::optional<bool> present = hasColumn(db, "FactCName", "UserID", error);
    if (!present)
        return false;
    if (*present)
        return true;
    return db.exec(R"(ALTER TABLE "FactCName" ADD COLUMN "UserID" INTEGER DEFAULT 0)", error);
}

// `group` picks which list is searched, so the same number can answer differently: 14 is a fixed
// group, 1401 a fixed ledger, and isFixedAccount(1401, true) is false.
bool isFixedAccount(int number, bool group)
{
    if (group)
        return std::any_of(std::begin(kGroups), std::end(kGroups),
                           [number](const FixedGroup &g) { return g.number == number; });
    return std::any_of(std::begin(kLedgers), std::end(kLedgers),
                       [number](const FixedLedger &m) { return m.number == number; });
}

// Fills an empty, freshly created file: groups first, then ledgers that refer to them, then kSeed,
// then operator 1. It opens no transaction of its own and stops at the first failing statement,
// leaving the rows already written.
bool seedTemplate(PeriodDb &db, const QString &adminPassword, QString *error)
{
    QSqlQuery group(db.database());
    // The Code column is written as 0 and every group is made visible; each pass of the loop binds
    // the four placeholders anew before running.
    group.prepare(
        QStringLiteral("INSERT INTO \"Coll\" (\"Coll\", \"CollName\", \"Kind\", \"Code\", \"CollCode\", "
                       "\"cvisible\") VALUES (?, ?, ?, 0, ?, 1)"));
    for (const FixedGroup &g : kGroups) {
        group.addBindValue(g.number);
        group.addBindValue(QString::fromUtf8(g.title));
        group.addBindValue(g.kind);
        // CollCode is the number as text: Cash is stored as (10, its title, 0, '10').
        group.addBindValue(QString::number(g.number));
        if (!run(group, error))
            return false;
    }

    QSqlQuery ledger(db.database());
    // Ledgers are inserted only after all groups, in kLedgers order, each visible and with its
    // number as MoienCode text.
    ledger.prepare(QStringLiteral("INSERT INTO \"Moien\" (\"Moien\", \"Coll\", \"MoienName\", \"MoienCode\", "
                                  "\"mvisible\") VALUES (?, ?, ?, ?, 1)"));
    for (const FixedLedger &m : kLedgers) {
        ledger.addBindValue(m.number);
        ledger.addBindValue(m.group);
        ledger.addBindValue(QString::fromUtf8(m.title));
        ledger.addBindValue(QString::number(m.number));
        if (!run(ledger, error))
            return false;
    }

    // Runs after the chart so the party, party group and reports it inserts find ledger 1101 and
    // group 11 already in place.
    if (!db.exec(kSeed, error))
        return false;

    QSqlQuery admin(db.database());
    admin.prepare(QStringLiteral(
        "INSERT INTO \"Operators\" (\"UserID\", \"NicName\", \"Password\", \"FirstName\", \"LastName\", "
        "\"Gender\", \"AccessLevel\", \"LastStorage\", \"LastHesab\", \"LastTafzili\", \"Connected\", "
        "\"UseMessage\") VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, 0, 0, '')"));
    // UserID 1, name ADMIN, access level 1 (the level kSeed creates), last storage 1 (the main
    // storage kSeed creates), last ledger 1001 (the cash box), last detail account 0, not
    // connected.
    admin.addBindValue(AdministratorUserId);
    admin.addBindValue(administratorName());
    // The stored value is what GetPassword1 derives from the name and the given password; the
    // password itself is not written.
    admin.addBindValue(GetPassword1(administratorName(), adminPassword));
    // Every name filled, as the operator window asks of every operator.
    admin.addBindValue(QStringLiteral("مدير"));
    admin.addBindValue(QStringLiteral("سيستم"));
    admin.addBindValue(AdministratorLevel);
    admin.addBindValue(MainStorage);
    admin.addBindValue(FixedMoien::CashBox);
    return run(admin, error);
}

} // namespace korvalis::schema
