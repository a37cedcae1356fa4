// The chart's windows against the real server program: a new ledger
// account numbered by the server, a title the group has already refused,
// the ledger picker's group kinds and the detail-account picker.

#include "client/ledger/chart/codeform1.h"
#include "client/ledger/chart/newmoienform1.h"
#include "client/ledger/chart/newtafziliform1.h"
#include "client/ledger/chart/selectmoienform1.h"
#include "client/ledger/windows.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "common/ui/tmb.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

class TstChartWindows : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    QStringList rows(const QString &statement) { return m_client.rows(statement); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, QString()), 1);
        State.UserAccessLevel = 1;
        registerLedgerWindows();
    }

    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }

    // Under the expense group 12 the first ledger account is 1201, shown
    // with client message 32; the same title again is shared message 6.
    void newLedgerAccount()
    {
        TNewMoienForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *group = child<TDBLookupFrame1>(form, "DBLookupFrame11");
        group->DBLookupComboBox1->setKeyValue(12);
        group->Edit1->setText(group->DBLookupComboBox1->Text());
        QVERIFY(!group->Edit1->text().isEmpty());
        child<QLineEdit>(form, "Edit2")->setText(u"اجاره"_s);
        QString question, number;
        // The question, then the number it gave: the second box is awaited
        // only once the first has closed.
        onDialog([&](TMB *d) {
            question = label(d);
            button(d, "Yes")->click();
            // The question is hidden once answered: the next visible box is
            // the number.
            onDialog([&](TMB *n) {
                number = label(n);
                button(n, "OK")->click();
            });
        });
        form.BitBtn1Click();
        QCOMPARE(question, u"آيا اطلاعات ثبت شود؟"_s);
        QCOMPARE(number, u"شماره حساب = 1201"_s);
        QCOMPARE(rows(u"SELECT Moien, Coll, MoienName FROM Moien WHERE Coll = 12"_s),
                 QStringList{u"1201 12 اجاره"_s});

        group->DBLookupComboBox1->setKeyValue(12);
        group->Edit1->setText(group->DBLookupComboBox1->Text());
        child<QLineEdit>(form, "Edit2")->setText(u"اجاره"_s);
        QString shown;
        answerNext(&shown, "OK");
        form.BitBtn1Click();
        QCOMPARE(shown, u"رديف اطلاعاتي مورد نظر هم اکنون موجود است."_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM Moien WHERE Coll = 12"_s), QStringList{u"1"_s});
        form.close();
    }

    // The picker lists ledger accounts only of a group of its two kinds.
    void pickerRefusesOtherKinds()
    {
        DM1->CollQuery1->Close();
        DM1->CollQuery1->ParamByName(u"X"_s).setValue(u"%"_s);
        DM1->CollQuery1->Open();
        TSelectMoienForm1 picker;
        picker.Kind1 = 1;
        picker.Kind2 = -1;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        auto *group = child<TDBLookupFrame1>(picker, "DBLookupFrame12");
        group->DBLookupComboBox1->setKeyValue(10);
        QString shown;
        answerNext(&shown, "OK");
        QVERIFY(!picker.DBLookupFrame11Enter());
        QCOMPARE(shown, u"امكان انتخاب اين حساب كل  وجود ندارد."_s);
        group->DBLookupComboBox1->setKeyValue(12);
        QVERIFY(picker.DBLookupFrame11Enter());
        QVERIFY(DM1->MoienQuery2->Locate(u"Moien"_s, 1201));
        picker.close();
        DM1->CollQuery1->Close();
    }

    // The detail-account picker over a ledger account's visible detail
    // accounts: the chosen row's number, 0 when cancelled or when there is
    // none to choose.
    void detailPicker()
    {
        sql(u"INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) VALUES "
            "(1101, 1, 'الف', '10', 1), (1101, 2, 'ب', '20', 1), (1101, 3, 'پنهان', '30', 0)"_s);
        const auto pick = [](bool ok) {
            QTimer::singleShot(50, [ok] {
                auto *picker = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(picker);
                QCOMPARE(picker->objectName(), u"SelectTafziliForm1"_s);
                auto *grid = picker->findChild<QTableView *>(u"DBGrid1"_s);
                QCOMPARE(grid->model()->rowCount(), 2);
                QTest::keyClicks(grid, u"2"_s);
                if (ok)
                    picker->accept();
                else
                    picker->reject();
            });
        };
        pick(true);
        QCOMPARE(DM1->SelectTafzili(1101), 2);
        pick(false);
        QCOMPARE(DM1->SelectTafzili(1101), 0);
        QCOMPARE(DM1->SelectTafzili(1001), 0);
    }
    // The first detail account of a ledger account is number 1 coded "1";
    // a title the ledger account has is shared message 6; an empty title
    // client message 3.
    void newDetailAccount()
    {
        TNewTafziliForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        child<TDBLookupFrame1>(form, "DBLookupFrame12")->DBLookupComboBox1->setKeyValue(16);
        form.DBLookupFrame11Enter();
        auto *ledger = child<TDBLookupFrame1>(form, "DBLookupFrame11");
        ledger->DBLookupComboBox1->setKeyValue(1605);
        form.FillGrid();
        QCOMPARE(child<QTableView>(form, "DBGrid1")->model()->rowCount(), 0);
        auto *title = child<QLineEdit>(form, "Edit1");
        title->setText(u"حمل 'كالا'"_s);
        QString shown;
        answerNext(&shown);
        form.BitBtn1Click();
        QCOMPARE(shown, u"آيا اطلاعات  ثبت شود؟"_s);
        QCOMPARE(rows(u"SELECT MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible FROM Tafzili "
                      "WHERE MoienNo = 1605"_s),
                 QStringList{u"1605 1 حمل 'كالا' 1 1"_s});
        QCOMPARE(child<QTableView>(form, "DBGrid1")->model()->rowCount(), 1);

        title->setText(u"حمل 'كالا'"_s);
        answerNext(&shown, "OK");
        form.BitBtn1Click();
        QCOMPARE(shown, u"رديف اطلاعاتي مورد نظر هم اکنون موجود است."_s);
        title->clear();
        answerNext(&shown, "OK");
        form.BitBtn1Click();
        QCOMPARE(shown, u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM Tafzili WHERE MoienNo = 1605"_s), QStringList{u"1"_s});
        form.close();
    }
    // The chart window: each pop-up offers what the current row's guards
    // allow; hiding is an edit applied with "ثبت تغييرات"; a refused edit
    // shows client message 1 and the window stays open; "انصراف" drops the
    // edits.
    void chartWindow()
    {
        TCodeForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto offered = [](QMenu *m) {
            QString s;
            for (const char *name : {"Delete", "Hide", "Unhide"})
                s += m->findChild<QAction *>(QLatin1String(name))->isEnabled() ? u'1' : u'0';
            return s;
        };
        QVERIFY(DM1->Coll->Locate(u"Coll"_s, 12));
        form.PopupMenu1Popup();
        QCOMPARE(offered(form.PopupMenu1), u"010"_s); // a ledger account under it
        QVERIFY(DM1->Moien->Locate(u"Moien"_s, 1201));
        form.PopupMenu2Popup();
        QCOMPARE(offered(form.PopupMenu2), u"110"_s);
        form.PopupMenu2->findChild<QAction *>(u"Hide"_s)->trigger();
        form.PopupMenu2Popup();
        QCOMPARE(offered(form.PopupMenu2), u"101"_s);
        form.BitBtn1Click();
        QCOMPARE(rows(u"SELECT mvisible FROM Moien WHERE Moien = 1201"_s), QStringList{u"0"_s});

        QVERIFY(DM1->Coll->Locate(u"Coll"_s, 16));
        QVERIFY(DM1->Moien->Locate(u"Moien"_s, 1605));
        form.PopupMenu2Popup();
        QCOMPARE(offered(form.PopupMenu2), u"010"_s); // detail accounts under it
        QCOMPARE(DM1->Tafzili->RecordCount(), 1);
        form.PopupMenu3Popup();
        QCOMPARE(offered(form.PopupMenu3), u"110"_s);
        sql(u"INSERT INTO Storage (ItemID, ItemName, MoienNo, TafziliNo) VALUES (90, 'i', 1605, 1)"_s);
        form.PopupMenu3Popup();
        QCOMPARE(offered(form.PopupMenu3), u"010"_s);

        // A title another operator changed meanwhile: refused, reported,
        // the window kept open.
        QVERIFY(DM1->Moien->Locate(u"Moien"_s, 1605));
        DM1->Moien->Edit();
        DM1->Moien->FieldByName(u"MoienName"_s).setAsString(u"عنوان تازه"_s);
        DM1->Moien->Post();
        sql(u"UPDATE Moien SET MoienName = 'ديگري' WHERE Moien = 1605"_s);
        QString shown;
        answerNext(&shown, "OK");
        form.BitBtn2Click();
        QCOMPARE(shown, u"امكان ثبت اطلاعات وجود ندارد"_s);
        QVERIFY(form.isVisible());
        form.BitBtn3Click();
        QVERIFY(!form.isVisible());
        QCOMPARE(DM1->Moien->Active(), false);
        QCOMPARE(rows(u"SELECT MoienName FROM Moien WHERE Moien = 1605"_s), QStringList{u"ديگري"_s});
    }
};

QTEST_MAIN(TstChartWindows)
#include "tst_chartwindows.moc"
