// Printed forms as a reader finds them: the received-cheque slip keeps its
// body off the signature line.

#include "client/print/payslipreport.h"
#include "platform/ui/fonts.h"

#include <QTest>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {

const QString kRial = u"ريال"_s;

PaySlip receivedChequeSlip()
{
    PaySlip slip;
    slip.firstRow = u"فروشگاه نمونه پلاك 12"_s;
    slip.secondRow = u"تهران، خيابان آزادي"_s;
    slip.title = chequeSlipTitle(false);
    slip.number = u"245"_s;
    slip.date = u"1403/02/15"_s;
    slip.body = {chequeSlipBody(u"8801234"_s, u"12,500,000"_s, u"ملت"_s, u"مركزي خيابان انقلاب"_s,
                                u"0102030405"_s, u"شركت بازرگاني كالاي ايرانيان"_s, u"1403/05/20"_s,
                                u"1403/02/15"_s, u"بابت فروش كالا طي فاكتور 1234"_s, false, kRial)};
    slip.footer = u"از همكاري شما سپاسگزاريم"_s;
    return slip;
}

} // namespace

class TestPrintedForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFonts(); }

    // The body stands above the signature captions whatever its length: a
    // long received-cheque body prints smaller, one too long even then
    // pushes the signature line and the frame down; the due date and the
    // closing words are never on the signatures' line.
    void slipBodyKeepsOffTheSignatures_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<bool>("designHeight");
        QTest::newRow("received cheque") << receivedChequeSlip().body << true;
        QTest::newRow("payment") << QStringList{paymentSlipBody(u"1,000"_s, u"اجاره"_s, u"رضا"_s, {}, {},
                                                                true, kRial)}
                                 << true;
        QTest::newRow("purchase") << purchaseSlipBody(u"7,000"_s, u"OP"_s, u"10:00:00"_s, u"شرح خريد كالا"_s,
                                                      kRial)
                                  << true;
        QTest::newRow("very long") << QStringList{receivedChequeSlip().body.value(0).repeated(4)} << false;
    }
    void slipBodyKeepsOffTheSignatures()
    {
        QFETCH(QStringList, body);
        QFETCH(bool, designHeight);
        PaySlip slip = receivedChequeSlip();
        slip.body = body;
        PaySlipReport report(slip);
        RecordingOutput out;
        QVERIFY(out.print(report));
        const auto customer = out.texts(0, u"امضاي مشتري"_s).value(0).box;
        const auto cashier = out.texts(0, u"امضاي صندوقدار"_s).value(0).box;
        QCOMPARE(customer.top(), cashier.top());
        double frameBottom = 0;
        for (const auto &line : out.lines(0))
            frameBottom = std::max(frameBottom, line.box.bottom());
        QVERIFY(customer.bottom() <= frameBottom);
        QCOMPARE(frameBottom - PaySlipReport::titleBand().top() == 223, designHeight);
        for (const QString &line : body) {
            const auto items = out.texts(0, line);
            QCOMPARE(items.size(), 1);
            const auto &item = items.first();
            QVERIFY(item.font.pointSizeF() >= 10);
            // The box holds the wrapped lines, and ends above the signatures.
            QVERIFY(reportTextSize(item.font, line, item.box.width()).height() <= item.box.height() + 0.01);
            QVERIFY2(item.box.bottom() <= customer.top(), qPrintable(line));
        }
    }
};

QTEST_MAIN(TestPrintedForms)
#include "tst_printedforms.moc"
