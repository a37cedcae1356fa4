// A server lost while the client works: the quick sale window, which handles
// the failure of its calls itself, shows shared message 101 and the program
// ends, whether the server dies in the middle of the sale's posting or is
// found gone on a later read. What the server never acknowledged stays in
// the operator's temporary rows.

#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/selform2.h"
#include "client/trade/windows.h"
#include "platform/core/dataset/clientdataset.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QTest>
#include <csignal>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kNoServerAnswer = u"پاسخي از سرويس دهنده دريافت نگرديد."_s;
const QString kCommandCode = u"6706806754"_s; // saves the quick sale

} // namespace

class TstLostServer : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TSelForm2> m_form;

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    int count(const QString &statement) { return m_client.value(statement).toInt(); }
    // A code typed into the quick sale and Enter, as a scanner sends them,
    // the boxes answered in turn; what they showed.
    QStringList scan(const QString &code, const QStringList &answers = {})
    {
        QStringList shown;
        answer(answers, &shown);
        m_form->Edit3->setFocus();
        m_form->Edit3->setText(code);
        QTest::keyClick(m_form->Edit3, Qt::Key_Return);
        [] { QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000); }();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(shown.size(), answers.size(), 20000); }();
        return shown;
    }
    // Kills the server program the moment the client's call of `op` reaches it.
    void killServerOn(const QString &op)
    {
        const qint64 pid = m_client.server().process().processId();
        m_client.proxy().failOn(op, [pid] { ::kill(pid_t(pid), SIGKILL); });
    }

private slots:
    void initTestCase()
    {
        setTerminateAction([] {});
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        sql(u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s);
        sql(u"INSERT OR IGNORE INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible) "
            "VALUES (1, 'متفرقه', 1101, 0, '1', 0, 1)"_s);
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MoienNo, TafziliNo, SVisible) VALUES "
            "(501, 'شامپو', 'بزرگ', 'عدد', 'عدد', 1, 1, 7000, 10000, 9000, 1502, 4, 1)"_s);
        sql(u"INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) VALUES ('111', 501, 1, 1)"_s);
        sql(u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (501, 1, 5)"_s);
        registerTradeWindows();
    }
    void cleanupTestCase()
    {
        Windows().releaseAll();
        resetTermination();
    }
    // Every case on a server program of its own, the quick sale open with
    // one row of item 501.
    void init()
    {
        resetTermination();
        QString error;
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.WorkingDate = 14030512;
        State.ActiveStorageNo = 1;
        m_form = std::make_unique<TSelForm2>();
        m_form->stockCheck = [] { return false; };
        m_form->resize(1100, 600);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->setting("CheckBox4")->setChecked(false); // no question before saving
        scan(u"111"_s);
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelTrash WHERE FactNum = -100"_s), 1);
    }
    void cleanup()
    {
        m_form.reset();
        m_client.stop();
        sql(u"DELETE FROM SelTrash"_s);
    }

    // The server dies while the sale is being posted: the window's own
    // failure handling runs, but message 101 comes first and the program
    // ends; the sale was never stored, its row waits in the temporary rows.
    void serverDiesWhileSaving()
    {
        killServerOn(u"NewSelFactor"_s);
        const QStringList shown = scan(kCommandCode, {u"OK"_s, u"OK"_s});
        QCOMPARE(shown.value(0), kNoServerAnswer);
        QVERIFY(ApplicationTerminated());
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelFactor"_s), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelTrash WHERE FactNum = -100"_s), 1);
    }

    // The server found gone by a read whose failure the lookup swallows
    // (an item code typed): message 101, and the program ends rather than
    // going on with a dead session.
    void serverGoneOnRead()
    {
        m_client.proxy().cutAll();
        const QStringList shown = scan(u"111"_s, {u"OK"_s, u"OK"_s});
        QCOMPARE(shown.value(0), kNoServerAnswer);
        QVERIFY(ApplicationTerminated());
    }
};

QTEST_MAIN(TstLostServer)
#include "tst_lostserver.moc"
