// Item groups: the entry's check, when a group may be deleted and the
// chooser's filter text without widgets; then the window against the real
// server program: the next group number, a stored group with its three
// detail accounts, the delete item, the chooser.

#include "client/trade/choosers.h"
#include "client/trade/items/itemgroups.h"
#include "client/trade/items/stgroupform1.h"
#include "tests/client/trade/tradefixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace korvalis;
using namespace testing;

class TstItemGroups : public QObject
{
    Q_OBJECT

    TradeFixture m_f;

    // The grid's row of a group; -1 when it is not listed.
    static int rowOf(TStGroupForm1 &form, int number)
    {
        QAbstractItemModel *m = child<QTableView>(form, "DBGrid1")->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data(Qt::EditRole).toInt() == number)
                return r;
        return -1;
    }
    static void pick(TStGroupForm1 &form, int number, QItemSelectionModel::SelectionFlags how)
    {
        QTableView *grid = child<QTableView>(form, "DBGrid1");
        grid->selectionModel()->setCurrentIndex(grid->model()->index(rowOf(form, number), 0),
                                                how | QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    void entryNeedsATitle()
    {
        QVERIFY(firstFailingStGroupCheck({9, QString()}) == SharedMessage{2});
        QVERIFY(!firstFailingStGroupCheck({9, QStringLiteral("Tools")}));
    }

    void deletable()
    {
        QVERIFY(stGroupDeletable(9, false));
        QVERIFY(!stGroupDeletable(9, true));
        QVERIFY(!stGroupDeletable(0, false));
    }

    void chooserFilter()
    {
        const ChooserResult r = chooserResult(QStringLiteral("TafziliNo"), {3, 9}, 1);
        QCOMPARE(r.filter, QStringLiteral("TafziliNo=3 OR TafziliNo=9"));
        QCOMPARE(r.numbers, (QList<int>{3, 9}));
    }

    // The number of a new group is free under 1502 and 5101 too; storing it
    // writes the group and its three detail accounts; a used group and
    // group 0 offer no deletion.
    void editMode()
    {
        TStGroupForm1 form;
        int next = 0;
        whenShown(form, [&] {
            next = form.nextNumber();
            form.reject();
        });
        form.AddRemove();
        QCOMPARE(next, 1);

        m_f.rows(QStringLiteral("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode) "
                                "VALUES (1502, 7, 'x', '7')"));
        QStringList shown;
        whenShown(form, [&] {
            next = form.nextNumber();
            // An empty title is refused with shared message 2.
            answer({"OK"}, &shown);
            form.BitBtn1Click();
            m_f.rows(QStringLiteral("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode) "
                                    "VALUES (5101, 8, 'x', '8')"));
            child<QPushButton>(form, "BitBtn3")->click(); // shows the window anew: the next number again
            QCOMPARE(form.nextNumber(), 9);
            child<QLineEdit>(form, "Edit1")->setText(QStringLiteral("Tools"));
            answer({"Yes"}, &shown);
            form.BitBtn1Click();
            saveShot(&form, "stgroupform1");
            form.reject();
        });
        form.AddRemove();
        QCOMPARE(next, 8);
        QCOMPARE(shown.value(0), QStringLiteral("لطفا  عنوان گروه را وارد نماييد. "));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT GroupName FROM StGroups WHERE TafziliNo = 9")),
                 (QList<QVariantList>{{QStringLiteral("Tools")}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT MoienNo FROM Tafzili WHERE TafziliNo = 9 ORDER BY MoienNo")),
                 (QList<QVariantList>{{1601}, {5101}, {5201}}));

        m_f.rows(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, TafziliNo, SVisible) VALUES (1, 'i', 9, 1)"));
        bool used = true, general = true;
        whenShown(form, [&] {
            auto *remove = form.findChild<QAction *>(QStringLiteral("N2"));
            pick(form, 9, QItemSelectionModel::ClearAndSelect);
            form.PopupMenu1Popup();
            used = remove->isEnabled();
            pick(form, 0, QItemSelectionModel::ClearAndSelect);
            form.PopupMenu1Popup();
            general = remove->isEnabled();
            form.reject();
        });
        form.AddRemove();
        QVERIFY(!used);
        QVERIFY(!general);
        m_f.rows(QStringLiteral("DELETE FROM Storage"));
    }

    // Picked 3 then 9, the chooser answers both terms in that order; cancel
    // leaves the caller's text.
    void chooseMode()
    {
        m_f.rows(QStringLiteral(
            "INSERT OR REPLACE INTO StGroups (TafziliNo, GroupName) VALUES (3, 'C'), (9, 'T')"));
        TStGroupForm1 form;
        whenShown(form, [&] {
            QVERIFY(!child<QWidget>(form, "Panel1")->isVisible());
            pick(form, 3, QItemSelectionModel::ClearAndSelect);
            pick(form, 9, QItemSelectionModel::Select);
            saveShot(&form, "stgroupform1-choose");
            form.BitBtn5Click();
        });
        QString filter = QStringLiteral("before");
        QList<int> numbers;
        QVERIFY(form.SelectTafziliStr(filter, &numbers));
        QCOMPARE(filter, QStringLiteral("TafziliNo=3 OR TafziliNo=9"));
        QCOMPARE(numbers, (QList<int>{3, 9}));

        whenShown(form, [&] { child<QPushButton>(form, "BitBtn4")->click(); });
        QVERIFY(!form.SelectTafziliStr(filter, &numbers));
        QCOMPARE(filter, QStringLiteral("TafziliNo=3 OR TafziliNo=9"));
    }
};

QTEST_MAIN(TstItemGroups)
#include "tst_itemgroups.moc"
