// The item entry line of the invoice windows driven from the keyboard: an
// item typed by its number (an item without a barcode) or by its barcode and
// left with Tab comes in with its name and model, the quantity shows its
// stock, the unit's Tab proposes the price, and "ثبت" registers the row, in
// the sales, purchase, return and pre-invoice windows alike. The item
// field's caption names what it takes. A price the user typed, before or
// after the quantity, stays when the focus passes back through the unit.

#include "client/parts/items/selectitem.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/buyform1.h"
#include "client/trade/invoices/preselform1.h"
#include "client/trade/invoices/selform1.h"
#include "client/trade/items/newitemform1.h"
#include "client/trade/windows.h"
#include "tests/client/trade/salefixture.h"
#include "tests/support/persiankeys.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// Test data carries these values as int. Sale and PurchaseReturn both open TSelForm1, and Purchase
// and SaleReturn both open TBuyForm1; RejMode tells the return from the plain window.
enum class Window
{
    Sale,
    PurchaseReturn,
    Purchase,
    SaleReturn,
    PreInvoice
};

// Answers every box while it lives (Yes where it asks, else OK) and keeps
// what they showed.
class BoxAnswers
{
public:
    // Every 5 ms the timer looks for a box that can be answered. It records the box's label, then
    // clicks Yes if the box has one and OK otherwise. m_last keeps a box that is still closing
    // from being answered twice. This works only while an event loop runs, as in the QTRY waits,
    // and it stops when the object goes out of scope at the end of the case.
    BoxAnswers()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            TMB *d = answerableBox();
            if (!d || d == m_last)
                return;
            m_last = d;
            shown << label(d);
            QPushButton *yes = button(d, "Yes");
            (yes ? yes : button(d, "OK"))->click();
        });
        m_timer.start();
    }
    // Labels of the answered boxes, in the order they appeared.
    QStringList shown;

private:
    QTimer m_timer;
    // As a QPointer this becomes null once the box is deleted, so a later box created at the same
    // address is still answered.
    QPointer<TMB> m_last;
};

} // namespace

class TstEntryLine : public QObject
{
    Q_OBJECT

    SaleFixture m_f;
    // Owns the window of the current case; cleanup() resets it so each case opens a fresh one.
    std::unique_ptr<QDialog> m_form; // the invoice window of the case
    // A non-owning view of m_form as TInvoiceForm, set in openWindow.
    TInvoiceForm *m_invoice = nullptr;

    template <typename T> T *w(const char *name) { return testing::child<T>(m_form.get(), name); }
    // The item entry line; lineChild looks up controls inside it rather than in the whole window.
    TSelectItem *line() { return w<TSelectItem>("SelectItem1"); }
    template <typename T> T *lineChild(const char *name) { return testing::child<T>(line(), name); }

