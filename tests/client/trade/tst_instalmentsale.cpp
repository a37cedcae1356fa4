// The instalment sale against the real server program: the plan window on
// its own (the interest account in the registry, the fields' proposals and
// bounds, the grid's display fields, deleting and editing instalments, the
// checks of its confirmation), and the worked instalment sale confirmed in
// the sales window with its first instalment by cheque through the real
// cheque window, or that cheque cancelled.

#include "client/ledger/cheques/checkinform1.h"
#include "client/ledger/windows.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/aghsatform1.h"
#include "client/trade/windows.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/registry.h"
#include "tests/client/trade/salefixture.h"
#include "tests/support/modalscript.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kInfo = u"Korvalis\\Info"_s;
const QString kPlanText = u"دفترچه رضايي"_s;
const QString kInvoiceText = u"فروش اقساطي اول"_s;
const QString kSaveQuestion = u"آيا اطلاعات  ثبت شود؟"_s;
const QString kPlanQuestion = u"آيا دفترچه اقساط ثبت شود؟"_s;

// What a case saw inside the modal windows, checked once they closed.
struct Seen
{
    QList<qint64> proposed;                    // Edit7 on entry, for each instalment
    qint64 each = 0;                           // Edit4 on entry
    QString dueShown, descrShown, amountShown; // the cheque window
    bool planStayed = false;
};

// The plan window's controls by name.
struct PlanUi
{
    explicit PlanUi(QWidget &w)
        : Edit1(child<MoneyEdit>(w, "Edit1")), Edit2(child<MoneyEdit>(w, "Edit2")),
          Edit3(child<QLineEdit>(w, "Edit3")), Edit4(child<MoneyEdit>(w, "Edit4")),
          Edit5(child<QLineEdit>(w, "Edit5")), Edit7(child<MoneyEdit>(w, "Edit7")),
          Edit8(child<DateEdit>(w, "Edit8")), ComboBox1(child<QComboBox>(w, "ComboBox1")),
          DBGrid1(child<QTableView>(w, "DBGrid1"))
    {
    }
    MoneyEdit *Edit1, *Edit2;
    QLineEdit *Edit3;
    MoneyEdit *Edit4;
    QLineEdit *Edit5;
    MoneyEdit *Edit7;
    DateEdit *Edit8;
    QComboBox *ComboBox1;
    QTableView *DBGrid1;
};
PlanUi ui(QWidget &w)
{
    return PlanUi(w);
}

} // namespace

class TstInstalmentSale : public QObject
{
    Q_OBJECT

    SaleFixture f;
    int m_saved = 0; // the worked instalment sale's number

    TSelForm1 &form() { return *f.form; }
    template <typename T> T *w(const char *name) { return f.w<T>(name); }

