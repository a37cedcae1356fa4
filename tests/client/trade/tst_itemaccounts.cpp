// The new-goods window's "معرفي خدمات" button follows the main menu's item
// of the operator's level; the revenue account of a service is chosen in
// the ledger picker among groups of the income kind only, in the services
// window and in the item modification window.

#include "client/shell/windowregistry.h"
#include "client/trade/items/itemmodifyform1.h"
#include "client/trade/items/newitemform1.h"
#include "client/trade/items/newkhadamatform1.h"
#include "platform/core/dataset/clientdataset.h"
#include "tests/support/clientfixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;

class TstItemAccounts : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    QList<QPair<int, int>> m_pickerKinds; // the kinds each picker was given

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(QStringLiteral("سال مالي 1405"), 14050101, 14051229, &error),
                 qPrintable(error));
        QVERIFY(m_client.sql(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, "
                                            "Div1, SelPrice, CollSelPrice, MinColl, "
                                            "Kind, MoienNo, SVisible) VALUES (1, 'نصب', '-', 'عدد', 'عدد', "
                                            "1, 500, 500, 1000000, 0, 1601, 1)")));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(QStringLiteral("ADMIN"), QString()), 1);
        // The ledger picker stands in: it notes its kinds and is cancelled,
        // so the account stays.
        Windows().add(QStringLiteral("TSelectMoienForm1"), [this](QWidget *parent) {
            auto *picker = new QDialog(parent);
            QTimer::singleShot(0, picker, [this, picker] {
                m_pickerKinds << qMakePair(picker->property("Kind1").toInt(),
                                           picker->property("Kind2").toInt());
                picker->reject();
            });
            return picker;
        });
    }
    void cleanupTestCase() { m_client.stop(); }

    void servicesButtonFollowsTheMenu_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::newRow("offered") << true;
        QTest::newRow("not offered") << false;
    }
    void servicesButtonFollowsTheMenu()
    {
        QFETCH(bool, offered);
        QStringList asked;
        m_client.dm().MenuItemEnabled = [&asked, offered](const QString &item) {
            asked << item;
            return offered;
        };
        Tnewitemform1 form;
        auto *services = child<QPushButton>(&form, "BitBtn3");
        QVERIFY(services->isEnabled()); // the design value before the first showing
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(services->isEnabled(), offered);
        form.reset();
        QCOMPARE(services->isEnabled(), offered);
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first(), QStringLiteral("N152"));
        form.close();
        m_client.dm().MenuItemEnabled = [](const QString &) { return true; };
    }

    // Both windows offer the income groups only, and a cancelled picker
    // keeps the account, whose name stays shown. The first picker of the
    // session opens on the default account's group.
    void revenueAccountOfIncomeGroups()
    {
        m_pickerKinds.clear();
        TNewKhadamatForm1 services;
        services.show();
        QVERIFY(QTest::qWaitForWindowExposed(&services));
        services.SpeedButton1Click();
        QCOMPARE(services.moien(), 1601);
        QVERIFY(!child<QLabel>(&services, "Label7")->text().isEmpty());

        TItemModifyForm1 modify;
        modify.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modify));
        QVERIFY(m_client.dm().StorageT->Locate(QStringLiteral("ItemID"), 1));
        modify.BitBtn6Click();
        QCOMPARE(m_client.dm().StorageT->FieldByName(QStringLiteral("MoienNo")).AsInteger(), 1601);
        QCOMPARE(m_pickerKinds, (QList<QPair<int, int>>{{1, 1}, {1, 1}}));
        QCOMPARE(m_client.dm().MoienQuery2->ParamByName(QStringLiteral("coll")).Value().toInt(), 16);
    }
};

QTEST_MAIN(TstItemAccounts)
#include "tst_itemaccounts.moc"
