// The storage windows against the real server program: the stock-taking
// (count, rows, deletion, confirmation), the transfer between storages, the
// active storage and cash box, and the storage desk with its print.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/print/printoptions.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "client/trade/stock/activestorageform1.h"
#include "client/trade/stock/moveitemform1.h"
#include "client/trade/stock/stgardaniform1.h"
#include "client/trade/stock/stockitementry.h"
#include "client/trade/stock/stockrules.h"
#include "client/trade/stock/storageform1.h"
#include "client/trade/windows.h"
#include "common/core/password.h"
#include "common/ui/catalogue.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/ui/persiankeymap.h"
#include "platform/ui/reportpage.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// Items: A and B goods with a second unit, C goods whose two units read
// the same.
constexpr int kA = 1, kB = 2, kC = 3;

// The serial-number window as the stock-taking calls it by name: answers
// as told and keeps what it was asked.
class FakeSerialForm : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    static inline bool Answer = false;
    static inline QList<QVariantList> Calls;
    Q_INVOKABLE bool ReadSerial(bool sale, int itemId, int count)
    {
        Calls.append({sale, itemId, count});
        return Answer;
    }
};

// A picker closed without a choice as soon as it shows.
QDialog *closedPicker(QWidget *parent)
{
    auto *d = new QDialog(parent);
    QTimer::singleShot(0, d, &QDialog::reject);
    return d;
}

} // namespace