    void openWindow(Window kind)
    {
        switch (kind) {
        case Window::Sale:
        case Window::PurchaseReturn: {
            auto sale = std::make_unique<TSelForm1>();
            // RejMode is true only for the return variant that shares this window class.
            sale->RejMode = kind == Window::PurchaseReturn;
            m_form = std::move(sale);
            break;
        }
        case Window::Purchase:
        case Window::SaleReturn: {
            auto purchase = std::make_unique<TBuyForm1>();
            purchase->RejMode = kind == Window::SaleReturn;
            m_form = std::move(purchase);
            break;
        }
        case Window::PreInvoice:
            m_form = std::make_unique<TPreSelForm1>();
            break;
        }
        // All three window classes are used through TInvoiceForm here; the next line relies on the
        // cast having succeeded.
        m_invoice = dynamic_cast<TInvoiceForm *>(m_form.get());
        // Replaces readOptions so that every case runs with default-constructed Options.
        m_invoice->readOptions = [] { return TInvoiceForm::Options{}; };
        // Uses a fixed size so every window is laid out the same way in every case.
        m_form->resize(1180, 700);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Makes the window active and waits for it, because the focus checks in every case need
        // keyboard focus inside this window.
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    // Focuses `edit` as a click does, types `text` and leaves with Tab.
    static void typeAndTab(QLineEdit *edit, const QString &text)
    {
        // Mouse focus reason, so the field takes focus as it would from a click; selectAll then
        // makes the typed text replace what was there.
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        // Letters beyond ASCII come in as an input method commits them.
        for (const QChar ch : text) {
            // ASCII goes through keyClick. Any other character is sent as an input method commit
            // of that one character.
            if (ch.unicode() < 128) {
                QTest::keyClick(edit, ch.toLatin1());
            } else {
                QInputMethodEvent typed;
                typed.setCommitString(ch);
                QApplication::sendEvent(edit, &typed);
            }
        }
        // Tab goes to whichever widget holds focus after typing, which need not be edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.prepare(&error), qPrintable(error));
        // Item 207 has a barcode; items 205 and 206 have none.
        QVERIFY(m_f.m_client.sql(u"INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) "
                                 "VALUES ('6261234500207', 207, 1, 1)"_s));
        // Registers the trade windows before any invoice window is opened.
        registerTradeWindows();
    }
    void cleanupTestCase()
    {
        // Destroys the window before the registry releases its windows and the client stops.
        m_form.reset();
        Windows().releaseAll();
        m_f.m_client.stop();
    }
    void cleanup()
    {
        m_form.reset();
        // After each case, empties the trash tables and FactCName and removes SelDet rows of
        // invoices numbered below zero, so each case starts with no pending rows.
        for (const char *table : {"SelTrash", "BuyTrash", "FactCName"})
            QVERIFY(m_f.m_client.sql(u"DELETE FROM %1"_s.arg(QLatin1String(table))));
        QVERIFY(m_f.m_client.sql(u"DELETE FROM SelDet WHERE FactNum < 0"_s));
    }

    void itemByNumberOrBarcode_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("price");
        // The pre-invoice proposes the wholesale price.
        const struct
        {
            const char *title;
            Window window;
            QString byNumber, byBarcode;
        } windows[] = {
            {"sale", Window::Sale, u"9000"_s, u"11000"_s},
            {"purchase return", Window::PurchaseReturn, u"9000"_s, u"11000"_s},
            {"purchase", Window::Purchase, u"9000"_s, u"11000"_s},
            {"sale return", Window::SaleReturn, u"9000"_s, u"11000"_s},
            {"pre-invoice", Window::PreInvoice, u"8000"_s, u"10500"_s},
        };
        // Each window gets two rows. Item 205 is typed by number; item 207 is typed by the barcode
        // inserted in initTestCase. The expected name, model and stock hint are the same for every
        // window, and only the proposed price differs.
        for (const auto &win : windows) {
            QTest::addRow("%s, number", win.title)
                << int(win.window) << u"205"_s << u"پيچ"_s << u"M8"_s << stockHint(12) << win.byNumber;
            QTest::addRow("%s, barcode", win.title) << int(win.window) << u"6261234500207"_s << u"لامپ"_s
                                                    << u"LED"_s << stockHint(30) << win.byBarcode;
        }
    }
    void itemByNumberOrBarcode()
    {
        QFETCH(int, window);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, stock);
        QFETCH(QString, price);
        // Turns the int column back into the Window value.
        openWindow(Window(window));
        auto *party = w<TDBLookupFrame1>("DBLookupFrame11");
        auto *item = lineChild<TDBLookupFrame1>("DBLookupFrame12");
        auto *models = lineChild<TDBLookupFrame1>("DBLookupFrame13");
        auto *quantity = lineChild<QLineEdit>("Edit4");
        auto *unit = lineChild<QComboBox>("ComboBox1");
        auto *unitPrice = lineChild<QLineEdit>("Edit5");
        auto *grid = w<QTableView>("DBGrid1");
        // Answers boxes until the end of this case.
        BoxAnswers boxes;
        // The pre-invoice's item field takes names only, and says so.
        const QString caption = Window(window) == Window::PreInvoice ? u"نام جنس:"_s : u"كد/نام جنس:"_s;
        QCOMPARE(lineChild<QLabel>("Label1")->text(), caption);
        QCOMPARE(item->Edit1->accessibleName(), caption);

