// The pre-invoice registration window against the real server program, its
// calls read at the client's connection: a pre-invoice saved as the issue
// window saves it, loaded by its number or through the search panel, and
// registered as a sale, read back row by row from the period file.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/print/reportprinting.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/preselsaveform1.h"
#include "client/trade/windows.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "common/ui/catalogue.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/wire/client.h"
#include "platform/ui/persiankeymap.h"
#include "platform/ui/reportpage.h"
#include "tests/client/trade/preinvoicefixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kParty = u"كريمي"_s;

// The cheque window as the registration reaches it through the registry:
// each cheque asked for is answered from a script (an amount entered, 0 for
// a cancel) and entered as the real window would, a pending cheque of the
// connection.
class ChequeDouble : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    static inline QList<qint64> script;
    static inline QList<qint64> asked;

    Q_INVOKABLE void SetTopCheck() {}
    Q_INVOKABLE double TopCheck() const { return 0; }
    Q_INVOKABLE bool NewDependentCheck(const QString &, int PartyId, qint64 Amount, bool)
    {
        asked << Amount;
        const qint64 entered = script.isEmpty() ? 0 : script.takeFirst();
        if (entered == 0)
            return false;
        DM1->AddDependentCheckIn({.CustomerId = PartyId,
                                  .BankName = u"بانك ملت"_s,
                                  .CheckNum = u"4455"_s,
                                  .SHobehName = u"شعبه مركزي"_s,
                                  .AccNum = u"0101"_s,
                                  .Cost = entered,
                                  .PDate = State.WorkingDate,
                                  .PassDate = 14030930,
                                  .Descr = QString()});
        return true;
    }
};

} // namespace

class TstPreInvoiceRegistration : public QObject
{
    Q_OBJECT

    PreInvoiceFixture m_f;
    std::unique_ptr<TPreSelSaveForm1> m_form;

    TPreSelSaveForm1 &form() { return *m_form; }
    template <typename T> T *w(const char *name) { return testing::child<T>(m_form.get(), name); }

    // A pre-invoice saved through the calls the issue window makes: the
    // connection's buffer started over, the rows, the header; its number.
    int preInvoice(const QString &name, int cid, int date, const QList<QVariantList> &lines,
                   const QString &total)
    {
        TDM1 &dm = m_f.m_client.dm();
        QVariantList open{-1};
        const int next = dm.call(u"ClearSelFactor"_s, open).toInt();
        int row = 1;
        for (const QVariantList &l : lines) {
            QVariantList args{-1, l.at(0), 1, row++, l.at(1), l.at(2), l.at(3), l.at(4)};
            dm.call(u"NewSelDet"_s, args);
        }
        QVariantList header{next, cid, name, date, total, u"0"_s};
        return dm.call(u"NewPreSelFactor"_s, header).toInt();
    }
    // Three of the goods at 9,800 and the service described "حمل": 33,900.
    int workedPreInvoice(const QString &name = kParty, int cid = PreInvoiceFixture::kParty,
                         int date = 14030820)
    {
        return preInvoice(
            name, cid, date,
            {{230, 3.0, u"9800"_s, u"5600"_s, QString()}, {415, 1.0, u"4500"_s, u"0"_s, u"حمل"_s}},
            u"33900"_s);
    }