class TstStock : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TMainForm> m_main;

    // Answers the next modal boxes in turn with `buttons` ("Yes", "No", "OK");
    // the text of each lands in *texts.
    static void answer(QStringList buttons, QStringList *texts = nullptr)
    {
        if (buttons.isEmpty())
            return;
        onDialog([buttons, texts](TMB *d) mutable {
            if (texts)
                *texts << label(d);
            const QByteArray name = buttons.takeFirst().toLatin1();
            button(d, name.constData())->click();
            answer(buttons, texts);
        });
    }

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    QStringList rows(const QString &statement) { return m_client.rows(statement); }
    void setStock(int item, int storage, double num)
    {
        sql(u"INSERT OR REPLACE INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (%1, %2, %3)"_s.arg(item)
                .arg(storage)
                .arg(num));
    }
    QString stock(int item, int storage)
    {
        return rows(
                   u"SELECT Num FROM StorageMojudi WHERE ItemID=%1 AND StorageNo=%2"_s.arg(item).arg(storage))
            .value(0);
    }

    // Types an item into a window's entry: name and model of item `item`,
    // the unit list's entry `unit`, the quantity.
    template <typename W> void enter(W &w, int item, const QString &quantity, int unit = 0)
    {
        const QStringList nameModel =
            rows(u"SELECT ItemName, Model FROM Storage WHERE ItemID=%1"_s.arg(item));
        QCOMPARE(nameModel.size(), 1);
        const QString name = nameModel.first().section(QLatin1Char(' '), 0, 0);
        const QString model = nameModel.first().section(QLatin1Char(' '), 1);
        activateAgain(&w);
        // The name and the model, each left with Tab; the unit chosen with
        // the arrow keys from the first; the quantity typed.
        for (const auto &[lookup, text] :
             {std::pair{"DBLookupFrame12", name}, std::pair{"DBLookupFrame13", model}}) {
            QLineEdit *edit = child<TDBLookupFrame1>(&w, lookup)->Edit1;
            typeOver(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
        }
        chooseEntry(child<QComboBox>(&w, "ComboBox1"), unit);
        typeOver(child<QuantityEdit>(&w, "Edit4"), quantity);
    }

    template <typename T> static T *c(QWidget *w, const char *name) { return child<T>(w, name); }

    // The grid's visible column titles in the order shown.
    static QStringList titles(QWidget *w)
    {
        auto *grid = child<QTableView>(w, "DBGrid1");
        QHeaderView *header = grid->horizontalHeader();
        QStringList out;
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!grid->isColumnHidden(logical))
                out << grid->model()->headerData(logical, Qt::Horizontal).toString();
        }
        return out;
    }

    static QModelIndex cell(QWidget *w, int row)
    {
        auto *grid = child<QTableView>(w, "DBGrid1");
        return grid->model()->index(row, 0);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(QStringLiteral("سال مالي 1402"), 14020101, 14021229, &error),
                 qPrintable(error));
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SVisible) "
            u"VALUES "
            "(1, 'پيچ', 'A1', 'عدد', 'كارتن', 12, 1, 100, 1), (2, 'مهره', 'B1', 'عدد', 'بسته', 10, 1, 50, "
            "1), "
            "(3, 'واشر', 'C1', 'عدد', 'عدد', 1.5, 1, 20, 1)"_s);
        sql(u"INSERT OR REPLACE INTO StName (StorageNo, StName) VALUES (2, 'انبار دو')"_s);
        // Level 2 lacks the transfer (code 32, N120) and the stock-taking
        // (code 191, N211).
        sql(u"INSERT OR REPLACE INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) "
            "VALUES (2, 'فروش', '00320191', '')"_s);
        QSqlQuery q(m_client.db());
        QVERIFY(
            q.prepare(u"INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
                      "VALUES (2, 'CLERK', ?, 'First', 'Last', 2)"_s));
        q.addBindValue(GetPassword1(QStringLiteral("CLERK"), QStringLiteral("PW")));
        QVERIFY(q.exec());
        // A bank's ledger account among the cash and bank accounts.
        sql(u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (4001, 40, 'بانك ملت', '1', 1)"_s);
        sql(u"INSERT INTO Bank (BankNo, BankName, Moien) VALUES (1, 'ملت', 4001)"_s);
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));

        registerShellWindows();
        registerTradeWindows();
        Windows().add(QStringLiteral("TSerialForm1"),
                      [](QWidget *parent) { return new FakeSerialForm(parent); });
        Windows().add(QStringLiteral("TSelectMoienForm1"), closedPicker);
        Windows().add(QStringLiteral("TSelectTafziliForm1"), closedPicker);
        m_main = std::make_unique<TMainForm>();
        m_main->setStartOnShow(false);
        m_main->Timer1->stop();
    }

    void cleanupTestCase()
    {
        m_main.reset();
        Windows().releaseAll();
        m_client.stop();
    }

    void init()
    {
        QCOMPARE(m_client.login(QStringLiteral("ADMIN"), QString()), 1);
        State.UserAccessLevel = 1;
        State.ActiveStorageNo = 1;
        State.WorkingDate = 14020115;
        m_main->setPanelText(3, QStringLiteral("انبار مرکزي"));
        m_main->item(QStringLiteral("N150"))->setChecked(false);
        for (const char *table :
             {"STGardani", "STGMaster", "StoDet", "AccDetail", "Account", "StorageMojudi"})
            sql(u"DELETE FROM %1"_s.arg(QLatin1String(table)));
    }

    // ---- stock-taking ---------------------------------------------------------------

    // An empty STGMaster opens count 1 at row 1 (the server holds the
    // number); A (10 at 100) counted 7
    // and B (2 at 50) counted 5 and confirmed: the stock is the count, one
    // movement each, the net difference on 5101 against 1101, the count
    // recorded and the next one open and empty.
    void countConfirmed()
    {
        setStock(kA, 1, 10);
        setStock(kB, 1, 2);
        TSTGardaniForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.countNumber(), 1);
        QCOMPARE(w.nextRow(), 1);
        enter(w, kA, u"7"_s);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        enter(w, kB, u"5"_s);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(w.rows()->RecordCount(), 2);
        QCOMPARE(w.nextRow(), 3);
        QCOMPARE(rows(u"SELECT STGID, RowNum, ItemID, StorageNo, ItemNum FROM STGardani ORDER BY RowNum"_s),
                 (QStringList{u"1 1 1 1 7"_s, u"1 2 2 1 5"_s}));
        ClientFixture::screenshot(&w, "stgardaniform1");

        typeOver(c<DateEdit>(&w, "Edit1"), u"1402/01/15"_s);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn2"));
        QCOMPARE(stock(kA, 1), u"7"_s);
        QCOMPARE(stock(kB, 1), u"5"_s);
        const QString sanad = rows(u"SELECT MAX(SanadNum) FROM Account"_s).value(0);
        QCOMPARE(rows(u"SELECT ItemID, ItemNum, COALESCE(Descr, '') FROM StoDet ORDER BY RowNum"_s),
                 (QStringList{u"1 -3 "_s, u"2 3 انبارگرداني"_s}));
        const QString text = u"طي سند شماره"_s + sanad + u" انبارگرداني"_s;
        QCOMPARE(rows(u"SELECT MoienNo, Cost, Descr FROM AccDetail ORDER BY RowNum"_s),
                 (QStringList{u"5101 -150 "_s + text, u"1101 150 "_s + text}));
        QCOMPARE(rows(u"SELECT STGID, Date1, SanadNum, Open1 FROM STGMaster ORDER BY STGID"_s),
                 (QStringList{u"1 14020115 "_s + sanad + u" 1"_s, u"2 0 0 0"_s}));
        QCOMPARE(w.countNumber(), 2);
        QCOMPARE(w.nextRow(), 1);
        QCOMPARE(w.rows()->RecordCount(), 0);
        QVERIFY(w.isEnabled() && c<QPushButton>(&w, "BitBtn2")->isEnabled());
    }

    // "11,25" typed as the count with the client's Persian key map on (its
    // comma key types the comma): refused where it stands, "ثبت" and
    // "تاييد" add no row and post nothing, the stock stays.
    void countRefusedAsTyped()
    {
        setStock(kA, 1, 10);
        TSTGardaniForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        enter(w, kA, QString());
        PersianKeyMap::instance()->setPersian();
        const auto english = qScopeGuard([] { PersianKeyMap::instance()->setEnglish(); });
        auto *count = c<QuantityEdit>(&w, "Edit4");
        typeOver(count, u"11,25"_s);
        QCOMPARE(count->text(), u"11,25"_s);
        QCOMPARE(count->accessibleDescription(), count->refusalNotice());
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QTRY_VERIFY(count->hasFocus());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w.rows()->RecordCount(), 0);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM STGardani"_s), QStringList{u"0"_s});
        typeOver(c<DateEdit>(&w, "Edit1"), u"1402/01/15"_s);
        clickOn(c<QPushButton>(&w, "BitBtn2"));
        QTRY_VERIFY(count->hasFocus());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(stock(kA, 1), u"10"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM StoDet"_s), QStringList{u"0"_s});
        QCOMPARE(count->text(), u"11,25"_s);
    }

    // One serial number a row: 3 "S1" and 4 "S2" of A (10) make a count of
    // 7, moved once.
    void serialRowsCountTogether()
    {
        setStock(kA, 1, 10);
        TSTGardaniForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        for (const auto &[quantity, serial] : {std::pair{u"3"_s, u"S1"_s}, std::pair{u"4"_s, u"S2"_s}}) {
            enter(w, kA, quantity);
            typeOver(c<QLineEdit>(&w, "Edit13"), serial);
            answer({u"Yes"_s});
            clickOn(c<QPushButton>(&w, "BitBtn1"));
        }
        QCOMPARE(w.rows()->RecordCount(), 2);
        typeOver(c<DateEdit>(&w, "Edit1"), u"1402/01/15"_s);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn2"));
        QCOMPARE(stock(kA, 1), u"7"_s);
        QCOMPARE(rows(u"SELECT ItemID, ItemNum FROM StoDet"_s), QStringList{u"1 -3"_s});
        QCOMPARE(rows(u"SELECT Cost FROM AccDetail WHERE MoienNo=5101"_s), QStringList{u"-300"_s});
    }

    // The unit list's entry sets the factor, even where both units read the
    // same.
    void countSecondUnit_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("stored");
        QTest::newRow("first unit") << kA << 0 << u"2"_s;
        QTest::newRow("second unit times Div1") << kA << 1 << u"24"_s;
        QTest::newRow("equal unit texts, second entry") << kC << 1 << u"3"_s;
    }
    void countSecondUnit()
    {
        QFETCH(int, item);
        QFETCH(int, unit);
        QFETCH(QString, stored);
        TSTGardaniForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        enter(w, item, u"2"_s, unit);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(rows(u"SELECT ItemNum FROM STGardani"_s), QStringList{stored});
    }

    // With serial numbers on, the serial entry is asked for the item and
    // the quantity; declined, nothing is registered.
    void countWithSerials_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("declined") << false;
        QTest::newRow("accepted") << true;
    }
    void countWithSerials()
    {
        QFETCH(bool, accepted);
        m_main->item(QStringLiteral("N150"))->setChecked(true);
        FakeSerialForm::Answer = accepted;
        FakeSerialForm::Calls.clear();
        TSTGardaniForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        enter(w, kB, u"3"_s);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(FakeSerialForm::Calls, (QList<QVariantList>{{true, kB, 3}}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM STGardani"_s), QStringList{accepted ? u"1"_s : u"0"_s});
        QCOMPARE(w.nextRow(), accepted ? 2 : 1);
    }

    // A barcode, or the number of an item with no barcode, typed where no
    // name matches and Tab: the item's name and model come in, the focus on
    // the model, in the stock-taking and the transfer window alike.
    void itemByCode_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("item");
        QTest::newRow("count, barcode") << false << u"6260001"_s << kB;
        QTest::newRow("count, number without barcode") << false << u"3"_s << kC;
        QTest::newRow("transfer, barcode") << true << u"6260001"_s << kB;
        QTest::newRow("transfer, number without barcode") << true << u"3"_s << kC;
    }
    void itemByCode()
    {
        QFETCH(bool, transfer);
        QFETCH(QString, code);
        QFETCH(int, item);
        sql(u"INSERT INTO BarCode (ItemID, BarCode, BarDefault) VALUES (2, '6260001', 1)"_s);
        const auto noBarcodes = qScopeGuard([this] { sql(u"DELETE FROM BarCode"_s); });
        std::unique_ptr<QDialog> w;
        if (transfer)
            w = std::make_unique<TMoveItemForm1>();
        else
            w = std::make_unique<TSTGardaniForm1>();
        StockItemEntry *entry = transfer ? static_cast<TMoveItemForm1 *>(w.get())->Entry
                                         : static_cast<TSTGardaniForm1 *>(w.get())->Entry;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto *name = c<TDBLookupFrame1>(w.get(), "DBLookupFrame12");
        auto *model = c<TDBLookupFrame1>(w.get(), "DBLookupFrame13");
        name->Edit1->setFocus();
        QTRY_VERIFY(name->Edit1->hasFocus());
        QTest::keyClicks(name->Edit1, code);
        QTest::keyClick(name->Edit1, Qt::Key_Tab);
        QTRY_VERIFY(model->Edit1->hasFocus());
        const QStringList nameModel =
            rows(u"SELECT ItemName, Model FROM Storage WHERE ItemID=%1"_s.arg(item));
        QCOMPARE(name->Edit1->text() + u' ' + model->Edit1->text(), nameModel.value(0));
        QVERIFY(entry->findItem());
        QCOMPARE(entry->itemId(), item);
        QTest::keyClick(w.get(), Qt::Key_Escape);
    }

    // An unknown item declined at question 21 registers nothing.
    void countUnknownItem()
    {
        TSTGardaniForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        typeOver(c<TDBLookupFrame1>(&w, "DBLookupFrame12")->Edit1, u"ناشناخته"_s);
        typeOver(c<QuantityEdit>(&w, "Edit4"), u"3"_s);
        QStringList texts;
        answer({u"No"_s}, &texts);
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().startsWith(u"كالاي مورد نظر ناشناخته است"_s));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM STGardani"_s), QStringList{u"0"_s});
    }

    // The count's rows live in the database: a window made again (a new
    // run) and rows another operator added show alike; each row shows once
    // with its own storage's stock (0 without a stock row); a click deletes
    // the row clicked only, even when another has its row number.
    void countRowsShared()
    {
        setStock(kA, 1, 10);
        setStock(kA, 2, 4);
        {
            TSTGardaniForm1 w;
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            enter(w, kA, u"6"_s);
            answer({u"Yes"_s});
            clickOn(c<QPushButton>(&w, "BitBtn1"));
        }
        // Another operator's rows of the same count, both numbered 2.
        sql(u"INSERT INTO STGardani (STGID, RowNum, ItemID, StorageNo, ItemNum, Descr) VALUES "
            "(1, 2, 2, 1, 5, 'S9'), (1, 2, 3, 1, 1, '')"_s);
        TSTGardaniForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.countNumber(), 1);
        QCOMPARE(w.nextRow(), 3);
        ClientDataSet *ds = w.rows();
        QStringList shown;
        for (ds->First(); !ds->Eof(); ds->Next())
            shown << ds->FieldByName(u"ItemID"_s).AsString() + u"/"_s + ds->FieldByName(u"Num"_s).AsString();
        QCOMPARE(shown, (QStringList{u"1/10"_s, u"2/0"_s, u"3/0"_s}));

        answer({u"Yes"_s});
        w.DBGrid1CellClick(cell(&w, 2));
        QCOMPARE(rows(u"SELECT RowNum, ItemID FROM STGardani ORDER BY RowNum, ItemID"_s),
                 (QStringList{u"1 1"_s, u"2 2"_s}));
        QCOMPARE(w.rows()->RecordCount(), 2);
        // Answered no, the row stays.
        answer({u"No"_s});
        w.DBGrid1CellClick(cell(&w, 1));
        QCOMPARE(w.rows()->RecordCount(), 2);
    }

    // ---- transfers --------------------------------------------------------------------

    // A (10 in storage 1): 11 is refused (12), 10 listed, A again refused
    // (24); storage 1 as destination refused (3); storage 2 moves it all
    // under a voucher without rows. A list closed without sending moves
    // nothing.
    void transfer()
    {
        setStock(kA, 1, 10);
        {
            TMoveItemForm1 w;
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            enter(w, kA, u"5"_s);
            answer({u"Yes"_s});
            clickOn(c<QPushButton>(&w, "BitBtn1"));
            QCOMPARE(DM1->SelDetail->RecordCount(), 1);
            QTest::keyClick(&w, Qt::Key_Escape);
        }
        QCOMPARE(rows(u"SELECT COUNT(*) FROM StoDet"_s), QStringList{u"0"_s});

        TMoveItemForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(DM1->SelDetail->RecordCount(), 0);
        QStringList texts;
        enter(w, kA, u"11"_s);
        answer({u"OK"_s}, &texts);
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        enter(w, kA, u"10"_s);
        answer({u"Yes"_s}, &texts);
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        enter(w, kA, u"1"_s);
        answer({u"OK"_s}, &texts);
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts.at(0).contains(u"پيچ A1"_s) && texts.at(0).contains(u"كافي نيست"_s),
                 qPrintable(texts.at(0)));
        QVERIFY2(texts.at(2).contains(u"رديف مورد نظر هم اكنون موجود است"_s), qPrintable(texts.at(2)));
        QCOMPARE(DM1->SelDetail->RecordCount(), 1);
        ClientFixture::screenshot(&w, "moveitemform1");

        chooseEntry(c<QComboBox>(&w, "DBLookupComboBox1"),
                    c<QComboBox>(&w, "DBLookupComboBox1")->findData(1));
        texts.clear();
        answer({u"OK"_s}, &texts);
        clickOn(c<QPushButton>(&w, "BitBtn2"));
        QCOMPARE(texts.size(), 1);
        QVERIFY(w.isVisible());
        chooseEntry(c<QComboBox>(&w, "DBLookupComboBox1"),
                    c<QComboBox>(&w, "DBLookupComboBox1")->findData(2));
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn2"));
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(stock(kA, 1), u"0"_s);
        QCOMPARE(stock(kA, 2), u"10"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM Account"_s), QStringList{u"1"_s});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail"_s), QStringList{u"0"_s});
        QCOMPARE(rows(u"SELECT StorageNo, ItemNum, Descr FROM StoDet ORDER BY RowNum"_s),
                 (QStringList{u"1 -10 ارسال به انبار دو"_s, u"2 10 دريافت از انبار مرکزي"_s}));
    }

    // Where both units read the same, the second entry still counts times
    // Div1 (1.5) in the stock check and in the row.
    void transferSecondUnit()
    {
        setStock(kC, 1, 10);
        TMoveItemForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QStringList texts;
        enter(w, kC, u"8"_s, 1);
        answer({u"OK"_s}, &texts);
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains(u"كافي نيست"_s));
        enter(w, kC, u"6"_s, 1);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(DM1->SelDetail->RecordCount(), 1);
        QCOMPARE(DM1->SelDetail->FieldByName(u"ItemNum"_s).AsFloat(), 9.0);
    }

    // A level without the menu item is refused by the server with shared
    // message 34: the transfer without N120, the stock-taking's writes
    // without N211.
    void refusedWithoutMenuItem_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("SendItemTo") << u"SendItemTo"_s << QVariantList{2};
        QTest::newRow("NewSTG") << u"NewSTG"_s << QVariantList{1, kA, 1, 1, 2.0, QString()};
        QTest::newRow("NewMasterSTG") << u"NewMasterSTG"_s << QVariantList{1, 1, 14020115, QString(), 1101};
        QTest::newRow("row delete") << QString() << QVariantList{};
    }
    void refusedWithoutMenuItem()
    {
        QFETCH(QString, operation);
        QFETCH(QVariantList, args);
        sql(u"INSERT INTO STGardani (STGID, RowNum, ItemID, StorageNo, ItemNum, Descr) VALUES (1, 1, 1, 1, 5, '')"_s);
        QCOMPARE(m_client.login(QStringLiteral("CLERK"), QStringLiteral("PW")), 2);
        QString message;
        try {
            if (operation.isEmpty()) {
                ClientDataSet *ds = DM1->ClientDataSet2;
                ds->Close();
                ds->setCommandText(u"STGDeleteRow"_s);
                ds->ParamByName(u"STGID"_s).setValue(1);
                ds->ParamByName(u"RowNum"_s).setValue(1);
                ds->ParamByName(u"ItemID"_s).setValue(1);
                ds->ParamByName(u"StorageNo"_s).setValue(1);
                ds->ParamByName(u"Descr"_s).setValue(QString());
                ds->Execute();
            } else {
                DM1->call(operation, args);
            }
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message == catalogueEntry(SharedMessage::NoAccess)->text(QString()), qPrintable(message));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM STGardani"_s), QStringList{u"1"_s});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM Account"_s), QStringList{u"0"_s});
    }

    // ---- active storage and cash box -------------------------------------------------

    // Storage mode lists the storages and sets the client's active storage
    // and status panel; it calls no server operation.
    void activeStorage()
    {
        TActiveStorageForm1 w;
        w.setWindowTitle(u"تعيين انبار فعال"_s);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        m_client.proxy().clear();
        QCOMPARE(c<QTableView>(&w, "DBGrid1")->model()->rowCount(), 2);
        QCOMPARE(titles(&w), (QStringList{u"نام انبار"_s, u"كد"_s}));
        QCOMPARE(DM1->UserStorage->FieldByName(u"StorageNo"_s).AsInteger(), 1);
        ClientFixture::screenshot(&w, "activestorageform1");
        QVERIFY(clickRowShowing(c<QTableView>(&w, "DBGrid1"), u"2"_s));
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(State.ActiveStorageNo, 2);
        QCOMPARE(m_main->panelText(3), u"انبار دو"_s);
        QStringList called;
        for (const RecordedCall &c : m_client.proxy().calls())
            if (c.op.compare(u"SetMyState"_s, Qt::CaseInsensitive) != 0)
                called << c.op;
        QCOMPARE(called, QStringList());
    }

    // Cash mode: a bank's ledger account is ignored (the window stays, nothing
    // stored); a cash ledger without detail accounts is stored with detail
    // account 0 for the operator and the connection.
    void activeCashBox()
    {
        sql(u"UPDATE Operators SET LastHesab=0, LastTafzili=0 WHERE UserID=1"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM Tafzili WHERE MoienNo=1001"_s), QStringList{u"0"_s});
        TActiveStorageForm1 w;
        w.setWindowTitle(u"تعيين صندوق فعال"_s);
        w.setProperty("CashBox", true);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(titles(&w), (QStringList{u"نام صندوق"_s, u"كد معين"_s}));
        ClientFixture::screenshot(&w, "activestorageform1-cash");
        QVERIFY(clickRowShowing(c<QTableView>(&w, "DBGrid1"), u"4001"_s));
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QVERIFY(w.isVisible());
        QCOMPARE(rows(u"SELECT LastHesab, LastTafzili FROM Operators WHERE UserID=1"_s),
                 QStringList{u"0 0"_s});

        activateAgain(&w);
        QVERIFY(clickRowShowing(c<QTableView>(&w, "DBGrid1"), u"1001"_s));
        const QString name = DM1->Hesabha1->FieldByName(u"MoienName"_s).AsString();
        clickOn(c<QPushButton>(&w, "BitBtn1"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(rows(u"SELECT LastHesab, LastTafzili FROM Operators WHERE UserID=1"_s),
                 QStringList{u"1001 0"_s});
        QCOMPARE(State.ActiveCashMoien, 1001);
        QCOMPARE(State.ActiveCashTafzili, 0);
        QVERIFY(m_main->panelText(4).startsWith(name + u"-"_s));
        QVariantList args{QString(), 0};
        QCOMPARE(DM1->call(u"LoadHesabNo"_s, args).toInt(), 1001);
    }

    // ---- the storage desk -----------------------------------------------------------

    // The menu's item commands as buttons (the new-storage one disabled),
    // the active storage, the working date's movements of every storage,
    // and their print.
    void storageDesk()
    {
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (1, 14020115, 1), (2, 14020114, 1)"_s);
        sql(u"INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum, Descr) VALUES "
            "(1, 1, 1, 1, -4, 'ارسال به انبار دو'), (1, 2, 1, 2, 4, 'دريافت از انبار مرکزي'), "
            "(2, 1, 2, 1, 9, 'روز ديگر')"_s);
        TStorageForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QStringList buttons;
        for (QToolButton *b : c<QFrame>(&w, "Panel1")->findChildren<QToolButton *>())
            buttons << b->objectName() + (b->isEnabled() ? u"+"_s : u"-"_s);
        QCOMPARE(buttons, (QStringList{u"N15+"_s, u"N171+"_s, u"N152+"_s, u"N16+"_s, u"N201+"_s, u"N117-"_s,
                                       u"N108+"_s, u"N94+"_s}));
        QCOMPARE(c<QFrame>(&w, "Panel1")->findChild<QToolButton *>(u"N117"_s)->text(), u"انبارجديد"_s);
        QCOMPARE(c<QLabel>(&w, "Label1")->text(), activeStorageLabel(u"انبار مرکزي"_s));
        QAbstractItemModel *grid = c<QTableView>(&w, "DBGrid1")->model();
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(titles(&w), (QStringList{u"انبار"_s, u"کالا"_s, u"مقدار"_s, u"شرح"_s}));
        QCOMPARE(grid->index(0, 1).data().toString(), u"پيچ A1"_s);
        QList<int> widths;
        for (int column = 0; column < 4; ++column)
            widths << c<QTableView>(&w, "DBGrid1")->columnWidth(column);
        QCOMPARE(widths, (QList<int>{70, 120, 50, 150}));
        ClientFixture::screenshot(&w, "storageform1");

        RecordingOutput out;
        std::optional<ReportOutputSwitch> printTo(&out);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn2"));
        printTo.reset();
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, u"امور مربوط به انبار و اجناس"_s).size(), 1);
        QCOMPARE(out.texts(0, u"ارسال به انبار دو"_s).size(), 1);
        QCOMPARE(out.texts(0, u"روز ديگر"_s).size(), 0);

        // The same on paper, for a look.
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        PdfOutput pdf(QStringLiteral(SCREENSHOT_DIR "/storageform1-print.pdf"));
        ReportOutputSwitch printToPdf(&pdf);
        answer({u"Yes"_s});
        clickOn(c<QPushButton>(&w, "BitBtn2"));
    }
};

QTEST_MAIN(TstStock)
#include "tst_stock.moc"
