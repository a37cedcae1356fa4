// The hidden-accounts and storage-rights windows against the real server
// program: what they show, what their commands write, and what the server
// refuses an operator who is not an administrator.

#include "client/admin/access/accesslevelform1.h"
#include "client/admin/access/modifyuserform1.h"
#include "client/admin/access/moienaccessform1.h"
#include "client/admin/access/staccessform1.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "common/ui/catalogue.h"
#include "common/ui/tmb.h"
#include "platform/core/datasources.h"
#include "platform/ui/fonts.h"
#include "server/db/schema/template.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

class TstAccessWindows : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    QStringList rows(const QString &statement) { return m_client.rows(statement); }
    void login(const QString &user, const QString &password, int userId)
    {
        QCOMPARE(m_client.login(user, password), userId);
    }

    // The grid's row of a ledger account; -1 when it is not listed.
    static int rowOf(QTableView *grid, int moien)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toInt() == moien)
                return r;
        return -1;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(QStringLiteral("سال مالي 1403"), 14030101, 14031229, &error),
                 qPrintable(error));
        sql(u"INSERT OR REPLACE INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) "
            "VALUES (2, 'فروشندگان', '', ''), (3, 'انبارداران', '', '')"_s);
        QSqlQuery q(m_client.db());
        QVERIFY(q.prepare(QStringLiteral(
            "INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
            "VALUES (2, 'CLERK', ?, 'First', 'Last', 2)")));
        q.addBindValue(GetPassword1(QStringLiteral("CLERK"), QStringLiteral("PW")));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        sql(u"INSERT OR REPLACE INTO StName (StorageNo, StName) VALUES (2, 'انبار شعبه'), (3, 'انبار قطعات')"_s);

        QVERIFY2(m_client.startServer(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_client.stop(); }

    void init() { login(QStringLiteral("ADMIN"), QString(), 1); }

    // Show lists every account with its state for the chosen level, the
    // hidden ones on light red; double clicks flip rows; Confirm writes the
    // level's rows and no other level's.
    void hiddenAccountsShownToggledSaved()
    {
        const QStringList accounts = rows(QStringLiteral("SELECT Moien FROM Moien ORDER BY Moien LIMIT 3"));
        QCOMPARE(accounts.size(), 3);
        const int a = accounts.at(0).toInt(), b = accounts.at(1).toInt(), c = accounts.at(2).toInt();
        sql(QStringLiteral("DELETE FROM MoienAccess"));
        sql(QStringLiteral("INSERT INTO MoienAccess (Moien, AccessLevel) VALUES (%1, 2), (%2, 2), (%1, 3)")
                .arg(a)
                .arg(c));

        TMoienAccessForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *combo = child<QComboBox>(&form, "DBLookupComboBox1");
        QCOMPARE(combo->currentData().toInt(), 2);
        form.BitBtn3Click();
        auto *grid = child<QTableView>(&form, "DBGrid1");
        const int total = rows(QStringLiteral("SELECT COUNT(*) FROM Moien")).first().toInt();
        QCOMPARE(grid->model()->rowCount(), total);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), u"کد"_s);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), u"عنوان"_s);
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), u"دسترسي"_s);
        const auto mark = [&](int moien) {
            return grid->model()->index(rowOf(grid, moien), 2).data().toString();
        };
        const auto paint = [&](int moien) {
            return grid->model()->index(rowOf(grid, moien), 1).data(Qt::BackgroundRole);
        };
        QCOMPARE(mark(a), u"ندارد"_s);
        QCOMPARE(mark(b), u"دارد"_s);
        QCOMPARE(paint(a).value<QColor>(), QColor(255, 157, 157));
        QVERIFY(!paint(b).isValid());
        QCOMPARE(grid->model()->index(rowOf(grid, b), 1).data().toString(),
                 rows(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = %1").arg(b)).first());

        // Show a again, hide b; c stays hidden.
        form.DBGrid1DblClick(grid->model()->index(rowOf(grid, a), 1));
        form.DBGrid1DblClick(grid->model()->index(rowOf(grid, b), 0));
        QCOMPARE(mark(a), u"دارد "_s);
        QCOMPARE(mark(b), u"ندارد"_s);
        QVERIFY(!paint(a).isValid());
        QCOMPARE(paint(b).value<QColor>(), QColor(255, 157, 157));
        ClientFixture::screenshot(&form, "moienaccessform1");
        form.BitBtn1Click();
        QCOMPARE(rows(QStringLiteral("SELECT Moien FROM MoienAccess WHERE AccessLevel = 2 ORDER BY Moien")),
                 (QStringList{QString::number(b), QString::number(c)}));
        QCOMPARE(rows(QStringLiteral("SELECT Moien FROM MoienAccess WHERE AccessLevel = 3")),
                 QStringList{QString::number(a)});
        QVERIFY(form.isVisible());

        // Another level closes the grid; Confirm then writes nothing.
        combo->setCurrentIndex(combo->findData(3));
        QCOMPARE(grid->model()->rowCount(), 0);
        form.BitBtn1Click();
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM MoienAccess")), QStringList{u"3"_s});
        form.BitBtn3Click();
        QCOMPARE(mark(a), u"ندارد"_s);
        QCOMPARE(mark(b), u"دارد"_s);
        form.close();
    }

    // Every label of the access windows names its input as a screen reader
    // reads it (the input's accessible name is the label's caption); no edit
    // or list box is left without a name.
    void labelsNameTheirInputs()
    {
        TAccessLevelForm1 levels;
        TModifyUserForm1 operators;
        TMoienAccessForm1 accounts;
        TStAccessForm1 storages;
        for (QDialog *form : std::initializer_list<QDialog *>{&levels, &operators, &accounts, &storages}) {
            form->ensurePolished();
            int named = 0;
            for (QLabel *label : form->findChildren<QLabel *>()) {
                if (!label->buddy())
                    continue;
                QAccessibleInterface *input = QAccessible::queryAccessibleInterface(label->buddy());
                QVERIFY(input);
                QCOMPARE(input->text(QAccessible::Name), label->text().remove(u'&'));
                ++named;
            }
            QVERIFY2(named > 0, form->metaObject()->className());
            for (QWidget *w : form->findChildren<QWidget *>()) {
                if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w))
                    continue;
                if (qobject_cast<QComboBox *>(w->parentWidget()) || w->objectName().isEmpty())
                    continue; // a combo box's own list and line edit
                QAccessibleInterface *input = QAccessible::queryAccessibleInterface(w);
                QVERIFY2(!input->text(QAccessible::Name).isEmpty(),
                         qPrintable(QStringLiteral("%1 %2").arg(
                             QString::fromLatin1(form->metaObject()->className()), w->objectName())));
            }
        }
    }

    // The operator name and the passwords take the keys in English while
    // they have the focus; the Persian map the user had holds again in the
    // name beside them and, once the window is closed by Escape, in the next
    // window.
    void namesEnglishOnlyWhileFocused()
    {
        TMB::SetPersian();
        State.UserIsAdministrator = true;                                      // the names can be edited
        const QString persianName = QString::fromUtf16(u"\u0639\u0644\u06CC"); // "ugd" on the Persian map
        {
            TModifyUserForm1 operators;
            operators.show();
            operators.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&operators));
            auto *password = child<QLineEdit>(&operators, "Edit5");
            auto *operatorName = child<QLineEdit>(&operators, "DBEdit3");
            auto *firstName = child<QLineEdit>(&operators, "DBEdit2");
            typeOver(password, u"ugd"_s);
            QCOMPARE(password->text(), u"UGD"_s);
            typeOver(operatorName, u"ugd"_s);
            QCOMPARE(operatorName->text().toUpper(), u"UGD"_s);
            typeOver(firstName, u"ugd"_s);
            QCOMPARE(firstName->text(), persianName);
            QTest::mouseClick(password, Qt::LeftButton);
            QTest::keyClick(operators.windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(!operators.isVisible());
        }
        QDialog next;
        auto *name = new QLineEdit(&next);
        next.show();
        next.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&next));
        name->setFocus();
        for (const char key : {'u', 'g', 'd'})
            QTest::keyClick(next.windowHandle(), key);
        QCOMPARE(name->text(), persianName);
    }

    // Only an administrator reads and writes hidden accounts and storage
    // rights, whatever level the request names.
    void levelTwoIsRefused_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("write");
        QTest::newRow("list") << "MoienAccessList" << false;
        QTest::newRow("hide") << "HideMoien" << true;
        QTest::newRow("show") << "ShowMoien" << true;
    }
    void levelTwoIsRefused()
    {
        QFETCH(QString, statement);
        QFETCH(bool, write);
        sql(QStringLiteral("DELETE FROM MoienAccess"));
        sql(QStringLiteral("INSERT INTO MoienAccess (Moien, AccessLevel) SELECT MIN(Moien), 2 FROM Moien"));
        login(QStringLiteral("CLERK"), QStringLiteral("PW"), 2);
        ClientDataSet *ds = DM1->ClientDataSet1;
        ds->Close();
        ds->setCommandText(statement);
        ds->ParamByName(QStringLiteral("Level")).setValue(2);
        if (write)
            ds->ParamByName(QStringLiteral("Moien"))
                .setValue(rows(QStringLiteral("SELECT MAX(Moien) FROM Moien")).first().toInt());
        else
            ds->ParamByName(QStringLiteral("D")).setValue(u"دارد"_s);
        QString message;
        try {
            if (write)
                ds->Execute();
            else
                ds->Open();
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        }
        // Every refusal of rights reads as shared message 34.
        QVERIFY2(message == catalogueEntry(SharedMessage::NoAccess)->text(QString()), qPrintable(message));
        QVERIFY(!ds->Active());
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM MoienAccess")), QStringList{u"1"_s});
    }

    // The storage window of an operator who is not an administrator: its
    // Confirm is refused by the server, logged, shown as the server's reason
    // (shared message 34, the operator's level), and nothing is written.
    void levelTwoCannotApplyStorageRights()
    {
        sql(QStringLiteral("DELETE FROM StorageAccess"));
        login(QStringLiteral("CLERK"), QStringLiteral("PW"), 2);
        TStAccessForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.BitBtn1Click();
        QCOMPARE(DM1->StorageAccess->RecordCount(), 1);
        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        form.BitBtn3Click();
        QCOMPARE(shown, u"با توجه به سطح دسترسي شما،امكان دسترسي به اطلاعات خواسته شده وجود ندارد"_s);
        QVERIFY(form.isVisible());
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM StorageAccess")), QStringList{u"0"_s});
        form.close();
    }

    // Add (message 60 for a storage already listed, the cursor moving on),
    // remove and Confirm write exactly the level's rows; Cancel writes
    // nothing.
    void storageRightsAddRemoveConfirm()
    {
        sql(QStringLiteral("DELETE FROM StorageAccess"));
        sql(QStringLiteral("INSERT INTO StorageAccess (AccessLevel, StorageNo) VALUES (2, 1), (3, 1)"));
        auto form = std::make_unique<TStAccessForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *combo = child<QComboBox>(form.get(), "DBLookupComboBox1");
        auto *left = child<QTableView>(form.get(), "DBGrid1");
        auto *right = child<QTableView>(form.get(), "DBGrid2");
        QCOMPARE(combo->currentData().toInt(), 2);
        QCOMPARE(left->model()->rowCount(), 3);
        QCOMPARE(right->model()->rowCount(), 1);
        ClientDataSet *storages = DM1->StName;
        ClientDataSet *rights = DM1->StorageAccess;

        // Storage 1 is listed already.
        storages->First();
        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        form->BitBtn1Click();
        QCOMPARE(shown, u"انبار مورد نظر هم اكنون موجود است"_s);
        QCOMPARE(right->model()->rowCount(), 1);

        // Storages 2 and 3: the cursor moves on, past the last to Confirm.
        left->setCurrentIndex(left->model()->index(1, 0));
        QCOMPARE(storages->FieldByName(u"StorageNo"_s).AsInteger(), 2);
        form->BitBtn1Click();
        QCOMPARE(storages->FieldByName(u"StorageNo"_s).AsInteger(), 3);
        QCOMPARE(left->currentIndex().row(), 2);
        form->BitBtn1Click();
        QCOMPARE(right->model()->rowCount(), 3);
        // The storage's name is a field of the row the grid does not show.
        QCOMPARE(static_cast<GridBinding *>(right->model())->value(2, "StName"), QVariant(u"انبار قطعات"_s));
        QCOMPARE(form->focusWidget(), child<QPushButton>(form.get(), "BitBtn3"));

        // Remove storage 1 again.
        QVERIFY(rights->Locate(u"StorageNo"_s, 1));
        form->BitBtn2Click();
        QCOMPARE(right->model()->rowCount(), 2);
        ClientFixture::screenshot(form.get(), "staccessform1");
        form->BitBtn3Click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(rows(u"SELECT AccessLevel, StorageNo FROM StorageAccess ORDER BY AccessLevel, StorageNo"_s),
                 (QStringList{u"2 2"_s, u"2 3"_s, u"3 1"_s}));
        form.reset();

        // Cancel drops what was added.
        form = std::make_unique<TStAccessForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        combo = child<QComboBox>(form.get(), "DBLookupComboBox1");
        combo->setCurrentIndex(combo->findData(3));
        QCOMPARE(child<QTableView>(form.get(), "DBGrid2")->model()->rowCount(), 1);
        DM1->StName->Last();
        form->BitBtn1Click();
        QCOMPARE(child<QTableView>(form.get(), "DBGrid2")->model()->rowCount(), 2);
        child<QPushButton>(form.get(), "BitBtn4")->click();
        form.reset();
        QCOMPARE(rows(u"SELECT AccessLevel, StorageNo FROM StorageAccess ORDER BY AccessLevel, StorageNo"_s),
                 (QStringList{u"2 2"_s, u"2 3"_s, u"3 1"_s}));
    }

    // The administrators' level: nothing to edit, the label says why.
    void levelOneDisablesTheButtons()
    {
        TStAccessForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *combo = child<QComboBox>(&form, "DBLookupComboBox1");
        DM1->StName->Last();
        combo->setCurrentIndex(combo->findData(1));
        for (const char *b : {"BitBtn1", "BitBtn2", "BitBtn3"})
            QVERIFY2(!child<QPushButton>(&form, b)->isEnabled(), b);
        QVERIFY(child<QPushButton>(&form, "BitBtn4")->isEnabled());
        QVERIFY(child<QLabel>(&form, "Label3")->isVisible());
        QVERIFY(!child<QLabel>(&form, "Label2")->isVisible());
        QCOMPARE(child<QLabel>(&form, "Label3")->text(), u"مدير به كليه انبارها دسترسي دارد"_s);
        QCOMPARE(DM1->StName->RecNo(), 1);
        ClientFixture::screenshot(&form, "staccessform1-level1");
        combo->setCurrentIndex(combo->findData(2));
        for (const char *b : {"BitBtn1", "BitBtn2", "BitBtn3"})
            QVERIFY2(child<QPushButton>(&form, b)->isEnabled(), b);
        QVERIFY(!child<QLabel>(&form, "Label3")->isVisible());
        form.close();
    }
};

QTEST_MAIN(TstAccessWindows)
#include "tst_accesswindows.moc"