    // What the grid shows in a row under a column's title.
    static QString cell(TAghsatForm1 &p, int row, const QString &title)
    {
        QAbstractItemModel *m = ui(p).DBGrid1->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->headerData(c, Qt::Horizontal).toString() == title)
                return m->index(row, c).data().toString();
        }
        return u"no column "_s + title;
    }

    // Entering and leaving a field as the focus does, also where the window
    // is not the active one (after a question box the offscreen platform
    // activates no window again).
    static void enter(QWidget *w)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w, &in);
    }
    static void leave(QWidget *w)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &out);
    }

    // The plan of the worked sale typed into the window: 1,100,000 in 3
    // from 1403/10/15, the first by cheque unless told; each instalment
    // added (the question answered by the caller's script).
    static void typePlan(TAghsatForm1 &p, Seen &seen, const QStringList &amounts = {},
                         bool firstByCheque = true)
    {
        ui(p).Edit2->setText(u"1100000"_s);
        leave(ui(p).Edit2);
        ui(p).Edit3->clear();
        QTest::keyClicks(ui(p).Edit3, u"3"_s);
        leave(ui(p).Edit3);
        enter(ui(p).Edit4);
        seen.each = ui(p).Edit4->value();
        leave(ui(p).Edit4);
        ui(p).Edit5->setText(kPlanText);
        ui(p).Edit8->setText(u"1403/10/15"_s);
        for (int i = 0; i < 3; ++i) {
            enter(ui(p).Edit7);
            seen.proposed << ui(p).Edit7->value();
            if (i < amounts.size())
                ui(p).Edit7->setText(amounts.at(i));
            leave(ui(p).Edit7);
            ui(p).ComboBox1->setCurrentIndex(i == 0 && firstByCheque ? 1 : 0);
            p.BitBtn1Click();
        }
    }

    // The plan window alone for invoice 42, 1,000,000 in instalments.
    static bool showPlan(TAghsatForm1 &plan)
    {
        plan.FactNum = 42;
        ui(plan).Edit1->setText(u"1,000,000"_s);
        plan.show();
        return QTest::qWaitForWindowActive(&plan);
    }

    // The cheque window's fields of a received cheque typed, then "ثبت".
    static void enterCheque(QWidget *w, Seen &seen)
    {
        auto *c = static_cast<TCheckInForm1 *>(w);
        seen.dueShown = c->Edit5->text();
        seen.descrShown = c->Edit7->text();
        seen.amountShown = child<MoneyEdit>(c, "Edit6")->text();
        child<QComboBox>(c, "ComboBox1")->setCurrentText(u"ملت"_s);
        type(*c, "Edit2", u"مركزي"_s);
        type(*c, "Edit3", u"77"_s);
        type(*c, "Edit4", u"5001"_s);
        c->BitBtn1Click();
    }

    // The sales window on a temporary invoice of 1,500,000 for party 31:
    // 500,000 in cash and 1,000,000 in instalments.
    void instalmentInvoice()
    {
        Registry().deleteValue(kInfo, u"AghsatSoodMoien"_s);
        f.openWindow();
        QVariantList row{form().CurFactNum, 207, 1, 1, 10.0, u"150000"_s, u"5000"_s, QString()};
        f.m_client.dm().call(u"NewSelDetTrash"_s, row);
        form().openRows();
        w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->setText(u"رضايي"_s);
        form().DBLookupFrame11Panel1Exit();
        form().DBLookupFrame11Exit();
        form().SetSum();
        w<QRadioButton>("RadioButton2")->setChecked(true);
        w<MoneyEdit>("Edit9")->setText(u"500,000"_s);
        w<MoneyEdit>("Edit10")->setText(u"1,000,000"_s);
        child<QLineEdit>(w<QFrame>("Panel4"), "Edit13")->setText(kInvoiceText);
        QCOMPARE(w<MoneyEdit>("Edit7")->text(), u"1,500,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"0"_s);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(f.prepare(&error), qPrintable(error));
        QVERIFY(f.m_client.sql(u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
                               "VALUES (1607, 16, 'سود فروش اقساطي', '07', 1), "
                               "(1605, 16, 'ساير درآمدها', '05', 1)"_s));
        registerTradeWindows();
        registerLedgerWindows();
    }
    void cleanupTestCase()
    {
        f.form.reset();
        Windows().releaseAll();
        f.m_client.stop();
    }
    void cleanup()
    {
        f.form.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVariantList none;
        f.m_client.dm().call(u"CancelCheckInUpdates"_s, none);
        QVERIFY(f.m_client.sql(u"DELETE FROM SelTrash"_s));
    }

    // The interest account: absent or unreadable gives 1607, written back at
    // the opening; a stored account is kept.
    void interestAccount_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("name");
        QTest::newRow("absent") << QString() << 1607 << u"سود فروش اقساطي"_s;
        QTest::newRow("unreadable") << u"abc"_s << 1607 << u"سود فروش اقساطي"_s;
        QTest::newRow("stored") << u"1605"_s << 1605 << u"ساير درآمدها"_s;
    }
    void interestAccount()
    {
        QFETCH(QString, stored);
        QFETCH(int, account);
        QFETCH(QString, name);
        Registry reg;
        reg.deleteValue(kInfo, u"AghsatSoodMoien"_s);
        if (!stored.isEmpty())
            reg.writeString(kInfo, u"AghsatSoodMoien"_s, stored);
        TAghsatForm1 plan;
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        QCOMPARE(plan.SoodMoien, account);
        QCOMPARE(child<QLabel>(&plan, "Label13")->text(), name);
        bool ok = false;
        QCOMPARE(reg.readInteger(kInfo, u"AghsatSoodMoien"_s, 0, &ok), account);
        QVERIFY(ok);
    }

    // The plan's fields: the final amount never below the amount, the count
    // between 1 and 100 (150 refused as typed), each instalment proposed, the last one taking the
    // remainder, dues a month apart; the grid's display fields; editing
    // keeps an instalment's number, one at a time; deleting only the last.
    void planWindow()
    {
        TAghsatForm1 plan;
        QVERIFY(showPlan(plan));
        QCOMPARE(plan.focusWidget(), ui(plan).Edit2); // Edit1 is read-only
        ui(plan).Edit2->setText(u"900000"_s);
        ui(plan).Edit3->setFocus();
        QCOMPARE(ui(plan).Edit2->text(), u"1,000,000"_s);
        QCOMPARE(child<QLabel>(&plan, "Label12")->text(), u"0"_s);
        // Past 100 the count is refused as typed, never turned into 100.
        QTest::keyClicks(ui(plan).Edit3, u"150"_s);
        QCOMPARE(ui(plan).Edit3->text(), u"150"_s);
        QVERIFY(!ui(plan).Edit3->accessibleDescription().isEmpty());
        ui(plan).Edit3->setText(u"0"_s);
        ui(plan).Edit2->setFocus();
        QCOMPARE(ui(plan).Edit3->text(), u"1"_s);
        ui(plan).Edit2->setText(u"1100000"_s);
        QCOMPARE(child<QLabel>(&plan, "Label12")->text(), u"100,000"_s);

        Seen seen;
        QStringList shown;
        answer({u"Yes"_s, u"Yes"_s, u"Yes"_s, u"OK"_s}, &shown);
        typePlan(plan, seen);
        QCOMPARE(seen.each, 366666);
        QCOMPARE(seen.proposed, (QList<qint64>{366666, 366666, 366668}));
        QCOMPARE(plan.entered(), 3);
        QCOMPARE(child<QLabel>(&plan, "Label10")->text(), u"مجموع: 1,100,000"_s);
        const QList<QStringList> grid{{u"1"_s, u"366,666"_s, u"1403/10/15"_s, u"چك"_s},
                                      {u"2"_s, u"366,666"_s, u"1403/11/15"_s, u"نقد"_s},
                                      {u"3"_s, u"366,668"_s, u"1403/12/15"_s, u"نقد"_s}};
        const QStringList titles{u"شماره قسط"_s, u"مبلغ"_s, u"تاريخ سررسيد"_s, u"نوع پرداخت"_s};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(cell(plan, r, titles.at(c)), grid.at(r).at(c));
        QCOMPARE(ui(plan).Edit8->date(), 14040115); // after month 12 comes month 1

        // A fourth: message 76.
        plan.BitBtn1Click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 4, 20000);
        QCOMPARE(shown,
                 (QStringList{kSaveQuestion, kSaveQuestion, kSaveQuestion, u"كليه اقساط وارد شده است"_s}));

        // Deleting only on the last; editing the first keeps its number and
        // holds both entries back until it is added again.
        ClientDataSet *d = DM1->GhestDet;
        d->setRecNo(1);
        plan.PopupMenu1Popup();
        QVERIFY(!plan.N1->isEnabled());
        QVERIFY(plan.N2->isEnabled());
        plan.N2Click();
        QCOMPARE(plan.entered(), 2);
        QCOMPARE(ui(plan).Edit7->value(), 366666);
        QCOMPARE(ui(plan).Edit8->date(), 14031015);
        QCOMPARE(ui(plan).ComboBox1->currentText(), u"چك"_s);
        d->setRecNo(2);
        plan.PopupMenu1Popup();
        QVERIFY(!plan.N1->isEnabled());
        QVERIFY(!plan.N2->isEnabled());
        plan.N1Click();
        plan.N2Click();
        QCOMPARE(plan.entered(), 2);
        ui(plan).Edit7->setText(u"366,660"_s);
        answer({u"Yes"_s});
        plan.BitBtn1Click();
        QCOMPARE(plan.entered(), 3);
        QCOMPARE(cell(plan, 0, u"شماره قسط"_s), u"1"_s);
        QCOMPARE(cell(plan, 0, u"مبلغ"_s), u"366,660"_s);
        QCOMPARE(plan.NextGhestNo, 4);
        d->setRecNo(3);
        plan.PopupMenu1Popup();
        QVERIFY(plan.N1->isEnabled());
        plan.N1Click();
        QCOMPARE(plan.entered(), 2);
        QCOMPARE(plan.NextGhestNo, 3);
        QCOMPARE(plan.EditGhestNo, 3);
        QCOMPARE(child<QLabel>(&plan, "Label10")->text(), u"مجموع: 733,326"_s);
    }

    // Confirming a plan that is not whole: too few instalments give 82, a
    // sum other than the final amount gives shared message 32; the window
    // stays and nothing is asked of the cheque window.
    void planRefused()
    {
        TAghsatForm1 plan;
        QVERIFY(showPlan(plan));
        Seen seen;
        QStringList shown;
        // Confirmed with no instalment at all, by the button: refused.
        answer({u"OK"_s}, &shown);
        QTest::mouseClick(child<QPushButton>(&plan, "BitBtn2"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 20000);
        QCOMPARE(shown.last(), u"اقساط فاکتور وارد نشده است، امکان ثبت وجود ندارد."_s);
        QVERIFY(plan.isVisible());
        shown.clear();
        answer({u"Yes"_s, u"Yes"_s, u"Yes"_s}, &shown);
        typePlan(plan, seen, {u"366,666"_s, u"366,666"_s, u"300,000"_s});
        DM1->GhestDet->setRecNo(3);
        plan.N1Click(); // the third out again
        answer({u"OK"_s}, &shown);
        plan.BitBtn2Click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 4, 20000);
        QCOMPARE(shown.last(), u"لطفا قبل از ثبت پرونده کليه اقساط را وارد نمائيد."_s);
        QCOMPARE(plan.focusWidget(), ui(plan).Edit7);

        answer({u"Yes"_s, u"OK"_s}, &shown);
        ui(plan).Edit7->setText(u"300,000"_s);
        plan.BitBtn1Click();
        plan.BitBtn2Click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 6, 20000);
        QCOMPARE(shown.last(), u"مجموع مبلغ اقساط با مبلغ نهائي مطابقت ندارد."_s);
        QCOMPARE(plan.focusWidget(), ui(plan).Edit2);
        QVERIFY(plan.isVisible());
        QVERIFY(f.callsOf(u"AddDependentCheckIn"_s).isEmpty());
    }

    // The worked instalment sale: the plan typed, instalment 1 entered as a
    // received cheque with its due date and description, the sale saved by
    // NewAghsatiSelFactor with the plan, its interest on 1607.
    void instalmentSale()
    {
        instalmentInvoice();
        const int temp = form().CurFactNum;
        const QString number = w<QLineEdit>("Edit2")->text();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(form().grab().save(QStringLiteral(SCREENSHOT_DIR "/instalment-sale-window.png")));

        Seen seen;
        QStringList shown;
        answer({u"Yes"_s, u"Yes"_s, u"Yes"_s, u"Yes"_s, u"Yes"_s, u"No"_s, u"OK"_s, u"No"_s}, &shown);
        ModalScript script;
        script
            .then("korvalis::TAghsatForm1",
                  [&](QWidget *w) {
                      auto *p = static_cast<TAghsatForm1 *>(w);
                      typePlan(*p, seen);
                      p->grab().save(QStringLiteral(SCREENSHOT_DIR "/instalment-plan.png"));
                      p->BitBtn2Click();
                  })
            .then("korvalis::TCheckInForm1", [&](QWidget *w) { enterCheque(w, seen); });
        form().BitBtn2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVERIFY(script.finished());

        QCOMPARE(seen.dueShown, u"1403/10/15"_s);
        QCOMPARE(seen.descrShown, u"بابت قسط 1 ف"_s + number);
        QCOMPARE(seen.amountShown, u"366,666"_s);
        QCOMPARE(shown.size(), 8);
        QCOMPARE(shown.at(3), kPlanQuestion);
        // The cheque, received on 1403/09/03 and due on 1403/10/15: due in 42 days.
        QCOMPARE(shown.at(6), u"رأس چک ها  42 روز ميباشد."_s);
        QCOMPARE(shown.last(), u"آيا فاكتور شماره "_s + number + u" چاپ شود؟"_s);
        QCOMPARE(f.callsOf(u"AddDependentCheckIn"_s),
                 QStringList{u"AddDependentCheckIn(31, ملت, 5001, مركزي, 77, 366666, 14030903, 14031015, "
                             "بابت قسط 1 ف"_s +
                             number + u')'});
        QCOMPARE(
            f.callsOf(u"NewAghsatiSelFactor"_s),
            QStringList{u"NewAghsatiSelFactor(%1, 31, رضايي, 14030903, 1500000, 0, 500000, 1000000, 0, 0, "
                        "1100000, 3, 366666, %2, 1607, 0, 0, %3)"_s.arg(temp)
                            .arg(kPlanText, kInvoiceText)});
        QVERIFY(f.callsOf(u"NewSelFactor"_s).isEmpty());

        const int n = number.toInt();
        m_saved = n;
        const QList<QVariantList> header =
            f.rows(u"SELECT SanadNum, Descr, CheckPrice FROM SelFactor WHERE FactNum = ?"_s, {n});
        QCOMPARE(header.size(), 1);
        const int sanad = header.at(0).at(0).toInt();
        QCOMPARE(header.at(0).mid(1), (QVariantList{kInvoiceText, 1000000}));
        QCOMPARE(f.rows(u"SELECT Cost, FinCost, AghsatNum, GhestCost, Descr, SoodMoien FROM Aghsat "
                        "WHERE SanadNum = ?"_s,
                        {sanad}),
                 (QList<QVariantList>{{1000000, 1100000, 3, 366666, kPlanText, 1607}}));
        QCOMPARE(f.rows(u"SELECT GhestNo, Cost, Date1, Checked FROM AghsatDetail WHERE AghsatID = "
                        "(SELECT AghsatID FROM Aghsat WHERE SanadNum = ?) ORDER BY GhestNo"_s,
                        {sanad}),
                 (QList<QVariantList>{
                     {1, 366666, 14031015, 1}, {2, 366666, 14031115, 0}, {3, 366668, 14031215, 0}}));
        QCOMPARE(f.rows(u"SELECT CheckNum, Cost FROM CheckIn WHERE SanadNum = ?"_s, {sanad}),
                 (QList<QVariantList>{{u"5001"_s, 366666}}));
        QCOMPARE(
            f.rows(u"SELECT RowNum, MoienNo, Cost FROM AccDetail WHERE SanadNum = ? AND RowNum IN (8, 9) "
                   "ORDER BY RowNum"_s,
                   {sanad}),
            (QList<QVariantList>{{8, 1108, 100000}, {9, 1607, -100000}}));
        // On to a fresh temporary invoice, back in the plain deal type.
        QVERIFY(form().CurFactNum < 0);
        QCOMPARE(form().rows()->RecordCount(), 0);
        QVERIFY(w<QRadioButton>("RadioButton1")->isChecked());
    }

    // An instalment sale whose plan window is confirmed empty, by the
    // button, is refused there; cancelled, nothing is saved.
    void emptyPlanRefused()
    {
        instalmentInvoice();
        const int before = f.m_client.value(u"SELECT COUNT(*) FROM SelFactor"_s).toInt();
        const int plans = f.m_client.value(u"SELECT COUNT(*) FROM Aghsat"_s).toInt();
        QStringList shown;
        bool stayed = false;
        answer({u"OK"_s}, &shown);
        ModalScript script;
        script.then("korvalis::TAghsatForm1", [&](QWidget *w) {
            auto *p = static_cast<TAghsatForm1 *>(w);
            QTest::mouseClick(child<QPushButton>(p, "BitBtn2"), Qt::LeftButton);
            stayed = p->isVisible();
            QTest::mouseClick(child<QPushButton>(p, "BitBtn3"), Qt::LeftButton);
        });
        QTest::mouseClick(w<QPushButton>("BitBtn2"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVERIFY(script.finished());
        QVERIFY(stayed);
        QVERIFY(shown.contains(u"اقساط فاکتور وارد نشده است، امکان ثبت وجود ندارد."_s));
        QVERIFY(f.callsOf(u"NewAghsatiSelFactor"_s).isEmpty());
        QCOMPARE(f.m_client.value(u"SELECT COUNT(*) FROM SelFactor"_s).toInt(), before);
        QCOMPARE(f.m_client.value(u"SELECT COUNT(*) FROM Aghsat"_s).toInt(), plans);
    }

    // The worked instalment sale corrected with a plan in cash only: the same
    // number through UpdateAghsatiSelFactor, one plan of three instalments,
    // no cheque left on the voucher, the interest as before.
    void correctedSale()
    {
        if (m_saved == 0)
            QSKIP("the worked instalment sale was not saved");
        Registry().deleteValue(kInfo, u"AghsatSoodMoien"_s);
        f.openWindow();
        QStringList shown;
        SaleFixture::typeNumber(QString::number(m_saved), {}, &shown);
        form().BitBtn6Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(form().CurFactNum, m_saved);
        QCOMPARE(child<QLineEdit>(w<QFrame>("Panel4"), "Edit13")->text(), kInvoiceText);
        // It opens as it was sold: in instalments, with its cash and the
        // amount in instalments.
        QVERIFY(w<QRadioButton>("RadioButton2")->isChecked());
        QCOMPARE(w<QLabel>("Label10")->text(), u"مبلغ اقساط:"_s);
        QCOMPARE(w<MoneyEdit>("Edit9")->text(), u"500,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit10")->text(), u"1,000,000"_s);
        QVERIFY(form().grab().save(QStringLiteral(SCREENSHOT_DIR "/instalment-sale-correction.png")));

        answer({u"Yes"_s, u"Yes"_s, u"No"_s}, &shown);
        ModalScript script;
        QString opened;
        QList<QStringList> grid;
        script.then("korvalis::TAghsatForm1", [&](QWidget *w) {
            auto *p = static_cast<TAghsatForm1 *>(w);
            // It opens with the saved plan.
            opened = QStringList{QString::number(ui(*p).Edit2->value()), ui(*p).Edit3->text(),
                                 ui(*p).Edit4->text(), ui(*p).Edit5->text()}
                         .join(u'|');
            for (int r = 0; r < p->entered(); ++r)
                grid << QStringList{cell(*p, r, u"شماره قسط"_s), cell(*p, r, u"مبلغ"_s),
                                    cell(*p, r, u"تاريخ سررسيد"_s), cell(*p, r, u"نوع پرداخت"_s)};
            // The first instalment paid in cash from now on.
            DM1->GhestDet->setRecNo(1);
            p->N2Click();
            ui(*p).ComboBox1->setCurrentIndex(0);
            QTest::mouseClick(child<QPushButton>(p, "BitBtn1"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(p, "BitBtn2"), Qt::LeftButton);
        });
        form().BitBtn2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVERIFY(script.finished());
        QCOMPARE(opened, u"1100000|3|366,666|"_s + kPlanText);
        QCOMPARE(grid, (QList<QStringList>{{u"1"_s, u"366,666"_s, u"1403/10/15"_s, u"چك"_s},
                                           {u"2"_s, u"366,666"_s, u"1403/11/15"_s, u"نقد"_s},
                                           {u"3"_s, u"366,668"_s, u"1403/12/15"_s, u"نقد"_s}}));
        QCOMPARE(shown.size(), 3);
        QCOMPARE(
            f.callsOf(u"UpdateAghsatiSelFactor"_s),
            QStringList{u"UpdateAghsatiSelFactor(%1, 31, رضايي, 14030903, 1500000, 0, 500000, 1000000, 0, 0, "
                        "1100000, 3, 366666, %2, 1607, 0, 0, %3)"_s.arg(m_saved)
                            .arg(kPlanText, kInvoiceText)});
        QVERIFY(f.callsOf(u"NewAghsatiSelFactor"_s).isEmpty());
        const int sanad =
            f.m_client.value(u"SELECT SanadNum FROM SelFactor WHERE FactNum = ?"_s, {m_saved}).toInt();
        QCOMPARE(f.rows(u"SELECT Descr FROM SelFactor WHERE FactNum = ?"_s, {m_saved}),
                 (QList<QVariantList>{{kInvoiceText}}));
        QCOMPARE(f.rows(u"SELECT d.GhestNo, d.Cost, d.Checked FROM Aghsat a JOIN AghsatDetail d "
                        "ON d.AghsatID = a.AghsatID WHERE a.SanadNum = ? ORDER BY d.GhestNo"_s,
                        {sanad}),
                 (QList<QVariantList>{{1, 366666, 0}, {2, 366666, 0}, {3, 366668, 0}}));
        QCOMPARE(f.rows(u"SELECT COUNT(*) FROM CheckIn WHERE SanadNum = ?"_s, {sanad}),
                 (QList<QVariantList>{{0}}));
        QCOMPARE(
            f.rows(u"SELECT RowNum, MoienNo, Cost FROM AccDetail WHERE SanadNum = ? AND RowNum IN (8, 9) "
                   "ORDER BY RowNum"_s,
                   {sanad}),
            (QList<QVariantList>{{8, 1108, 100000}, {9, 1607, -100000}}));
        QVERIFY(form().CurFactNum < 0);
    }

    // The corrected sale corrected again with nothing changed: the plan
    // window opens with the saved plan and its confirmation keeps the plan's
    // rows, the voucher and the party's balance.
    void correctedUnchanged()
    {
        if (m_saved == 0)
            QSKIP("the worked instalment sale was not saved");
        const int sanad =
            f.m_client.value(u"SELECT SanadNum FROM SelFactor WHERE FactNum = ?"_s, {m_saved}).toInt();
        const auto plan = [&] {
            return f.rows(u"SELECT a.Cost, a.FinCost, a.AghsatNum, a.GhestCost, a.Descr, d.GhestNo, d.Cost, "
                          "d.Date1, d.Checked, d.Descr FROM Aghsat a JOIN AghsatDetail d "
                          "ON d.AghsatID = a.AghsatID WHERE a.SanadNum = ? ORDER BY d.GhestNo"_s,
                          {sanad});
        };
        const auto voucher = [&] {
            return f.rows(u"SELECT RowNum, MoienNo, TafziliNo, Cost FROM AccDetail WHERE SanadNum = ? "
                          "ORDER BY RowNum"_s,
                          {sanad});
        };
        const auto balance = [&] {
            return f.m_client
                .value(u"SELECT SUM(Cost) FROM AccDetail WHERE MoienNo = "
                       "(SELECT MoienNo FROM Customers WHERE CID = 31)"_s)
                .toLongLong();
        };
        const QList<QVariantList> planBefore = plan(), voucherBefore = voucher();
        const qint64 balanceBefore = balance();
        QCOMPARE(planBefore.size(), 3);

        Registry().deleteValue(kInfo, u"AghsatSoodMoien"_s);
        f.openWindow();
        QStringList shown;
        SaleFixture::typeNumber(QString::number(m_saved), {}, &shown);
        form().BitBtn6Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(form().CurFactNum, m_saved);
        answer({u"Yes"_s, u"No"_s}, &shown);
        ModalScript script;
        script.then("korvalis::TAghsatForm1",
                    [&](QWidget *w) { QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton); });
        QTest::mouseClick(w<QPushButton>("BitBtn2"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVERIFY(script.finished());
        QCOMPARE(f.callsOf(u"UpdateAghsatiSelFactor"_s).size(), 1);
        QCOMPARE(plan(), planBefore);
        QCOMPARE(voucher(), voucherBefore);
        QCOMPARE(balance(), balanceBefore);
    }

    // Cancelling the cheque of instalment 1: the pending cheques dropped,
    // the plan window stays; cancelled in turn, nothing is saved.
    void chequeCancelled()
    {
        instalmentInvoice();
        const int before = f.m_client.value(u"SELECT COUNT(*) FROM SelFactor"_s).toInt();
        Seen seen;
        QStringList shown;
        answer({u"Yes"_s, u"Yes"_s, u"Yes"_s, u"Yes"_s}, &shown);
        ModalScript script;
        script
            .then("korvalis::TAghsatForm1",
                  [&](QWidget *w) {
                      auto *p = static_cast<TAghsatForm1 *>(w);
                      typePlan(*p, seen);
                      p->BitBtn2Click();
                      seen.planStayed = p->isVisible();
                      p->BitBtn3Click();
                  })
            .then("korvalis::TCheckInForm1", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        form().BitBtn2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVERIFY(script.finished());
        QVERIFY(seen.planStayed);
        QCOMPARE(shown.size(), 4);
        QCOMPARE(f.callsOf(u"CancelCheckInUpdates"_s), QStringList{u"CancelCheckInUpdates()"_s});
        QVERIFY(f.callsOf(u"AddDependentCheckIn"_s).isEmpty());
        QVERIFY(f.callsOf(u"NewAghsatiSelFactor"_s).isEmpty());
        QCOMPARE(f.m_client.value(u"SELECT COUNT(*) FROM SelFactor"_s).toInt(), before);
        // The invoice stays as it was, in the instalment deal type.
        QCOMPARE(form().rows()->RecordCount(), 1);
        QVERIFY(w<QRadioButton>("RadioButton2")->isChecked());
    }

    // After a plan's cheques (the cancelled one above was proposed with
    // "بابت قسط 1 ف..."), the next received cheque of another invoice
    // starts with an empty description.
    void nextChequeStartsEmpty()
    {
        QString proposed = u"unread"_s;
        ModalScript script;
        script.then("korvalis::TCheckInForm1", [&](QWidget *w) {
            proposed = static_cast<TCheckInForm1 *>(w)->Edit7->text();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QVERIFY(!TInvoiceForm::collectReceivedCheques(u"رضايي"_s, 31, 1000));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVERIFY(script.finished());
        QCOMPARE(proposed, QString());
    }
};

QTEST_MAIN(TstInstalmentSale)
#include "tst_instalmentsale.moc"
