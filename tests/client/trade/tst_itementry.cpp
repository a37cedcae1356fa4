// The item entry line and the item search: the search patterns without
// widgets, then against the real server program the code lookup, the
// unknown item, the quantity check, the stock hint and the search itself.

#include "client/parts/items/selectitem.h"
#include "client/print/itemlabels.h"
#include "client/shell/clientstate.h"
#include "client/shell/windowregistry.h"
#include "client/trade/items/itemsearch.h"
#include "client/trade/items/searchitemform1.h"
#include "client/trade/windows.h"
#include "platform/core/dataset/clientdataset.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

// The fixture keeps one server and database for all tests; each test builds its own Host, so
// frames do not share typed state.
class TstItemEntry : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    // A window holding the frame, active so that focus moves as typed.
    struct Host
    {
        // `frame` and `after` are children of `window` and are destroyed with it when the Host
        // goes out of scope.
        QWidget window;
        TSelectItem *frame;
        QLineEdit *after; // a field outside the frame, to leave it
        Host()
        {
            auto *layout = new QVBoxLayout(&window);
            frame = new TSelectItem(&window);
            after = new QLineEdit(&window);
            layout->addWidget(frame);
            layout->addWidget(after);
            window.resize(960, 120);
            window.show();
            QApplication::setActiveWindow(&window);
            // Init is called only after the window is shown and active.
            frame->Init();
        }
        QLineEdit *item() const
        {
            // Both lookups have an Edit1, so the frame name is needed to tell the item field from
            // the model field.
            return child<QLineEdit>(child<QWidget>(frame, "DBLookupFrame12"), "Edit1");
        }
        QLineEdit *model() const
        {
            return child<QLineEdit>(child<QWidget>(frame, "DBLookupFrame13"), "Edit1");
        }
        // Types an item and leaves the item lookup for the model.
        void typeItem(const QString &text)
        {
            item()->setFocus();
            QTRY_VERIFY(item()->hasFocus());
            item()->setText(text);
            model()->setFocus();
            // Leaving the item may carry the focus past the model straight to the quantity Edit4,
            // so either focus is accepted.
            QTRY_VERIFY(model()->hasFocus() || child<QLineEdit>(frame, "Edit4")->hasFocus());
        }
    };

    // The rows the search finds for name, model and price patterns.
    int searchRows(const QString &name, const QString &model, const QString &price)
    {
        // A new search window on each call; closing the shared SearchItem dataset afterwards makes
        // the next call start with it closed.
        TSearchItemForm1 form;
        child<QLineEdit>(&form, "Edit1")->setText(name);
        child<QLineEdit>(&form, "Edit2")->setText(model);
        child<QLineEdit>(&form, "Edit3")->setText(price);
        form.BitBtn1Click();
        const int n = child<QTableView>(&form, "DBGrid1")->model()->rowCount();
        DM1->SearchItem->Close();
        return n;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        // Seven items, of which item 23 is hidden (SVisible 0), so the searches below list six at
        // most.
        QVERIFY(m_client.sql(
            u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, SelPrice, SVisible) VALUES "
            "(12, 'PEN', 'BLUE', 'عدد', 'بسته', 12, 5000, 1), (13, 'PEN', 'RED', 'عدد', 'بسته', 10, 6000, "
            "1), "
            "(20, '12 COLORS', 'BOX', 'عدد', 'کارتن', 6, 9000, 1), (21, 'ABC', 'A×C', 'عدد', 'عدد', 1, 0, "
            "1), "
            "(22, 'AXC', 'ABC', 'عدد', 'عدد', 1, 7000, 1), (23, 'HIDDEN', '-', 'عدد', 'عدد', 1, 5000, 0), "
            "(257, 'دفتر مشق', 'صد برگ', 'جلد', 'بسته', 10, 12000, 1)"_s));
        QVERIFY(m_client.sql(u"INSERT INTO BarCode (BarCode, ItemID, BarDefault) VALUES ('12', 12, 1), "
                             "('13', 13, 1), ('20', 20, 1), ('21', 21, 1), ('22', 22, 1), ('23', 23, 1), "
                             "('257', 257, 1)"_s));
        // One third of item 13 in storage 1, shown as 0.333 by the stock hint in quantityAndStock.
        QVERIFY(m_client.sql(u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (13, 1, 1.0/3)"_s));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        // The active storage is 1, the storage of the stock row above.
        State.ActiveStorageNo = 1;
        registerTradeWindows();
    }
    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }

    void patterns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        // The name and model patterns both wrap the text in %, and a * becomes % too: "PE*" gives
        // "%" + "PE" + "%" + "%". An empty text gives "%%%".
        QTest::newRow("empty") << ""
                               << "%%%"
                               << "%%%";
        QTest::newRow("star") << "PE*"
                              << "%PE%%"
                              << "%PE%%";
        // × is a wildcard only in the name pattern, where it becomes %; the model pattern keeps it
        // literally.
        QTest::newRow("times") << "A×C"
                               << "%A%C%"
                               << "%A×C%";
        // Both the Latin ? and the Arabic ؟ become the one-character wildcard _.
        QTest::newRow("question marks") << "P?N؟"
                                        << "%P_N_%"
                                        << "%P_N_%";
    }
    void patterns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QCOMPARE(itemNamePattern(typed), name);
        QCOMPARE(itemModelPattern(typed), model);
    }

    // The search against the server: the patterns as the provider reads
    // them, a price of 0 filtering nothing, hidden items never listed.
    void search_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("rows");
        // Without patterns every item but the hidden item 23 is listed.
        QTest::newRow("all empty: every visible item") << ""
                                                       << ""
                                                       << "" << 6;
        QTest::newRow("price 0 filters nothing") << ""
                                                 << ""
                                                 << "0" << 6;
        // The comma is read as a thousands separator; SelPrice 5000 matches items 12 and 23, and
        // hiding 23 leaves 1.
        QTest::newRow("price 5,000") << ""
                                     << ""
                                     << "5,000" << 1;
        // "%A%C%" matches the names ABC and AXC.
        QTest::newRow("× in the name is a wildcard") << "A×C"
                                                     << ""
                                                     << "" << 2;
        // Only item 21 has the model A×C, so the × must match itself here.
        QTest::newRow("× in the model is literal") << ""
                                                   << "A×C"
                                                   << "" << 1;
        // "%P_N%" matches PEN, the name of items 12 and 13.
        QTest::newRow("? for one letter") << "P?N"
                                          << ""
                                          << "" << 2;
        // "%R_D%" matches only the model RED.
        QTest::newRow("؟ for one letter") << ""
                                          << "R؟D"
                                          << "" << 1;
    }
    void search()
    {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, price);
        QFETCH(int, rows);
        QCOMPARE(searchRows(name, model, price), rows);
    }

    // A number where no name matches is an item code; a name that starts
    // with digits and is listed stays as typed.
    void codeLookup()
    {
        Host host;
        // No name matches "12", so it is taken as the code of barcode 12, item 12, PEN BLUE.
        host.typeItem(u"12"_s);
        QCOMPARE(host.item()->text(), u"PEN"_s);
        QCOMPARE(host.model()->text(), u"BLUE"_s);

        // NewRow clears the line so the next entry starts empty.
        host.frame->NewRow();
        // "12 COLORS" is a listed name, so it is not read as code 12 even though it starts with
        // digits.
        host.typeItem(u"12 COLORS"_s);
        QCOMPARE(host.item()->text(), u"12 COLORS"_s);
        QCOMPARE(host.model()->text(), u"BOX"_s); // the first model, proposed on entering
        host.after->setFocus();
        QTRY_VERIFY(host.after->hasFocus());
        // Item 20 has two units, listed in order, and its Div1 of 6 is copied into the frame.
        QCOMPARE(child<QComboBox>(host.frame, "ComboBox1")->count(), 2);
        QCOMPARE(child<QComboBox>(host.frame, "ComboBox1")->itemText(1), u"کارتن"_s);
        QCOMPARE(host.frame->Div1, 6.0);

        // A code typed by keys in Persian digits is the same code.
        host.frame->NewRow();
        host.item()->setFocus();
        QTRY_VERIFY(host.item()->hasFocus());
        typeKeys(host.item(), u"۲۵۷"_s);
        host.model()->setFocus();
        QTRY_COMPARE(host.item()->text(), u"دفتر مشق"_s);
        QCOMPARE(host.model()->text(), u"صد برگ"_s);
    }

    // An unknown item asks client message 21: Yes opens the new-item window
    // with the typed name and model, No adds nothing; the unit list stays
    // empty.
    void unknownItem()
    {
        Host host;
        int rowsAdded = 0;
        // Counts the rows the frame hands on; the unknown item must add none for either answer.
        host.frame->OnRowClicked = [&] { ++rowsAdded; };
        host.typeItem(u"NOTEBOOK"_s);
        host.model()->setText(u"A5"_s);
        host.after->setFocus();
        QTRY_VERIFY(host.after->hasFocus());
        // An unknown item fills no units.
        QCOMPARE(child<QComboBox>(host.frame, "ComboBox1")->count(), 0);

        QString shown;
        // The handler answers the next message box, which appears inside the blocking BitBtn1Click
        // below.
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "No")->click();
        });
        host.frame->BitBtn1Click();
        QVERIFY(shown.startsWith(u"كالاي مورد نظر ناشناخته است"_s));
        QCOMPARE(rowsAdded, 0);

        QString name, model;
        onDialog([](TMB *d) { button(d, "Yes")->click(); });
        // BitBtn1Click blocks while the new-item window is modal, so a 5 ms timer polls for that
        // window, reads its name and model edits and rejects it.
        auto *timer = new QTimer(this);
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, this, [&, timer] {
            QWidget *w = QApplication::activeModalWidget();
            // The object name check skips the Yes question box, which is also modal before the
            // new-item window opens.
            if (!w || w->objectName() != u"newitemform1"_s)
                return;
            timer->stop();
            name = w->findChild<QLineEdit *>(u"Edit1"_s)->text();
            model = w->findChild<QLineEdit *>(u"Edit8"_s)->text();
            qobject_cast<QDialog *>(w)->reject();
        });
        timer->start();
        host.frame->BitBtn1Click();
        // deleteLater, as the timer was stopped inside its own slot and is parented to the test
        // object.
        timer->deleteLater();
        QCOMPARE(name, u"NOTEBOOK"_s);
        QCOMPARE(model, u"A5"_s);
        QCOMPARE(rowsAdded, 0);
    }

    // Quantity 0 shows client message 3; a quantity adds the row. The stock
    // of the item shows under the quantity to three decimals.
    void quantityAndStock()
    {
        Host host;
        int rowsAdded = 0;
        host.frame->OnRowClicked = [&] { ++rowsAdded; };
        host.typeItem(u"PEN"_s);
        host.model()->setText(u"RED"_s);
        // Entering the quantity field shows the stock hint and the highlighted field colour
        // checked below.
        child<QLineEdit>(host.frame, "Edit4")->setFocus();
        QTRY_VERIFY(child<QLineEdit>(host.frame, "Edit4")->hasFocus());
        QCOMPARE(child<QComboBox>(host.frame, "ComboBox1")->itemText(0), u"عدد"_s);
        QTRY_VERIFY(host.frame->StaticText2->isVisible());
        // 1/3 is shown as 0.333, followed by three spaces.
        QCOMPARE(host.frame->StaticText2->text(), u"موجودي 0.333   "_s);
        // The hint is placed inside the frame, not off its left edge.
        QVERIFY(host.frame->StaticText2->x() >= 0);
        QCOMPARE(child<QLineEdit>(host.frame, "Edit4")->palette().color(QPalette::Base),
                 QColor(255, 255, 225));
        ClientFixture::screenshot(&host.window, "selectitem");

        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        // The quantity is still empty here, so the click shows the message, adds nothing and
        // returns the focus to Edit4.
        host.frame->BitBtn1Click();
        QVERIFY(shown.startsWith(u"قبل از ثبت پرونده"_s));
        QCOMPARE(rowsAdded, 0);
        QCOMPARE(host.window.focusWidget(), child<QLineEdit>(host.frame, "Edit4"));

        child<QLineEdit>(host.frame, "Edit4")->setText(u"2"_s);
        host.frame->BitBtn1Click();
        QCOMPARE(rowsAdded, 1);
        // After a row is added the item query is left on item 13, PEN RED.
        QCOMPARE(DM1->ItemQuery2->FieldByName(u"ItemID"_s).AsInteger(), 13);
        host.after->setFocus();
        // The hint hides when the focus leaves the frame.
        QTRY_VERIFY(!host.frame->StaticText2->isVisible());

        // stockHint drops the decimals of a whole number and keeps those of a fraction, 1.25
        // staying 1.25.
        QCOMPARE(stockHint(2), u"موجودي 2   "_s);
        QCOMPARE(stockHint(1.25), u"موجودي 1.25   "_s);
    }

    // The frame's search button: the search through the registry gives
    // back the chosen row's name and model.
    void searchFromFrame()
    {
        Host host;
        // The single shot runs once the modal search opened by SpeedButton1Click spins the event
        // loop, fills a name and picks the one row with Return.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 20000);
            auto *form = qobject_cast<TSearchItemForm1 *>(QApplication::activeModalWidget());
            QVERIFY(form);
            child<QLineEdit>(form, "Edit1")->setText(u"دفتر"_s);
            form->BitBtn1Click();
            QCOMPARE(child<QTableView>(form, "DBGrid1")->model()->rowCount(), 1);
            ClientFixture::screenshot(form, "searchitemform1");
            QTest::keyClick(child<QTableView>(form, "DBGrid1"), Qt::Key_Return);
        });
        host.frame->SpeedButton1Click();
        QCOMPARE(host.item()->text(), u"دفتر مشق"_s);
        QCOMPARE(host.model()->text(), u"صد برگ"_s);
        // The frame closes the search dataset once the search window is left.
        QVERIFY(!DM1->SearchItem->Active());

        // The item number, as text; without a search the value stays.
        QString itemId = u"0"_s;
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TSearchItemForm1 *>(QApplication::activeModalWidget()),
                                     20000);
            auto *form = qobject_cast<TSearchItemForm1 *>(QApplication::activeModalWidget());
            child<QLineEdit>(form, "Edit2")->setText(u"RED"_s);
            form->BitBtn1Click();
            // Accepting after a search for RED hands back item 13 as text.
            form->accept();
        });
        TSearchItemForm1().SearchItemID(itemId);
        QCOMPARE(itemId, u"13"_s);
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TSearchItemForm1 *>(QApplication::activeModalWidget()),
                                     20000);
            // Closing without a search leaves itemId at the 13 from the search before.
            QApplication::activeModalWidget()->close();
        });
        TSearchItemForm1().SearchItemID(itemId);
        QCOMPARE(itemId, u"13"_s);
    }

    // Three labels of item 257 from the search, to a PDF: rendered at 300
    // dpi, a barcode reader finds "257" three times. The PNG is kept in
    // test-output/ for a person to look at the shaped names.
    void labels()
    {
        // TEST_OUTPUT gives the output directory, created if missing.
        const QString dir = QStringLiteral(TEST_OUTPUT);
        QDir().mkpath(dir);
        const QString pdf = dir + u"/itemlabels.pdf"_s;
        // The old PDF is removed so the exists check proves this run wrote it.
        QFile::remove(pdf);
        TSearchItemForm1 form;
        // The labels go to a PDF file rather than a printer.
        form.LabelOutput = [pdf] { return std::make_unique<PdfOutput>(pdf); };
        // Only item 257 has a model containing this text, so one row is listed.
        child<QLineEdit>(&form, "Edit2")->setText(u"صد"_s);
        form.BitBtn1Click();
        QCOMPARE(child<QTableView>(&form, "DBGrid1")->model()->rowCount(), 1);
        QString prompt;
        // The count prompt offers 10 and is answered with 3, so three labels are printed.
        onDialog([&](TMB *d) {
            prompt = label(d);
            QCOMPARE(edit(d)->text(), u"10"_s);
            edit(d)->setText(u"3"_s);
            button(d, "Yes")->click();
        });
        form.BitBtn3Click();
        DM1->SearchItem->Close();
        QVERIFY(prompt.startsWith(u"تعداد"_s));
        QVERIFY(QFile::exists(pdf));

        RecordingOutput recorded;
        // The same three labels printed to a recording output, to read the page setup and where
        // each name was drawn.
        ItemLabels layout(QList<ItemLabel>(3, ItemLabel{u"257"_s, u"دفتر مشق صد برگ"_s}));
        QVERIFY(recorded.print(layout));
        QVERIFY(recorded.setup.landscape);
        QCOMPARE(recorded.texts(0, u"دفتر مشق صد برگ"_s).size(), 3);
        QCOMPARE(recorded.texts(0, u"دفتر مشق صد برگ"_s).first().font.pointSizeF(), 5.0);

        // Without both tools the barcode check is skipped, but the PDF and layout checks above
        // have already run.
        if (QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty() ||
            QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            QSKIP("zbarimg or pdftoppm is missing: run scripts/setup");
        QProcess render;
        render.start(u"pdftoppm"_s,
                     {u"-r"_s, u"300"_s, u"-png"_s, u"-singlefile"_s, pdf, dir + u"/itemlabels"_s});
        QVERIFY(render.waitForFinished(60000));
        QCOMPARE(render.exitCode(), 0);
        // The reader merges equal symbols of one image: one image a label,
        // cut below each label's text.
        const QImage page(dir + u"/itemlabels.png"_s);
        QVERIFY(!page.isNull());
        // Converts report units to pixels of the 300 dpi render, the resolution passed to pdftoppm
        // below.
        const double scale = 300 / kReportDpi;
        QStringList files;
        int top = 0;
        for (const RecordingOutput::Item &name : recorded.texts(0, u"دفتر مشق صد برگ"_s)) {
            // Each slice runs from the previous cut to one pixel below this label's name, so each
            // file holds one barcode.
            const int bottom = int(name.box.bottom() * scale) + 1;
            files << dir + u"/itemlabel%1.png"_s.arg(files.size() + 1);
            QVERIFY(page.copy(0, top, page.width(), bottom - top).save(files.last()));
            top = bottom;
        }
        QProcess scan;
        // --raw prints only each symbol's data, one per line, in file order.
        scan.start(u"zbarimg"_s, QStringList{u"--quiet"_s, u"--raw"_s} + files);
        QVERIFY(scan.waitForFinished(60000));
        const QStringList codes =
            QString::fromLatin1(scan.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(codes, (QStringList{u"257"_s, u"257"_s, u"257"_s}));
    }
};

QTEST_MAIN(TstItemEntry)
#include "tst_itementry.moc"
