// The chart's windows against the real server program: a new ledger
// account numbered by the server, a title the group has already refused,
// the ledger picker's group kinds, the detail-account picker, and the chart
// window's delete of a detail account another operator has just posted to.

#include "client/ledger/chart/codeform1.h"
#include "client/ledger/chart/newmoienform1.h"
#include "client/ledger/chart/newtafziliform1.h"
#include "client/ledger/chart/selectmoienform1.h"
#include "client/ledger/windows.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "common/core/password.h"
#include "common/ui/tmb.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/modalscript.h"
#include "tests/support/persiankeys.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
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

    void sql(const QString &statement, const QVariantList &binds = {})
    {
        QVERIFY(m_client.sql(statement, binds));
    }

    // The row of a grid whose cell in the "کد" column shows `code`; -1 for none.
    static int rowOfCode(QTableView *grid, const QString &code)
    {
        QAbstractItemModel *m = grid->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->headerData(c, Qt::Horizontal).toString() != u"کد"_s)
                continue;
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, c).data().toString() == code)
                    return r;
        }
        return -1;
    }
    // Clicks the row of a grid that shows `code`; the point clicked.
    static QPoint clickRow(QTableView *grid, const QString &code)
    {
        const int row = rowOfCode(grid, code);
        if (row < 0)
            return QPoint();
        const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        return at;
    }
    QStringList rows(const QString &statement) { return m_client.rows(statement); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        // Operator 7 posts from a connection of its own.
        sql(u"INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
            "VALUES (7, 'OP7', ?, 'O', 'P', 1)"_s,
            {GetPassword1(u"OP7"_s, u"PW"_s)});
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
        ClientFixture::screenshot(&form, "newmoienform1");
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
        ClientFixture::screenshot(&form, "newtafziliform1");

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
    // A ledger account's code typed over in the chart window in Persian
    // digits (the program's Persian key map on) is saved in Latin ones.
    void chartCodeInPersianDigits()
    {
        const PersianKeys persian;
        sql(u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (1207, 12, 'آب', '1207', 1)"_s);
        TCodeForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *groups = child<QTableView>(form, "DBGrid1");
        auto *ledgers = child<QTableView>(form, "DBGrid2");
        QVERIFY(!clickRow(groups, u"12"_s).isNull());
        QTRY_VERIFY(rowOfCode(ledgers, u"1207"_s) >= 0);
        QAbstractItemModel *m = ledgers->model();
        int column = 0;
        while (m->headerData(column, Qt::Horizontal).toString() != u"کد"_s)
            ++column;
        const QModelIndex cell = m->index(rowOfCode(ledgers, u"1207"_s), column);
        QTest::mouseClick(ledgers->viewport(), Qt::LeftButton, {}, ledgers->visualRect(cell).center());
        QTest::keyClick(ledgers, Qt::Key_F2);
        const QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeKeys(editor, u"۱۲۷۰"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!editor || !editor->isVisible());
        clickOn(child<QPushButton>(form, "BitBtn1"));
        QTRY_COMPARE(rows(u"SELECT MoienCode FROM Moien WHERE Moien = 1207"_s), QStringList{u"1270"_s});
        QVERIFY(rowOfCode(ledgers, u"1270"_s) >= 0);
        form.close();
    }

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
        // The hidden account's row is silver; a click on a title sorts by
        // that column.
        QVERIFY(DM1->Moien->Locate(u"Moien"_s, 1201));
        QAbstractItemModel *ledgers = child<QTableView>(form, "DBGrid2")->model();
        QCOMPARE(ledgers->index(DM1->Moien->RecNo() - 1, 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(192, 192, 192));
        auto *groups = child<QTableView>(form, "DBGrid1");
        for (int c = 0; c < groups->model()->columnCount(); ++c)
            if (groups->model()->headerData(c, Qt::Horizontal).toString() == u"کد"_s)
                emit groups->horizontalHeader()->sectionClicked(c);
        QVERIFY(DM1->Coll->IndexFieldNames().contains(u"CollCode"_s, Qt::CaseInsensitive));
        ClientFixture::screenshot(&form, "codeform1");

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

    // The chart window offers "حذف" on detail account 1604/1, which nothing
    // names when its menu opens; operator 7, at another computer, posts a
    // voucher to it before the item is chosen. The delete is refused with
    // the reason, naming the voucher, and the account stays listed.
    void deleteOfADetailAccountPostedToMeanwhile()
    {
        sql(u"INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) "
            "VALUES (1604, 1, 'باربري', '1', 1)"_s);
        TCodeForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *groups = child<QTableView>(form, "DBGrid1");
        auto *ledgers = child<QTableView>(form, "DBGrid2");
        auto *details = child<QTableView>(form, "DBGrid3");
        QVERIFY(!clickRow(groups, u"16"_s).isNull());
        QTRY_VERIFY(rowOfCode(ledgers, u"1604"_s) >= 0);
        clickRow(ledgers, u"1604"_s);
        QTRY_COMPARE(details->model()->rowCount(), 1);
        const QPoint at = clickRow(details, u"1"_s);
        QCOMPARE(DM1->Tafzili->FieldByName(u"MoienNo"_s).AsInteger(), 1604);

        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, details->viewport()->mapToGlobal(at));
        QApplication::sendEvent(details->viewport(), &menuKey);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *remove = menu->findChild<QAction *>(u"Delete"_s);
        QVERIFY(remove->isEnabled());

        WireClient other;
        QString error;
        QVERIFY2(other.connectToServer(u"127.0.0.1"_s, m_client.serverPort(), loadServerKey(serverKeyPath()),
                                       &error),
                 qPrintable(error));
        QVariantList login{u"OP7"_s, u"PW"_s};
        QCOMPARE(other.call(u"Login"_s, login).toInt(), 7);
        QVariantList none;
        other.call(u"InitNewSanad"_s, none);
        for (QVariantList row : {QVariantList{1, -1, u"700000"_s, 1604, 1, u"باربري"_s},
                                 QVariantList{2, -1, u"-700000"_s, 1001, 0, u"باربري"_s}})
            other.call(u"AccDetailCatchAddRecord"_s, row);
        const int sanad = other.call(u"SaveCatchSanad"_s, none).toInt();
        QVERIFY(sanad > 0);

        {
            BoxAnswers answers{{"Yes"}, {"OK"}};
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
            QTRY_VERIFY2(answers.allUsed(), qPrintable(answers.shown.join(u'|')));
            QCOMPARE(
                answers.shown,
                (QStringList{
                    u"آيا رديف انتخاب شده حذف شود؟"_s,
                    u"اين حساب تفصيلي در سند شماره %1 آمده است و حذف نمي شود، امکان ثبت وجود ندارد."_s.arg(
                        sanad)}));
        }
        QCOMPARE(rows(u"SELECT TafziliName FROM Tafzili WHERE MoienNo = 1604 AND TafziliNo = 1"_s),
                 QStringList{u"باربري"_s});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = %1"_s.arg(sanad)),
                 QStringList{u"2"_s});
        QTRY_COMPARE(details->model()->rowCount(), 1);
        form.close();
    }
};

QTEST_MAIN(TstChartWindows)
#include "tst_chartwindows.moc"