        // The party is entered first; the wait confirms that the focus has moved on before the
        // item is typed.
        typeAndTab(party->Edit1, u"رضايي"_s);
        QTRY_VERIFY(!party->Edit1->hasFocus());
        typeAndTab(item->Edit1, code);
        // Focus reaches the model frame only after the item lookup has run, so the name and model
        // can be compared right after.
        QTRY_VERIFY(models->Edit1->hasFocus());
        QCOMPARE(item->Edit1->text(), name);
        QCOMPARE(models->Edit1->text(), model);
        QTest::keyClick(models->Edit1, Qt::Key_Tab);
        QTRY_VERIFY(quantity->hasFocus());
        // The stock hint appears once the quantity field has focus; its text must equal stockHint
        // of the item's stock.
        QTRY_VERIFY(line()->StaticText2->isVisible());
        QCOMPARE(line()->StaticText2->text(), stock);
        QTest::keyClicks(quantity, u"2"_s);
        QTest::keyClick(quantity, Qt::Key_Tab);
        QTRY_VERIFY(unit->hasFocus());
        // The first unit is selected, and the Tab out of it fills the proposed price.
        QCOMPARE(unit->currentIndex(), 0);
        QTest::keyClick(unit, Qt::Key_Tab);
        QTRY_VERIFY(unitPrice->hasFocus());
        QCOMPARE(unitPrice->text(), price);

