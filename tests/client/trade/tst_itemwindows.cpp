// Items and services: the checks of a new item in their order, without
// widgets; then the new-goods and new-services windows against the real
// server program: the suggested barcode, the saved item with its default
// barcode, the reset, the wholesale minimum, a service without a code.

#include "client/trade/items/barcoderules.h"
#include "client/trade/items/itementries.h"
#include "client/trade/items/newitemform1.h"
#include "client/trade/items/newkhadamatform1.h"
#include "tests/client/trade/tradefixture.h"
#include "tests/support/persiankeys.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

using namespace korvalis;
using namespace testing;

// Drives the widget-free goods check and the new-goods and new-services windows through one
// TradeFixture, started once in initTestCase and stopped in cleanupTestCase, so each test sees the
// rows the earlier ones stored. Each window test first reads nextItem() to learn the ItemID a save
// will take. It then types into the named child edits and queues the message-box answers with
// answer() before pressing save. Finally it checks the Storage and BarCode rows for that id, or,
// for a refusal, that nextItem() has not moved. The metatype declaration lets ItemField serve as a
// QTest data column.
Q_DECLARE_METATYPE(korvalis::ItemField)

class TstItemWindows : public QObject
{
    Q_OBJECT

    TradeFixture m_f;

    // The tests rely on a save taking one above the current maximum ItemID; COALESCE turns an
    // empty Storage into 1, and comparing the value before and after a click tells whether a row
    // was written.
    qint64 nextItem()
    {
        return m_f.value(QStringLiteral("SELECT COALESCE(MAX(ItemID), 0) + 1 FROM Storage")).toLongLong();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    // Every row keeps the name, model, first unit, stock bounds and prices of the entry below and
    // varies only the second unit, ratio, barcode and the two lookup answers; message 0 with field
    // None means every check passed.
    void goodsChecks_data()
    {
        QTest::addColumn<QString>("unit2");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<ItemField>("field");
        // Both lookups report a clash here, yet the name check wins with message 2 on Name, so it
        // runs before the barcode check.
        QTest::newRow("same name and model first") << ""
                                                   << "2"
                                                   << "1" << true << true << 2 << false << ItemField::Name;
        QTest::newRow("empty second unit") << ""
                                           << "1"
                                           << "12345" << false << false << 3 << false << ItemField::Unit2;
        QTest::newRow("equal units, ratio 2") << "عدد"
                                              << "2"
                                              << "12345" << false << false << 9 << false << ItemField::Div1;
        QTest::newRow("equal units, ratio 1.5") << "عدد"
                                                << "1.5"
                                                << "12345" << false << false << 0 << false << ItemField::None;
        // Between different units, a ratio of 0 and an empty ratio both fail with 121, while 0.5
        // passes, so a fractional ratio is accepted there.
        QTest::newRow("other units, ratio 0") << "بسته"
                                              << "0"
                                              << "12345" << false << false << 121 << false << ItemField::Div1;
        QTest::newRow("other units, no ratio")
            << "بسته"
            << ""
            << "12345" << false << false << 121 << false << ItemField::Div1;
        QTest::newRow("other units, ratio 0.5") << "بسته"
                                                << "0.5"
                                                << "12345" << false << false << 0 << false << ItemField::None;
        // A four-character barcode that is also taken fails on the taken check (83), not on length
        // (27), pinning that order.
        QTest::newRow("barcode taken before length")
            << "عدد"
            << "1"
            << "1234" << false << true << 83 << false << ItemField::BarCode;
        QTest::newRow("four characters") << "بسته"
                                         << "12"
                                         << "1234" << false << false << 27 << true << ItemField::BarCode;
        QTest::newRow("five characters") << "بسته"
                                         << "12"
                                         << "12345" << false << false << 0 << false << ItemField::None;
    }
    void goodsChecks()
    {
        QFETCH(QString, unit2);
        QFETCH(QString, ratio);
        QFETCH(QString, barcode);
        QFETCH(bool, exists);
        QFETCH(bool, taken);
        QFETCH(int, message);
        QFETCH(bool, shared);
        QFETCH(ItemField, field);
        GoodsEntry e{QStringLiteral("Pen"),
                     QStringLiteral("-"),
                     QStringLiteral("عدد"),
                     unit2,
                     ratio,
                     1,
                     10,
                     10,
                     1,
                     barcode};
        // The two lambdas hand the row's exists and taken flags back as the answers of the name
        // and barcode lookups.
        const ItemCheck c = firstFailingNewGoodsCheck(
            e, [&] { return exists; }, [&] { return taken; });
        // A passing check has no message and reads as 0; messageNumber yields the number of either
        // message kind, and holds_alternative tells the shared kind apart.
        QCOMPARE(c.message ? messageNumber(*c.message) : 0, message);
        QCOMPARE(c.message && std::holds_alternative<SharedMessage>(*c.message), shared);
        QCOMPARE(c.field, field);
        if (shared)
            QCOMPARE(c.text, QStringLiteral("5"));
        // Ratio failures carry the same reason text that the windows show ahead of " امکان ثبت
        // وجود ندارد.".
        if (message == 121)
            QCOMPARE(c.text, unitRatioReason());
    }

    // 0.00001 and empty text both map to 1, while the next larger value 0.0001 is kept as written,
    // so the boundary lies between them.
    void wholesaleMinimum()
    {
        QCOMPARE(leftWholesaleMinimum(QStringLiteral("0.00001")), QStringLiteral("1"));
        QCOMPARE(leftWholesaleMinimum(QStringLiteral("0.0001")), QStringLiteral("0.0001"));
        QCOMPARE(leftWholesaleMinimum(QString()), QStringLiteral("1"));
    }

    void newGoods()
    {
        Tnewitemform1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Read before any typing, because the suggested barcode and every later row check are tied
        // to this id.
        const qint64 id = nextItem();
        QCOMPARE(child<QLineEdit>(form, "Edit9")->text(), suggestedBarcode(id));
        QVERIFY(!child<QLabel>(form, "Image1")->pixmap().isNull());
        type(form, "Edit1", QStringLiteral("خودكار آبي"));
        type(form, "Edit8", QStringLiteral("BIC"));
        type(form, "Edit6", QStringLiteral("100"));
        type(form, "Edit3", QStringLiteral("25000"));
        type(form, "Edit7", QStringLiteral("24000"));
        type(form, "Edit4", QStringLiteral("0.00001"));
        type(form, "Edit9", QStringLiteral("12345"));
        saveShot(&form, "newitemform1");
        QStringList shown;
        // Queued before the call so the confirmation box that BitBtn1Click opens gets its Yes; the
        // question names the typed item.
        answer({"Yes"}, &shown);
        form.BitBtn1Click();
        QCOMPARE(shown, QStringList{QStringLiteral("آيا اطلاعات خودكار آبي ثبت شود؟")});
        // Unit2 is stored as عدد though none was typed, and MinColl as 1.0 although Edit4 held
        // 0.00001.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT ItemName, Model, Unit1, Unit2, SelPrice, CollSelPrice, MinColl, "
                                    "Kind, MoienNo FROM Storage WHERE ItemID=?"),
                     {id}),
            (QList<QVariantList>{{QStringLiteral("خودكار آبي"), QStringLiteral("BIC"), QStringLiteral("عدد"),
                                  QStringLiteral("عدد"), 25000, 24000, 1.0, 1, 1601}}));
        // The typed barcode becomes the item's default barcode with a count of 1.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT BarCode, ItemID, BarDefault, NumForBarCode FROM BarCode "
                                         "WHERE ItemID=?"),
                          {id}),
                 (QList<QVariantList>{{QStringLiteral("12345"), id, 1, 1.0}}));
        // Reset for the next item; the name and units stay.
        for (const char *e : {"Edit5", "Edit2", "Edit6", "Edit4"})
            QCOMPARE(child<QLineEdit>(form, e)->text(), QStringLiteral("1"));
        QCOMPARE(child<QLineEdit>(form, "Edit8")->text(), QStringLiteral("-"));
        QCOMPARE(child<QLineEdit>(form, "Edit3")->text(), QString());
        // After a save, the suggestion moves on to the following id.
        QCOMPARE(child<QLineEdit>(form, "Edit9")->text(), suggestedBarcode(id + 1));
        QCOMPARE(child<QLineEdit>(form, "Edit1")->text(), QStringLiteral("خودكار آبي"));

        // The same name and model again: message 2 before anything else.
        type(form, "Edit8", QStringLiteral("BIC"));
        shown.clear();
        answer({"OK"}, &shown);
        form.BitBtn1Click();
        QCOMPARE(shown, QStringList{QStringLiteral("كالاي مورد نظر موجود است")});
        // An unchanged next id shows that the duplicate was refused without writing a row.
        QCOMPARE(nextItem(), id + 1);
        form.close();
    }

    // Typed by keys with the Persian key map on: a retail price typed with a
    // decimal point (prices are whole rials) and a negative wholesale price
    // are refused where they stand, nothing saved and no question asked;
    // then a unit ratio of 0 between two units is refused with message 121;
    // the item is saved once every figure reads.
    void newGoodsRatioAndPriceTyped()
    {
        Tnewitemform1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const qint64 id = nextItem();
        typeOver(child<QLineEdit>(form, "Edit1"), QStringLiteral("Pen"));
        typeOver(child<QLineEdit>(form, "Edit8"), QStringLiteral("R0"));
        typeOver(child<QComboBox>(form, "ComboBox2")->lineEdit(), QStringLiteral("pc"));
        typeOver(child<QComboBox>(form, "ComboBox1")->lineEdit(), QStringLiteral("box"));
        typeOver(child<QLineEdit>(form, "Edit5"), QStringLiteral("0"));
        typeOver(child<QLineEdit>(form, "Edit6"), QStringLiteral("100"));
        typeOver(child<QLineEdit>(form, "Edit4"), QStringLiteral("1"));
        typeOver(child<QLineEdit>(form, "Edit9"), QStringLiteral("54321"));
        // Held in an optional so reset() can turn the Persian key map off before the ratio check
        // while the form stays open.
        std::optional<PersianKeys> persian(std::in_place);
        auto *retail = child<QLineEdit>(form, "Edit3");
        auto *wholesale = child<QLineEdit>(form, "Edit7");
        typeOver(retail, QStringLiteral("99500/5"));
        // The first pass refuses the retail price; the second mends it and tries a negative
        // wholesale price, so each refusal is seen on its own.
        for (QLineEdit *refused : {retail, wholesale}) {
            if (refused == wholesale) {
                typeOver(retail, QStringLiteral("99500"));
                typeOver(wholesale, QStringLiteral("-480,000"));
            }
            // A refused figure must open no dialog; the only signs are focus moving to the edit
            // and an accessible description on it.
            const DialogWatch noBox;
            QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
            QTRY_COMPARE(form.focusWidget(), refused);
            QVERIFY(!refused->accessibleDescription().isEmpty());
            QVERIFY(!noBox.shown());
            QCOMPARE(nextItem(), id);
        }
        // The refused text stays as typed rather than being reformatted or cleared.
        QCOMPARE(wholesale->text(), QStringLiteral("-480,000"));
        typeOver(wholesale, QStringLiteral("98,000"));
        persian.reset();

        QStringList shown;
        answer({"OK"}, &shown);
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        // Edit5 was set to 0 before the prices but fails only now, once both prices read, so price
        // refusals come before the ratio check.
        QTRY_COMPARE(shown, QStringList{unitRatioReason() + QStringLiteral(" امکان ثبت وجود ندارد.")});
        QCOMPARE(form.focusWidget(), child<QLineEdit>(form, "Edit5"));
        QCOMPARE(nextItem(), id);

        typeOver(child<QLineEdit>(form, "Edit5"), QStringLiteral("12"));
        shown.clear();
        answer({"Yes"}, &shown);
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        // Polled, since the click is processed through the event loop and the save lands after the
        // confirmation is answered.
        QTRY_COMPARE(nextItem(), id + 1);
        // 98,000, typed with a group separator, is stored as 98000; the ratio of 12 typed last is
        // the one kept.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Unit1, Unit2, Div1, SelPrice, CollSelPrice FROM Storage "
                                         "WHERE ItemID=?"),
                          {id}),
                 (QList<QVariantList>{{QStringLiteral("pc"), QStringLiteral("box"), 12.0, 99500, 98000}}));
        form.close();
    }

    void newServiceWithoutCode()
    {
        TNewKhadamatForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const qint64 id = nextItem();
        QCOMPARE(child<QLineEdit>(form, "Edit9")->text(), suggestedBarcode(id));
        type(form, "Edit1", QStringLiteral("نصب"));
        type(form, "Edit8", QStringLiteral("در محل"));
        type(form, "Edit3", QStringLiteral("500000"));
        // Emptying the suggested code saves the service without any BarCode row, checked below by
        // a count of 0.
        type(form, "Edit9", QString());
        saveShot(&form, "newkhadamatform1");
        answer({"Yes"});
        form.BitBtn1Click();
        // Only name, model and price were typed; units, ratio 1, MinNum -1, MaxNum and MinColl of
        // 1000000 and Kind 0 come from the window, and the wholesale price copies the 500000
        // retail price.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT ItemName, Model, Unit1, Unit2, Div1, MinNum, MaxNum, SelPrice, "
                                    "CollSelPrice, MinColl, Kind, MoienNo, TafziliNo FROM Storage "
                                    "WHERE ItemID=?"),
                     {id}),
            (QList<QVariantList>{{QStringLiteral("نصب"), QStringLiteral("در محل"), QStringLiteral("عدد"),
                                  QStringLiteral("عدد"), 1.0, -1.0, 1000000.0, 500000, 500000, 1000000.0, 0,
                                  1601, 0}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM BarCode WHERE ItemID=?"), {id}).toInt(), 0);
        // After the save the model edit is left empty, unlike the goods window, which resets it to
        // "-".
        QCOMPARE(child<QLineEdit>(form, "Edit8")->text(), QString());
    }
};

QTEST_MAIN(TstItemWindows)
#include "tst_itemwindows.moc"