    void openWindow()
    {
        m_form = std::make_unique<TPreSelSaveForm1>();
        m_form->readOptions = [] { return TInvoiceForm::Options{}; };
        m_form->resize(1000, 640);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_f.m_client.proxy().clear();
    }
    // The number typed and Enter; the messages it showed.
    QStringList load(const QString &number, const QStringList &answers = {})
    {
        return answered(answers, [&] {
            QLineEdit *edit = w<QLineEdit>("Edit5");
            edit->setText(number);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }
    // "تاييد", the questions answered in turn; what they showed.
    QStringList confirm(const QStringList &answers)
    {
        return answered(answers, [&] { form().BitBtn3Click(); });
    }
    // The calls that write or decide, in order (reads and presence aside).
    QStringList loggedCalls()
    {
        static const QStringList reads{u"SetMyState"_s, u"GetItemNameAndUnit"_s, u"SayAmaniOrNo"_s};
        QStringList out;
        for (const RecordedCall &c : m_f.m_client.proxy().calls()) {
            if (!reads.contains(c.op, Qt::CaseInsensitive))
                out << callText(c);
        }
        return out;
    }
    double pendingCheques()
    {
        QVariantList none;
        return m_f.m_client.dm().call(u"CheckInSum"_s, none).toDouble();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.prepare(&error), qPrintable(error));
        registerTradeWindows();
        Windows().add(u"TCheckInForm1"_s, [](QWidget *parent) { return new ChequeDouble(parent); });
        Windows().add(u"Tnewcustomerform1"_s, [](QWidget *parent) { return new NewPartyDouble(parent); });
    }
    void cleanupTestCase()
    {
        m_form.reset();
        Windows().releaseAll();
        m_f.m_client.stop();
    }
    void init()
    {
        ChequeDouble::script.clear();
        ChequeDouble::asked.clear();
        NewPartyDouble::given.clear();
    }
    void cleanup() { m_form.reset(); }

    // The worked pre-invoice 36 registered in cash and a cheque: the calls,
    // the sale in the voucher it reserved, the stock, and the window empty.
    void registration()
    {
        QCOMPARE(workedPreInvoice(), 36);
        openWindow();
        QCOMPARE(load(u"36"_s), QStringList{});
        QCOMPARE(DM1->SelDetail->RecordCount(), 2);
        QCOMPARE(w<QLineEdit>("DBEdit2")->text(), kParty);
        QCOMPARE(w<QLineEdit>("DBEdit1")->text(), u"1403/08/20"_s);
        QCOMPARE(w<QLineEdit>("DBEdit3")->text(), u"33,900"_s);
        QCOMPARE(w<MoneyEdit>("Edit12")->text(), u"0"_s);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"33,900"_s);
        QCOMPARE(w<MoneyEdit>("Edit7")->value(), 33900); // it has the focus
        QCOMPARE(w<MoneyEdit>("Edit9")->text(), u"33,900"_s);
        QCOMPARE(form().PreTotal, 33900);
        typeOver(w<MoneyEdit>("Edit9"), u"25,900"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"8,000"_s);
        typeOver(w<MoneyEdit>("Edit10"), u"8,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"0"_s);
        ClientFixture::screenshot(m_form.get(), "preselsaveform1_loaded");

        ChequeDouble::script = {8000};
        QCOMPARE(confirm({u"Yes"_s, u"No"_s}),
                 (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"آيا فاكتور شماره 36 چاپ شود؟"_s}));
        QCOMPARE(ChequeDouble::asked, QList<qint64>{8000});
        QCOMPARE(
            loggedCalls(),
            (QStringList{
                u"SetSelSaveTables(36)"_s,
                u"CustomerNameExist(كريمي)"_s,
                u"GetCID(كريمي)"_s,
                u"CheckInSum()"_s,
                u"AddDependentCheckIn(37, بانك ملت, 4455, شعبه مركزي, 0101, 8000, 14030821, 14030930, )"_s,
                u"CheckInSum()"_s,
                u"NaghdiOrAmaniCustomer(37, true, 0)"_s,
                u"SavePreSelFactor(36, 37, كريمي, 14030821, 33900, 0, 25900, 8000, 0, 0, 0, 0, 0)"_s,
            }));

        QCOMPARE(
            m_f.rows(u"SELECT Pre1, SanadNum, Date1, TotalPrice, NaghdPrice, CheckPrice, Nesieh, Takhfif "
                     "FROM SelFactor WHERE FactNum = 36"_s),
            (QList<QVariantList>{{0, 67, 14030821, 33900, 25900, 8000, 0, 0}}));
        QCOMPARE(m_f.rows(u"SELECT SanadNum FROM CheckIn WHERE CheckNum = '4455'"_s),
                 (QList<QVariantList>{{67}}));
        QCOMPARE(m_f.value(u"SELECT Num FROM StorageMojudi WHERE ItemID = 230"_s).toDouble(), 12.0);
        const QList<QVariantList> moved =
            m_f.rows(u"SELECT ItemID, ItemNum, Descr FROM StoDet WHERE SanadNum = 67"_s);
        QCOMPARE(moved.size(), 1); // none for the service
        QCOMPARE(moved.at(0).mid(0, 2), (QVariantList{230, -3.0}));
        const QString descr = moved.at(0).at(2).toString();
        const QList<uint> expected{0x0641, 0x20,   0x200D, 0x200D, 0x0641, 0x0631,
                                   0x0648, 0x0634, 0x20,   0x0641, 0x33,   0x36};
        QCOMPARE(descr.toUcs4(), expected);
        QCOMPARE(m_f.rows(u"SELECT ItemID, MidPrice FROM SelDet WHERE FactNum = 36 ORDER BY RowNum"_s),
                 (QList<QVariantList>{{230, 5600}, {415, 0}}));
        const QList<QVariantList> voucher = m_f.rows(
            u"SELECT RowNum, MoienNo, TafziliNo, Cost FROM AccDetail WHERE SanadNum = 67 ORDER BY RowNum"_s);
        QCOMPARE(voucher, (QList<QVariantList>{{1, 1112, 0, -8000},
                                               {2, 1401, 0, 8000},
                                               {3, 1112, 0, 33900},
                                               {4, 1006, 2, 25900},
                                               {5, 1112, 0, -25900},
                                               {11, 5101, 3, -29400},
                                               {13, 6204, 0, -4500}}));
        qint64 sum = 0, party = 0;
        for (const QVariantList &r : voucher) {
            sum += r.at(3).toLongLong();
            if (r.at(1).toInt() == 1112)
                party += r.at(3).toLongLong();
        }
        QCOMPARE(sum, 0);
        QCOMPARE(party, 0);
        // The window is empty again.
        QCOMPARE(form().LoadedFactNum, 0);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), QString());

        // Registered once only: the number is no pre-invoice any more.
        m_f.m_client.proxy().clear();
        QCOMPARE(load(u"36"_s, {u"OK"_s}), QStringList{u"پرونده مورد نظر يافت نشد"_s});
        QVERIFY(m_f.m_client.proxy().calls(u"SetSelSaveTables"_s).isEmpty());
        // "تاييد" with nothing loaded: the message, and no call at all.
        m_f.m_client.proxy().clear();
        QCOMPARE(confirm({u"OK"_s}), QStringList{u"پرونده مورد نظر يافت نشد"_s});
        QCOMPARE(loggedCalls(), QStringList{});
    }

    // Over the wire, the number of an ordinary sale is refused and the sale
    // keeps its amounts, its voucher rows and its stock.
    void ordinarySaleRefused()
    {
        TDM1 &dm = m_f.m_client.dm();
        QVariantList open{PreInvoiceFixture::kOrdinarySale};
        dm.call(u"SetSelSaveTables"_s, open);
        QVariantList args{PreInvoiceFixture::kOrdinarySale,
                          PreInvoiceFixture::kParty,
                          kParty,
                          PreInvoiceFixture::kWorkingDate,
                          u"500"_s,
                          u"0"_s,
                          u"500"_s,
                          u"0"_s,
                          u"0"_s,
                          u"0"_s,
                          0,
                          u"0"_s,
                          0};
        // Told that another operator changed it; the server's log says why.
        QFile serverLog(Home::file(u"ostravelErr.Txt"_s));
        const qint64 logged = serverLog.size();
        QString refused;
        try {
            dm.call(u"SavePreSelFactor"_s, args);
        } catch (const std::exception &e) {
            refused = QString::fromUtf8(e.what());
        }
        QVERIFY2(refused.startsWith(u"فاكتور "_s) && refused.contains(u"پس از باز شدن، توسط كاربر ديگري"_s),
                 qPrintable(refused));
        QVERIFY(serverLog.open(QIODevice::ReadOnly) && serverLog.seek(logged));
        QVERIFY(serverLog.readAll().contains("not a pre-invoice"));
        QCOMPARE(m_f.rows(u"SELECT Pre1, TotalPrice, NaghdPrice, Nesieh FROM SelFactor WHERE FactNum = 35"_s),
                 (QList<QVariantList>{{0, 12000, 0, 12000}}));
        QCOMPARE(m_f.rows(u"SELECT RowNum, Cost FROM AccDetail WHERE SanadNum = 66 ORDER BY RowNum"_s),
                 (QList<QVariantList>{{3, 12000}, {11, -12000}}));
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM StoDet WHERE SanadNum = 66"_s).toInt(), 0);
    }

    // Space opens the search without reaching the number; the date alone
    // finds the first pre-invoice of that date in the list (ordered by name:
    // "Adams" of another date, "O'Neil", then the party's); chosen, it is
    // registered in cash under the typed name "O'Neil", which no party has:
    // the sale goes to the miscellaneous party.
    void searchAndMiscellaneousParty()
    {
        const int earlier = workedPreInvoice(u"Adams"_s, 1, 14030818);
        const int named = workedPreInvoice(kParty, PreInvoiceFixture::kParty, 14030819);
        const int oneil = workedPreInvoice(u"O'Neil"_s, 1, 14030819);
        QVERIFY(earlier > 0 && named > earlier && oneil > named);
        openWindow();
        QLineEdit *number = w<QLineEdit>("Edit5");
        number->setText(u"12"_s);
        QTest::keyClick(number, Qt::Key_Space);
        QCOMPARE(number->text(), u"12"_s);
        QVERIFY(w<QWidget>("Panel3")->isVisible());
        QVERIFY(!w<QWidget>("Panel1")->isVisible());

        w<DateEdit>("Edit1")->setText(u"1403/08/18"_s);
        w<DateEdit>("Edit2")->setText(u"1403/08/21"_s);
        form().BitBtn1Click();
        QCOMPARE(DM1->SelFactorQuery1->RecordCount(), 3);
        w<QCheckBox>("CheckBox1")->setChecked(false);
        QVERIFY(!w<QLineEdit>("Edit3")->isEnabled());
        w<DateEdit>("Edit4")->setText(u"1403/08/19"_s);
        form().BitBtn2Click();
        QCOMPARE(DM1->SelFactorQuery1->FieldByName(u"FactNum"_s).AsInteger(), oneil);
        ClientFixture::screenshot(m_form.get(), "preselsaveform1_search");
        form().BitBtn6Click();
        QVERIFY(w<QWidget>("Panel1")->isVisible());
        QCOMPARE(number->text(), QString::number(oneil));

        QCOMPARE(load(number->text()), QStringList{});
        QCOMPARE(w<QLineEdit>("DBEdit2")->text(), u"O'Neil"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"0"_s);
        QCOMPARE(confirm({u"Yes"_s, u"No"_s}).size(), 2);
        QCOMPARE(NewPartyDouble::given, QStringList{});
        QVERIFY(m_f.m_client.proxy().calls(u"GetCID"_s).size() == 1);
        QCOMPARE(m_f.m_client.proxy().calls(u"GetCID"_s).at(0).args, QVariantList{u"متفرقه"_s});
        QCOMPARE(m_f.rows(u"SELECT Pre1, CID, CName, NaghdPrice FROM SelFactor WHERE FactNum = ?"_s, {oneil}),
                 (QList<QVariantList>{{0, 1, u"O'Neil"_s, 33900}}));
    }

    // An unknown name with credit left: the new-party window with the name,
    // and nothing asked or saved in this run.
    void unknownNameWithCredit()
    {
        const int n = workedPreInvoice(u"O'Neil"_s, 1);
        openWindow();
        load(QString::number(n));
        typeOver(w<MoneyEdit>("Edit9"), u"30,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"3,900"_s);
        QCOMPARE(confirm({}), QStringList{});
        QCOMPARE(NewPartyDouble::given, QStringList{u"O'Neil"_s});
        QVERIFY(m_f.m_client.proxy().calls(u"SavePreSelFactor"_s).isEmpty());
        QCOMPARE(form().LoadedFactNum, n);
    }

    void menuRight_data()
    {
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<bool>("refused");
        QTest::newRow("level without the registration item") << u"0036"_s << true;
        QTest::newRow("level without the issue item only") << u"0035"_s << false;
    }
    // Opening a pre-invoice's rows and registering it need the menu item of
    // the registration window.
    void menuRight()
    {
        QFETCH(QString, forbidden);
        QFETCH(bool, refused);
        WireClient other;
        loginRestricted(m_f.m_client, other, 6, u"فروشنده"_s, forbidden);
        if (QTest::currentTestFailed())
            return;
        const QString denied = catalogueEntry(SharedMessage::NoAccess)->text(QString());
        for (const QString &op : {u"SetSelSaveTables"_s, u"SavePreSelFactor"_s}) {
            QVariantList args = op == u"SetSelSaveTables"_s
                                    ? QVariantList{999}
                                    : QVariantList{999,    1,      u"x"_s, 14030821, u"0"_s, u"0"_s, u"0"_s,
                                                   u"0"_s, u"0"_s, u"0"_s, 0,        u"0"_s, 0};
            QString message;
            try {
                other.call(op, args);
            } catch (const std::exception &e) {
                message = QString::fromUtf8(e.what());
            }
            if (refused)
                QCOMPARE(message, denied);
            else
                QVERIFY2(message != denied, qPrintable(op));
        }
    }

    void finalAmount_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("adjustment");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("takhfif");
        QTest::newRow("below the total: a discount") << u"30,000"_s << u"3,900"_s << u"تخفيف:"_s << u"3900"_s;
        QTest::newRow("above the total: a surcharge")
            << u"35,000"_s << u"1,100"_s << u"اضافه وجه:"_s << u"-1100"_s;
        QTest::newRow("comma out of place: refused") << u"30,0000"_s << QString() << QString() << QString();
    }
    // The final amount typed with the client's Persian key map on (its comma
    // key types the grouping comma): the difference shown with its label,
    // cash following it, and sent as Takhfif; an amount refused as typed
    // changes no other field and saves nothing.
    void finalAmount()
    {
        QFETCH(QString, final);
        QFETCH(QString, adjustment);
        QFETCH(QString, label);
        QFETCH(QString, takhfif);
        const int n = workedPreInvoice();
        openWindow();
        load(QString::number(n));
        PersianKeyMap::instance()->setPersian();
        const auto english = qScopeGuard([] { PersianKeyMap::instance()->setEnglish(); });
        const auto others = [this] {
            return QStringList{w<MoneyEdit>("Edit8")->text(), w<QLabel>("Label11")->text(),
                               w<MoneyEdit>("Edit9")->text()};
        };
        if (takhfif.isEmpty()) {
            const QStringList before = others();
            typeOver(w<MoneyEdit>("Edit7"), final);
            QCOMPARE(w<MoneyEdit>("Edit7")->text(), final);
            QCOMPARE(others(), before);
            QCOMPARE(confirm({}), QStringList{});
            QTRY_VERIFY(w<MoneyEdit>("Edit7")->hasFocus());
            QCOMPARE(m_f.m_client.proxy().calls(u"SavePreSelFactor"_s).size(), 0);
            return;
        }
        typeOver(w<MoneyEdit>("Edit7"), final);
        QCOMPARE(w<MoneyEdit>("Edit8")->text(), adjustment);
        QCOMPARE(w<QLabel>("Label11")->text(), label);
        QCOMPARE(w<MoneyEdit>("Edit9")->text(), final);
        confirm({u"Yes"_s, u"No"_s});
        const QList<RecordedCall> saved = m_f.m_client.proxy().calls(u"SavePreSelFactor"_s);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).args.at(9).toString(), takhfif);
        QCOMPARE(m_f.value(u"SELECT Pre1 FROM SelFactor WHERE FactNum = ?"_s, {n}).toInt(), 0);
    }

    // "چاپ" prints the rows: title, the party and date of the pre-invoice in
    // the header line, the total under the row-total column; a PDF for a look.
    void printRows()
    {
        const int n = workedPreInvoice();
        openWindow();
        load(QString::number(n));
        const QString dir = QStringLiteral(TEST_OUTPUT);
        QDir().mkpath(dir);
        PdfOutput pdf(dir + u"/preinvoicerows.pdf"_s);
        {
            ReportOutputSwitch to(&pdf);
            form().BitBtn8Click();
        }
        QVERIFY(QFile::exists(dir + u"/preinvoicerows.pdf"_s));
        QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"70"_s, u"-singlefile"_s,
                                          dir + u"/preinvoicerows.pdf"_s, dir + u"/preinvoicerows"_s});

        RecordingOutput recording;
        {
            ReportOutputSwitch to(&recording);
            form().BitBtn8Click();
        }
        QCOMPARE(recording.texts(0, u"پيش فاکتور فروش"_s).size(), 1);
        const QString header = u"نام خريدار: "_s + kParty + QString(36, u' ') + u"تاريخ: 1403/08/20"_s;
        QCOMPARE(recording.texts(0, header).size(), 1);
        const auto total = recording.texts(0, u"33,900"_s);
        const auto column = recording.texts(0, u"قيمت كل"_s);
        QCOMPARE(total.size(), 1);
        QCOMPARE(column.size(), 1);
        QVERIFY(total.first().box.contains(
            QPointF(column.first().box.center().x(), total.first().box.center().y())));
    }

    // A registration that fails keeps the pre-invoice loaded and its cheque
    // pending and unattached; the next attempt asks no cheque again and
    // attaches the one entered, once.
    void failedRegistrationKeepsCheques()
    {
        const int n = workedPreInvoice();
        openWindow();
        load(QString::number(n));
        typeOver(w<MoneyEdit>("Edit9"), u"32,900"_s);
        typeOver(w<MoneyEdit>("Edit10"), u"1,000"_s);
        ChequeDouble::script = {1000};
        QVERIFY(m_f.m_client.sql(u"CREATE TRIGGER fail BEFORE INSERT ON StoDet BEGIN "
                                 "SELECT RAISE(ABORT, 'injected failure'); END"_s));
        QCOMPARE(confirm({u"Yes"_s, u"OK"_s}),
                 (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"امكان ثبت اطلاعات وجود ندارد"_s}));
        QVERIFY(m_f.m_client.sql(u"DROP TRIGGER fail"_s));
        QCOMPARE(form().LoadedFactNum, n);
        QCOMPARE(m_f.value(u"SELECT Pre1 FROM SelFactor WHERE FactNum = ?"_s, {n}).toInt(), 1);
        QCOMPARE(pendingCheques(), 1000.0);

        QCOMPARE(confirm({u"Yes"_s, u"No"_s}).size(), 2);
        QCOMPARE(ChequeDouble::asked, QList<qint64>{1000});
        const int sanad = m_f.value(u"SELECT SanadNum FROM SelFactor WHERE FactNum = ?"_s, {n}).toInt();
        QCOMPARE(m_f.rows(u"SELECT Pre1, CheckPrice FROM SelFactor WHERE FactNum = ?"_s, {n}),
                 (QList<QVariantList>{{0, 1000}}));
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM CheckIn WHERE SanadNum = ?"_s, {sanad}).toInt(), 1);
    }

    // Another operator deletes the pre-invoice from the sales window while
    // it is open here: the registration ("تاييد" by real events) is refused
    // in Persian, and the books keep the deletion: no sale, no voucher rows,
    // the stock as it was.
    void registeredAfterAnotherDeletedIt()
    {
        WireClient other;
        loginOperator(m_f.m_client, other, 8, 1006);

        const QString stock = u"SELECT Num FROM StorageMojudi WHERE ItemID = 230"_s;
        const double before = m_f.value(stock).toDouble();
        const int n = workedPreInvoice();
        const int sanad = m_f.value(u"SELECT SanadNum FROM SelFactor WHERE FactNum = ?"_s, {n}).toInt();
        openWindow();
        QLineEdit *number = byCaption(m_form.get(), u"شماره فاكتور:"_s);
        typeOver(number, QString::number(n));
        QTest::keyClick(number, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(DM1->SelDetail->RecordCount(), 2, 20000);

        QVariantList open{n, true};
        other.call(u"ClearSeltrashFactor"_s, open);
        QVariantList remove{n, sanad};
        other.call(u"DeleteFactor"_s, remove);

        const QStringList shown = answered(
            {u"Yes"_s, u"OK"_s}, [&] { QTest::mouseClick(w<QPushButton>("BitBtn3"), Qt::LeftButton); });
        QCOMPARE(shown, (QStringList{u"آيا اطلاعات ثبت شود؟"_s,
                                     u"فاكتور %1 پس از باز شدن، توسط كاربر ديگري حذف شده است؛ تغييرات آن ثبت "
                                     "نشد."_s.arg(n)}));
        QCOMPARE(m_f.rows(u"SELECT Pre1, TotalPrice, NaghdPrice FROM SelFactor WHERE FactNum = ?"_s, {n}),
                 (QList<QVariantList>{{1, 0, 0}}));
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = ?"_s, {sanad}).toInt(), 0);
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM SelDet WHERE FactNum = ?"_s, {n}).toInt(), 0);
        QCOMPARE(m_f.value(stock).toDouble(), before);
    }
};

QTEST_MAIN(TstPreInvoiceRegistration)
#include "tst_preinvoiceregistration.moc"