        const int before = grid->model()->rowCount();
        lineChild<QPushButton>("BitBtn1")->click();
        // Registering goes through the server, hence the 20-second wait for the new grid row.
        QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), before + 1, 20000);
        // Fails if any box text contains "ناشناخته", and prints all the box texts to show which
        // ones appeared.
        QVERIFY2(boxes.shown.filter(u"ناشناخته"_s).isEmpty(), qPrintable(boxes.shown.join(u" | "_s)));
        bool listed = false;
        // The new row counts as listed if any of its columns contains the item's name.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            listed = listed || grid->model()->index(before, c).data().toString().contains(name);
        QVERIFY(listed);
    }

    // An item's code typed in Persian digits in the new-goods window (the
    // program's Persian key map on) is saved in Latin ones, and the sales
    // window's item field finds the item by either form; a barcode stored in
    // Persian digits before is found by its Latin form too.
    void itemCodeInEitherDigits()
    {
        // Keeps the program's Persian key map on until the end of this case.
        const PersianKeys persian;
        // The new item is expected to take the id one past the highest ItemID in Storage, or 1 on
        // an empty table.
        const qint64 id =
            m_f.m_client.value(u"SELECT COALESCE(MAX(ItemID), 0) + 1 FROM Storage"_s).toLongLong();
        {
            Tnewitemform1 form;
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            typeOver(child<QLineEdit>(form, "Edit1"), u"چسب"_s);
            typeOver(child<QLineEdit>(form, "Edit8"), u"نواري"_s);
            typeOver(child<QComboBox>(form, "ComboBox2")->lineEdit(), u"عدد"_s);
            typeOver(child<QComboBox>(form, "ComboBox1")->lineEdit(), u"عدد"_s);
            typeOver(child<QLineEdit>(form, "Edit3"), u"۱۲۰۰۰"_s);
            typeOver(child<QLineEdit>(form, "Edit9"), u"۰۱۰۱۰۱"_s);
            QStringList shown;
            answer({"Yes"}, &shown);
            QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
            QTRY_COMPARE(shown, QStringList{u"آيا اطلاعات چسب ثبت شود؟"_s});
        }
        // The code typed as ۰۱۰۱۰۱ is stored as 010101.
        QCOMPARE(m_f.m_client.records(u"SELECT BarCode FROM BarCode WHERE ItemID = ?"_s, {id}),
                 (QList<QVariantList>{{u"010101"_s}}));
        // Stores a barcode for item 206 in Persian digits to check that it is found by its Latin
        // form.
        QVERIFY(m_f.m_client.sql(u"INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) "
                                 "VALUES ('۰۲۰۲۰۲', 206, 1, 1)"_s));

        openWindow(Window::Sale);
        auto *item = lineChild<TDBLookupFrame1>("DBLookupFrame12");
        auto *models = lineChild<TDBLookupFrame1>("DBLookupFrame13");
        typeAndTab(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1, u"رضايي"_s);
        // Each code is tried in both digit forms: the first item's code was saved in Latin digits,
        // and 206's barcode was stored in Persian ones.
        const QList<std::pair<QString, QString>> found{{u"۰۱۰۱۰۱"_s, u"چسب"_s},
                                                       {u"010101"_s, u"چسب"_s},
                                                       {u"020202"_s, u"مهره"_s},
                                                       {u"۰۲۰۲۰۲"_s, u"مهره"_s}};
        for (const auto &[code, name] : found) {
            typeAndTab(item->Edit1, code);
            // On failure, the message names the code that was not found.
            QTRY_VERIFY2(models->Edit1->hasFocus(), qPrintable(code));
            QCOMPARE(item->Edit1->text(), name);
        }
        // Removes 206's barcode again so that, for the cases that follow, 206 is back to having no
        // barcode.
        QVERIFY(m_f.m_client.sql(u"DELETE FROM BarCode WHERE ItemID = 206"_s));
    }

    // A quantity typed into "مقدار:" with any decimal mark a keyboard gives
    // is registered as typed: 2.5, never 25.
    void quantityDecimalMarks_data()
    {
        QTest::addColumn<QString>("typed");
        // The three marks are the point, the slash, and U+066B, the Arabic decimal separator.
        QTest::newRow("point") << u"2.5"_s;
        QTest::newRow("slash") << u"2/5"_s;
        QTest::newRow("Persian separator") << QString::fromUtf16(u"2\u066B5");
    }
    void quantityDecimalMarks()
    {
        QFETCH(QString, typed);
        openWindow(Window::Sale);
        auto *party = w<TDBLookupFrame1>("DBLookupFrame11");
        auto *item = lineChild<TDBLookupFrame1>("DBLookupFrame12");
        auto *models = lineChild<TDBLookupFrame1>("DBLookupFrame13");
        auto *quantity = lineChild<QLineEdit>("Edit4");
        auto *unitPrice = lineChild<QLineEdit>("Edit5");
        BoxAnswers boxes;
        QCOMPARE(quantity->accessibleName(), u"مقدار:"_s);
        typeAndTab(party->Edit1, u"رضايي"_s);
        QTRY_VERIFY(!party->Edit1->hasFocus());
        typeAndTab(item->Edit1, u"205"_s);
        QTRY_VERIFY(models->Edit1->hasFocus());
        QTest::keyClick(models->Edit1, Qt::Key_Tab);
        QTRY_VERIFY(quantity->hasFocus());
        typeKeys(quantity, typed);
        // Every mark shows as "2.5" in the field.
        QCOMPARE(quantity->text(), u"2.5"_s);
        QTest::keyClick(quantity, Qt::Key_Tab);
        // Two Tabs, from quantity to unit and from unit to price, with the second sent to
        // whichever widget holds focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(unitPrice->hasFocus());
        QTest::mouseClick(lineChild<QPushButton>("BitBtn1"), Qt::LeftButton);
        // The row lands in SelTrash through the server, hence the long wait; ItemNum must then be
        // 2.5, not 25.
        QTRY_COMPARE_WITH_TIMEOUT(m_f.m_client.value(u"SELECT COUNT(*) FROM SelTrash"_s).toInt(), 1, 20000);
        QCOMPARE(m_f.m_client.value(u"SELECT ItemNum FROM SelTrash"_s).toDouble(), 2.5);
    }

    void typedPriceKept_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("priceFirst");
        const struct
        {
            const char *title;
            Window window;
        } windows[] = {{"sale", Window::Sale},
                       {"purchase return", Window::PurchaseReturn},
                       {"purchase", Window::Purchase},
                       {"sale return", Window::SaleReturn},
                       {"pre-invoice", Window::PreInvoice}};
        // Each of the five windows is run with the price typed after the quantity and with the
        // price typed before it.
        for (const auto &win : windows) {
            QTest::addRow("%s, after the quantity", win.title) << int(win.window) << false;
            QTest::addRow("%s, before the quantity", win.title) << int(win.window) << true;
        }
    }
    void typedPriceKept()
    {
        QFETCH(int, window);
        QFETCH(bool, priceFirst);
        openWindow(Window(window));
        auto *party = w<TDBLookupFrame1>("DBLookupFrame11");
        auto *item = lineChild<TDBLookupFrame1>("DBLookupFrame12");
        auto *models = lineChild<TDBLookupFrame1>("DBLookupFrame13");
        auto *quantity = lineChild<QLineEdit>("Edit4");
        auto *unit = lineChild<QComboBox>("ComboBox1");
        auto *unitPrice = lineChild<QLineEdit>("Edit5");
        auto *grid = w<QTableView>("DBGrid1");
        BoxAnswers boxes;
        typeAndTab(party->Edit1, u"رضايي"_s);
        QTRY_VERIFY(!party->Edit1->hasFocus());
        typeAndTab(item->Edit1, u"205"_s);
        QTRY_VERIFY(models->Edit1->hasFocus());
        QTest::keyClick(models->Edit1, Qt::Key_Tab);
        QTRY_VERIFY(quantity->hasFocus());
        // The price goes in first, and leaving the quantity with Tab moves to the unit. The other
        // branch types over the proposed price and goes back with Backtab. Both branches end with
        // focus on the unit box.
        if (priceFirst) {
            typeAndTab(unitPrice, u"7700"_s);
            typeAndTab(quantity, u"2"_s);
        } else {
            QTest::keyClicks(quantity, u"2"_s);
            QTest::keyClick(quantity, Qt::Key_Tab);
            QTRY_VERIFY(unit->hasFocus());
            QTest::keyClick(unit, Qt::Key_Tab);
            QTRY_VERIFY(unitPrice->hasFocus());
            // Checks that a price was proposed before it is typed over.
            QVERIFY(!unitPrice->text().isEmpty()); // proposed
            unitPrice->selectAll();
            QTest::keyClicks(unitPrice, u"7700"_s);
            QTest::keyClick(unitPrice, Qt::Key_Backtab);
        }
        // Through the unit box, unchanged, on to the price again.
        QTRY_VERIFY(unit->hasFocus());
        QTest::keyClick(unit, Qt::Key_Tab);
        QTRY_VERIFY(unitPrice->hasFocus());
        // The typed 7700 survives another pass through the unit box instead of being proposed
        // again.
        QCOMPARE(unitPrice->text(), u"7700"_s);

        const int before = grid->model()->rowCount();
        QTest::mouseClick(lineChild<QPushButton>("BitBtn1"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), before + 1, 20000);
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            cells << grid->model()->index(before, c).data().toString();
        // Accepts the price with or without a thousands separator.
        QVERIFY2(cells.contains(u"7,700"_s) || cells.contains(u"7700"_s), qPrintable(cells.join(u" | "_s)));
        // Neither 9,000 nor 8,000 may appear, the prices proposed for item 205 in the earlier data
        // table.
        QVERIFY2(!cells.contains(u"9,000"_s) && !cells.contains(u"8,000"_s),
                 qPrintable(cells.join(u" | "_s)));
    }
};

// QTest runs the slots in declaration order, so itemCodeInEitherDigits leaves item 206 without a
// barcode for the cases after it.
QTEST_MAIN(TstEntryLine)
#include "tst_entryline.moc"
