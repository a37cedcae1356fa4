// The main window's print commands: the narrow sales receipt and the
// print-layout editor.

#include "client/print/printconfigform1.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/ui/pdftextlayer.h"

#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <stdexcept>

namespace korvalis {

namespace {

// A quantity or amount as the receipt writes it: no grouping, no trailing
// zeros ("1.5", "3").
QString numberText(double value)
{
    return QLocale::c().toString(value, 'g', 15);
}

const QString kTahoma = QStringLiteral("TAHOMA");

} // namespace

void TMainForm::PrintFactorOn(QPainter &canvas, QPaintDevice &device, int FactNum)
{
    TPrintUtil print;
    int x = 10;
    int y = 1;
    const int w = print.MmToPixels(140, &device);

    QString firstRow;
    QString secondRow;
    DM1->Get12Row(firstRow, secondRow);
    print.TextOutLines(&canvas, QString::number(FactNum), kTahoma, 12, 10, 10);
    print.TextOutAligned(&canvas, firstRow, QStringLiteral("TITR"), 11, w, 0, x, y, w);
    print.TextOutAligned(&canvas, secondRow, QStringLiteral("Lotus"), 11, w, 0, x, y, w);

    ClientDataSet *ds = DM1->ClientDataSet1;
    ds->Close();
    ds->setCommandText(QStringLiteral("PrintFactorBuyer"));
    ds->ParamByName(QStringLiteral("FactNum")).setValue(FactNum);
    ds->Open();
    const QString buyer = ds->IsEmpty() ? QString() : ds->FieldByName(QStringLiteral("CName")).AsString();
    const int date = ds->IsEmpty() ? 0 : ds->FieldByName(QStringLiteral("Date1")).AsInteger();
    ds->Close();
    print.TextOutLines(&canvas, DateToStr1(date), kTahoma, 10, 10, y);
    print.TextOutAligned(&canvas, QStringLiteral("نام خريدار:") + buyer, kTahoma, 9, w, 1, x, y, w);

    auto rule = [&] {
        x = 5;
        print.DrawRule(&canvas, x, y, w - 5);
    };
    rule();
    int lineTop = y;
    print.TextOutAligned(&canvas, QStringLiteral("شرح"), kTahoma, 10, w - 10, 1, x, y, w);
    y = lineTop;
    print.TextOutAligned(&canvas, QStringLiteral("مقدار"), kTahoma, 10, w / 3, 1, x, y, w);
    y = lineTop;
    print.TextOutAligned(&canvas, QStringLiteral("مبلغ"), kTahoma, 10, w / 4, 0, x, y, w);
    rule();

    qint64 total = 0;
    ds->setCommandText(QStringLiteral("PrintFactorRows"));
    ds->ParamByName(QStringLiteral("FactNum")).setValue(FactNum);
    ds->Open();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const double price = ds->FieldByName(QStringLiteral("Price1")).AsFloat();
        lineTop = y;
        print.TextOutAligned(&canvas, ds->FieldByName(QStringLiteral("Name1")).AsString(), kTahoma, 7, w - 10,
                             1, x, y, w - w / 3 - 10);
        y = lineTop;
        print.TextOutAligned(&canvas, numberText(ds->FieldByName(QStringLiteral("Num")).AsFloat()), kTahoma,
                             9, w / 3, 1, x, y, w);
        y = lineTop;
        print.TextOutAligned(&canvas, numberText(price), kTahoma, 8, w / 4, 0, x, y, w);
        total += roundAmount(price);
    }
    ds->Close();
    rule();

    lineTop = y;
    print.TextOutAligned(&canvas, QStringLiteral("مبلغ کل به ") + State.CurrencyUnitName, kTahoma, 9, w - 10,
                         1, x, y, w);
    y = lineTop;
    print.TextOutAligned(&canvas, IntToStr1(total), kTahoma, 9, w / 4, 0, x, y, w);
    x = 10;
    QVariantList none;
    const QString closing = DM1->call(QStringLiteral("GetFactMessage"), none).toString();
    print.TextOutAligned(&canvas, closing, kTahoma, 7, w, 0, x, y, w);
}

void TMainForm::PrintFactor(int FactNum)
{
    QPrinter printer(QPrinter::HighResolution);
    QPainter canvas;
    if (!canvas.begin(&printer))
        throw std::runtime_error("The printer cannot start a document: check that a printer is set up.");
    PrintFactorOn(canvas, printer, FactNum);
    canvas.end();
    fixPdfTextLayer(printer);
}

void TMainForm::PrintConfig(QWidget *Form)
{
    TPrintConfigForm1 editor(this);
    editor.CreateComponents(Form);
    if (editor.exec() == QDialog::Accepted)
        editor.SavePrintFormInfo(Form);
}

void TMainForm::N254Click()
{
    const QString layout = QStringLiteral("TDynamicfactorForm1");
    Windows().use(layout, [this](QDialog &form) {
        QMetaObject::invokeMethod(&form, "SetScale", Q_ARG(double, 2.587));
        PrintConfig(&form);
    });
    if (WindowRegistry::isResident(layout))
        Windows().release(layout);
}

} // namespace korvalis
