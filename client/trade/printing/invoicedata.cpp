/*
 * Moves invoice data between the server and the print model. The invoice options are read and
 * written with the GetFactorProperties and SetFactorProperties calls. selectInvoice opens the
 * header and detail sets for one invoice number. readInvoice copies their fields, the party's
 * balances, the footer message, the credit line and, for a full invoice, the logo into an
 * InvoicePrint. A field the sets lack reads as empty text or 0 instead of failing.
 */
#include "client/trade/printing/invoicedata.h"

#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/trade/printing/printproperties.h"
#include "common/core/errorlog.h"
#include "common/core/files.h"
#include "common/core/numbers.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The logo "DUV.BMP" of the program folder, found without regard to case;
// a missing or unreadable file is logged and gives none.
QImage invoiceLogo()
{
    const QDir home(GetApplicationPath());
    // When several files match, the first one listed is loaded.
    const QStringList found = home.entryList({u"DUV.BMP"_s}, QDir::Files);
    QImage logo;
    if (found.isEmpty() || !logo.load(home.filePath(found.first())))
        AddException(u"The invoice logo DUV.BMP cannot be read from %1: the invoice prints without it."_s.arg(
            home.path()));
    // On failure a null QImage is returned, and readInvoice stores it as the logo.
    return logo;
}

QString fieldText(ClientDataSet &ds, const QString &name)
{
    const Field *f = ds.FindField(name);
    return f ? f->AsString() : QString();
}

qint64 fieldAmount(ClientDataSet &ds, const QString &name)
{
    const Field *f = ds.FindField(name);
    return f ? f->AsInt64() : 0;
}

qint64 chargeToFactor(int CID, int FactNum, bool after)
{
    const QVariant rv = DM1->call(u"CustomerChargeToFactor",
                                  {{u"CID", CID}, {u"FactNum", FactNum}, {u"F", after}, {u"BorSel", false}})
                            .value();
    // A missing or null result counts as 0; any other value is rounded to a whole amount by
    // roundAmount.
    return rv.isValid() && !rv.isNull() ? roundAmount(rv.toDouble()) : 0;
}

} // namespace

InvoiceOptions fetchInvoiceOptions()
{
    InvoiceOptions o;
    // An exception from the call or from reading an output propagates to the caller.
    // loadInvoiceOptions is the variant that logs it and falls back to defaults.
    const CallResult args = DM1->call(u"GetFactorProperties", {});
    o.FirstRow = args.out<QString>(u"FirstRow");
    o.SecondRow = args.out<QString>(u"SecondRow");
    o.Eghtesadi = args.out<QString>(u"Eghtesadi");
    o.UnitPrice = args.out<bool>(u"UnitPrice");
    o.TotalPrice = args.out<bool>(u"TotalPrice");
    o.Takhfif = args.out<bool>(u"Takhfif");
    o.Check = args.out<bool>(u"Check");
    o.Pardakhti = args.out<bool>(u"Pardakhti");
    o.Mandeh = args.out<bool>(u"Mandeh");
    o.MandehTo = args.out<bool>(u"MandehTo");
    o.Full = args.out<bool>(u"Full");
    o.Other = args.out<bool>(u"Other");
    o.Hazineh = args.out<QString>(u"Hazineh");
    return o;
}

InvoiceOptions loadInvoiceOptions()
{
    try {
        return fetchInvoiceOptions();
    } catch (const std::exception &e) {
        AddException(u"GetFactorProperties: "_s + QString::fromUtf8(e.what()));
    }
    // The defaults come from InvoiceOptions' own member initializers.
    return InvoiceOptions();
}

void storeInvoiceOptions(const InvoiceOptions &o)
{
    DM1->call(u"SetFactorProperties", {{u"FirstRow", o.FirstRow},
                                       {u"SecondRow", o.SecondRow},
                                       {u"Eghtesadi", o.Eghtesadi},
                                       {u"UnitPrice", o.UnitPrice},
                                       {u"TotalPrice", o.TotalPrice},
                                       {u"Takhfif", o.Takhfif},
                                       {u"Check", o.Check},
                                       {u"Pardakhti", o.Pardakhti},
                                       {u"Mandeh", o.Mandeh},
                                       {u"MandehTo", o.MandehTo},
                                       {u"Other", o.Other},
                                       {u"Full", o.Full},
                                       {u"Hazineh", o.Hazineh}});
}

