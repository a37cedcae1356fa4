// The item modification window against the real server program: hiding by
// stock, applied at once; the group fixed for an item in an invoice; a
// permanent save that checks every changed item, not only the current one.

#include "client/trade/items/itementries.h"
#include "client/trade/items/itemmodifyform1.h"
#include "platform/core/dataset/clientdataset.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/modalscript.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace korvalis;
using namespace testing;

namespace {

// The texts of the message boxes a script answered, without their titles.
QStringList withoutTitles(const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts)
        out << t.section(QLatin1Char('|'), 0, 0);
    return out;
}

// Replaces an edit's text the way typing does (textEdited follows).
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->setText(text);
    emit edit->textEdited(text);
}

} // namespace

class TstItemModify : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    QString column(int item, const char *name)
    {
        const QStringList r = m_client.rows(
            QStringLiteral("SELECT %1 FROM Storage WHERE ItemID=%2").arg(QLatin1String(name)).arg(item));
        return r.value(0);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(QStringLiteral("سال مالي 1405"), 14050101, 14051229, &error),
                 qPrintable(error));
        const QString insert = QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, MinNum, MaxNum, SelPrice, "
            "CollSelPrice, MinColl, Kind, MoienNo, TafziliNo, SVisible) VALUES (%1, '%2', '%3', 'عدد', "
            "'كارتن', "
            "12, 1, 10, 500, 450, 1, %4, 1601, 0, 1)");
        QVERIFY(m_client.sql(insert.arg(1).arg(QStringLiteral("قلم"), QStringLiteral("A")).arg(1)));
        QVERIFY(m_client.sql(insert.arg(2).arg(QStringLiteral("دفتر"), QStringLiteral("B")).arg(1)));
        QVERIFY(m_client.sql(insert.arg(3).arg(QStringLiteral("كيف"), QStringLiteral("C")).arg(1)));
        QVERIFY(m_client.sql(insert.arg(4).arg(QStringLiteral("نصب"), QStringLiteral("D")).arg(0)));
        QVERIFY(m_client.sql(QStringLiteral("INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES "
                                            "(1, 1, 0.00001), (2, 1, 0.00001), (2, 2, 0.00001)")));
        QVERIFY(
            m_client.sql(QStringLiteral("INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum) "
                                        "VALUES (1, 1, 3, 1, 1)")));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(QStringLiteral("ADMIN"), QString()), 1);
    }
    void cleanupTestCase() { m_client.stop(); }

    // Stock 0.00001 hides, in the period file at once; 0.00002 (two
    // storages) refuses with shared message 25. The item then leaves the
    // list of existing items.
    void hideByStock_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("visible");
        QTest::newRow("0.00001 hides")
            << 1 << QByteArray("Yes") << QStringLiteral("آيا رديف انتخاب شده و کليه اسناد وابسته حذف شود؟")
            << "0";
        QTest::newRow("0.00002 stays")
            << 2 << QByteArray("OK") << QStringLiteral("رديف اطلاعاتي مورد نظر داراي موجودي مي باشد.") << "1";
    }
    void hideByStock()
    {
        QFETCH(int, item);
        QFETCH(QByteArray, button);
        QFETCH(QString, shown);
        QFETCH(QString, visible);
        TItemModifyForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ClientDataSet *items = m_client.dm().StorageT;
        QVERIFY(items->Locate(QStringLiteral("ItemID"), item));
        QStringList texts;
        ModalScript script;
        script.box(button.constData(), &texts);
        form.N2Click();
        QCOMPARE(withoutTitles(texts), QStringList{shown});
        QCOMPARE(column(item, "SVisible"), visible);
        QCOMPARE(items->Locate(QStringLiteral("ItemID"), item), visible == QLatin1String("1"));
        QCOMPARE(items->ChangeCount(), 0);
        if (visible == QLatin1String("0"))
            QVERIFY(m_client.sql(QStringLiteral("UPDATE Storage SET SVisible=1 WHERE ItemID=1")));
    }

    // The group of an item used in an invoice row is fixed; a service shows
    // its revenue account and "مبلغ:".
    void setUpByItem()
    {
        TItemModifyForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ClientDataSet *items = m_client.dm().StorageT;
        auto *groups = child<QComboBox>(&form, "DBLookupComboBox1");
        QVERIFY(items->Locate(QStringLiteral("ItemID"), 3));
        QVERIFY(!groups->isEnabled());
        QVERIFY(items->Locate(QStringLiteral("ItemID"), 2));
        QVERIFY(groups->isEnabled());
        QVERIFY(child<QWidget>(&form, "DBEdit9")->isEnabled());
        QVERIFY(items->Locate(QStringLiteral("ItemID"), 4));
        QVERIFY(!child<QWidget>(&form, "DBEdit9")->isEnabled());
        QCOMPARE(child<QLabel>(&form, "Label8")->text(), QStringLiteral("مبلغ:"));
        QVERIFY(!child<QLabel>(&form, "Label16")->text().isEmpty());
        ClientFixture::screenshot(&form, "itemmodifyform1");
    }

    // An item left with an empty name while another is saved: message 3 on
    // that item, nothing applied; once mended, both are applied.
    void saveChecksEveryChangedItem()
    {
        TItemModifyForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ClientDataSet *items = m_client.dm().StorageT;
        auto *name = child<QLineEdit>(&form, "DBEdit1");
        auto *model = child<QLineEdit>(&form, "DBEdit2");
        QVERIFY(items->Locate(QStringLiteral("ItemID"), 2));
        retype(name, QString());
        QVERIFY(items->Locate(QStringLiteral("ItemID"), 1)); // the empty name is posted unchecked
        retype(model, QStringLiteral("A2"));

        QStringList texts;
        ModalScript first;
        first.box("Yes", &texts).box("OK", &texts);
        form.BitBtn3Click();
        QCOMPARE(withoutTitles(texts),
                 (QStringList{QStringLiteral("آيا كليه تغييرات انجام شده ثبت شود؟"),
                              QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.")}));
        QCOMPARE(items->FieldByName(QStringLiteral("ItemID")).AsInteger(), 2);
        QCOMPARE(form.focusWidget(), name);
        QCOMPARE(column(2, "ItemName"), QStringLiteral("دفتر"));
        QCOMPARE(column(1, "Model"), QStringLiteral("A"));

        retype(name, QStringLiteral("دفتر2"));
        texts.clear();
        ModalScript second;
        second.box("Yes", &texts).box("OK", &texts);
        form.BitBtn3Click();
        QCOMPARE(withoutTitles(texts).value(1), QStringLiteral("تغييرات مورد نظر ثبت شد"));
        QCOMPARE(column(2, "ItemName"), QStringLiteral("دفتر2"));
        QCOMPARE(column(1, "Model"), QStringLiteral("A2"));
        QCOMPARE(items->ChangeCount(), 0);
    }

    // Typed by keys: a unit ratio of 0 is refused with message 121 and the
    // ratio's reason, nothing applied; a retail price typed "1500.75" (prices
    // are whole rials) or "-480,000" is refused where it stands, nothing
    // saved, never as 1,500 nor the digits joined (150,075); "1500" then is.
    void typedRatioAndPrice()
    {
        TItemModifyForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        ClientDataSet *items = m_client.dm().StorageT;
        QVERIFY(items->Locate(QStringLiteral("ItemID"), 3));
        auto *ratio = child<QLineEdit>(&form, "DBEdit5");
        auto *price = child<QLineEdit>(&form, "DBEdit8");
        auto *save = child<QPushButton>(&form, "BitBtn3");
        typeOver(ratio, QStringLiteral("0"));
        QStringList texts;
        answer({"Yes", "OK"}, &texts);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(texts.size(), 2);
        QCOMPARE(texts.at(1), unitRatioReason() + QStringLiteral(" امکان ثبت وجود ندارد."));
        QCOMPARE(form.focusWidget(), ratio);
        QCOMPARE(column(3, "Div1").toDouble(), 12.0);

        form.activateWindow(); // back from the message box
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString stored = column(3, "SelPrice");
        for (const QString &typed : {QStringLiteral("1500.75"), QStringLiteral("-480,000")}) {
            typeOver(price, typed);
            typeOver(ratio, QStringLiteral("6"));
            QCOMPARE(price->text(), typed);
            const DialogWatch noBox;
            QTest::mouseClick(save, Qt::LeftButton);
            QTRY_COMPARE(form.focusWidget(), price);
            QVERIFY(!price->accessibleDescription().isEmpty());
            QVERIFY(!noBox.shown());
            QCOMPARE(column(3, "SelPrice"), stored);
        }
        typeOver(price, QStringLiteral("1500"));
        typeOver(ratio, QStringLiteral("6")); // leaving the price shows what it holds
        QCOMPARE(price->text(), QStringLiteral("1,500"));
        texts.clear();
        answer({"Yes", "OK"}, &texts);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(texts.size(), 2);
        QCOMPARE(texts.at(1), QStringLiteral("تغييرات مورد نظر ثبت شد"));
        QCOMPARE(column(3, "SelPrice"), QStringLiteral("1500"));
        QCOMPARE(column(3, "Div1").toDouble(), 6.0);
    }

    // The list read, a purchase then moves item 2's running mean cost: its
    // new price is saved all the same. Another operator then
    // changes item 3's price: this window's price for it is refused with
    // the server's reason and the other's price stays.
    void priceOverAnotherChange()
    {
        QVERIFY(m_client.sql(QStringLiteral("UPDATE Storage SET SVisible = 1 WHERE ItemID IN (2, 3)")));
        TItemModifyForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        ClientDataSet *items = m_client.dm().StorageT;
        auto *ratio = child<QLineEdit>(&form, "DBEdit5");
        auto *price = child<QLineEdit>(&form, "DBEdit8");
        auto *save = child<QPushButton>(&form, "BitBtn3");
        // Into `shown` the texts of the messages the save showed, `count` of them.
        const auto savePrice = [&](int item, const QString &typed, qsizetype count, QStringList *shown) {
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QVERIFY(items->Locate(QStringLiteral("ItemID"), item));
            typeOver(price, typed);
            typeOver(ratio, ratio->text()); // leaves the price
            QStringList texts;
            answer(
                QStringList{QStringLiteral("Yes"), QStringLiteral("OK"), QStringLiteral("OK")}.mid(0, count),
                &texts);
            QTest::mouseClick(save, Qt::LeftButton);
            QTRY_COMPARE(texts.size(), count);
            *shown = withoutTitles(texts);
        };

        QVERIFY(m_client.sql(QStringLiteral("UPDATE Storage SET MidP = 410.5, PNum = 7 WHERE ItemID = 2")));
        QStringList shown;
        savePrice(2, QStringLiteral("650"), 2, &shown);
        QCOMPARE(shown.last(), QStringLiteral("تغييرات مورد نظر ثبت شد"));
        QCOMPARE(column(2, "SelPrice"), QStringLiteral("650"));
        QCOMPARE(column(2, "MidP").toDouble(), 410.5);

        QVERIFY(m_client.sql(QStringLiteral("UPDATE Storage SET SelPrice = 777 WHERE ItemID = 3")));
        savePrice(3, QStringLiteral("900"), 3, &shown);
        QCOMPARE(shown.last(),
                 QStringLiteral("اين رديف پس از خوانده شدن توسط كاربر ديگري تغيير كرده يا حذف شده "
                                "است؛ اطلاعات را دوباره بخوانيد."));
        QCOMPARE(column(3, "SelPrice"), QStringLiteral("777"));
        items->CancelUpdates();
    }
};

QTEST_MAIN(TstItemModify)
#include "tst_itemmodify.moc"