bool selectInvoice(ClientDataSet &factor, ClientDataSet &detail, int FactNum)
{
    // Parameters are set only when the header set is closed. An open set, such as one a list has
    // already filtered and positioned, is used as it stands, with its cursor on the invoice to
    // print.
    if (!factor.Active()) {
        // Both bounds are FactNum, so the range selects that one invoice. The remaining filter
        // parameters get fixed values before the open.
        factor.ParamByName(u"FactNum1"_s).setAsInteger(FactNum);
        factor.ParamByName(u"FactNum2"_s).setAsInteger(FactNum);
        factor.ParamByName(u"P1"_s).setAsInt64(-1);
        factor.ParamByName(u"P2"_s).setAsInt64(-1);
        factor.ParamByName(u"CName"_s).setAsString(u"_??%$"_s);
        factor.ParamByName(u"Descr"_s).setAsString(u"XXXXXXXXX"_s);
        factor.ParamByName(u"D1"_s).setAsInteger(0);
        factor.ParamByName(u"D2"_s).setAsInteger(-1);
        // The sort keys a list has not set yet sort by nothing.
        for (int i = 0; i < factor.Params().Count(); ++i) {
            Param &param = factor.Params()[i];
            if (param.Name().startsWith(u'X', Qt::CaseInsensitive) && !param.Assigned())
                param.setAsInteger(0);
        }
        try {
            // If setting Pre throws, the error is logged and the header set still opens.
            factor.ParamByName(u"Pre"_s).setAsBoolean(false);
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
        factor.Open();
    }
    // Reopened even when it is already open, so the rows are read afresh for each print.
    detail.Close();
    detail.Open();
    // False when either set is empty, for example an invoice with a header but no rows.
    return !factor.IsEmpty() && !detail.IsEmpty();
}

InvoicePrint readInvoice(ClientDataSet &factor, ClientDataSet &detail, const QString &kind, bool a4)
{
    InvoicePrint p;
    p.options = loadInvoiceOptions();
    p.kind = kind;
    for (const char *name :
         {"FactNum", "Date11", "CName", "Takhfif1", "Naghd1", "Check1", "Nesieh1", "Descr", "Address"})
        p.header.insert(QLatin1String(name), fieldText(factor, QLatin1String(name)));
    p.totalPrice = fieldAmount(factor, u"TotalPrice"_s);
    p.takhfif = fieldAmount(factor, u"Takhfif"_s);
    p.otherPrices = fieldAmount(factor, u"OtherPrices"_s);
    const int CID = factor.FieldByName(u"CID"_s).AsInteger();
    const int FactNum = factor.FieldByName(u"FactNum"_s).AsInteger();
    // The balances only for a party of the invoice's name.
    if (DM1->CustomerNameExist(p.header.value(u"CName"_s))) {
        p.balance = DM1->CustomerCharge(CID);
        // The balances before and after this invoice are fetched only for A4, each with its own
        // server call.
        if (a4) {
            p.balanceBefore = chargeToFactor(CID, FactNum, false);
            p.balanceAfter = chargeToFactor(CID, FactNum, true);
        }
    }
    if (a4) {
        QString address, tel;
        DM1->GetCustomerTelAddr(CID, address, tel);
        p.header.insert(u"Address"_s, address);
        p.header.insert(u"TelNo"_s, tel);
    }
    p.balanceDate = State.WorkingDate;
    DM1->GetCustGender(CID, p.salutation);
    p.footer = DM1->call(u"GetFactMessage", {}).toString();
    p.ads = invoiceCreditLine();
    // The logo file is read only for a full invoice; otherwise p.logo stays a null image.
    if (p.options.Full)
        p.logo = invoiceLogo();
    for (detail.First(); !detail.Eof(); detail.Next()) {
        QHash<QString, QString> row;
        for (const char *name :
             {"RowNo", "Name1", "Num", "Num1", "Div1", "UnitPrice1", "UnitPrice2", "TotalPrice", "Descr"})
            row.insert(QLatin1String(name), fieldText(detail, QLatin1String(name)));
        // The item's code: its barcode where the rows carry one, else its number.
        const QString barcode = fieldText(detail, u"BarCode"_s);
        // An empty BarCode, or none in the set, falls back to ItemID, since fieldText gives empty
        // text for an absent field.
        row.insert(u"BarCode"_s, barcode.isEmpty() ? fieldText(detail, u"ItemID"_s) : barcode);
        p.rows.append(row);
    }
    p.paperIsA4 = State.PaperIsA4;
    return p;
}

} // namespace korvalis
