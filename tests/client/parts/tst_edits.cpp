// The shared typed edits and the grid binding's formats, without a server.

#include "client/parts/edits/amountwords.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/edits/spinbox.h"
#include "client/parts/grid/gridbinding.h"
#include "common/core/numbers.h"
#include "common/ui/dateinput.h"
#include "common/ui/tmb.h"
#include "platform/ui/persiankeymap.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/persiankeys.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QToolTip>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

class TstEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { createMB(); }
    void cleanupTestCase() { destroyMB(); }

    void readsTypedDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("date");
        QTest::newRow("short year") << "85/5/12" << 13850512;
        QTest::newRow("whole") << "1405/06/31" << 14050631;
        QTest::newRow("leap year's last day") << "1403/12/30" << 14031230;
        QTest::newRow("common year has no 30 Esfand") << "1404/12/30" << 0;
        QTest::newRow("autumn month has 30 days") << "1405/07/31" << 0;
        QTest::newRow("month 13") << "1405/13/01" << 0;
        QTest::newRow("month 0") << "1405/00/00" << 0;
        QTest::newRow("not a date") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void readsTypedDates()
    {
        QFETCH(QString, text);
        QFETCH(int, date);
        QCOMPARE(readTypedDate(text), date);
    }

    // An impossible date shows shared message 102 and stays; a good one is
    // completed.
    void dateEditRefusesImpossibleDate()
    {
        DateEdit edit;
        edit.setText(QStringLiteral("1404/12/30"));
        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        QVERIFY(!edit.commit());
        QCOMPARE(shown, QStringLiteral("تاريخ را صحيح وارد نمايد"));
        QCOMPARE(edit.date(), 0);

        edit.setText(QStringLiteral("5/1/1"));
        QVERIFY(edit.commit());
        QCOMPARE(edit.text(), QStringLiteral("1305/01/01"));
        QCOMPARE(edit.date(), 13050101);
    }

    // With the program's Persian key map on, a date box takes the date as
    // typed in Persian digits, and a key that is no part of a date is
    // refused aloud (the bell, the notice under the box, its accessible
    // description) and kept out of the box.
    void dateEditTakesPersianDigits()
    {
        const PersianKeys persian;
        QWidget window;
        auto *date = new DateEdit(&window);
        auto *next = new QLineEdit(&window);
        next->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        date->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(date->hasFocus());
        for (const QChar c : u"۱۴۰۵/۰۹/۲۰"_s)
            QTest::sendKeyEvent(QTest::Click, date, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(date->text(), u"1405/09/20"_s);
        QVERIFY(date->accessibleDescription().isEmpty());
        QTest::keyClick(date, 'a'); // "ش" on the Persian map
        QCOMPARE(date->text(), u"1405/09/20"_s);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), DateValidator::notice());
        QCOMPARE(date->accessibleDescription(), DateValidator::notice());
        QToolTip::hideText();
        QTest::keyClick(date, Qt::Key_Tab);
        QTRY_VERIFY(next->hasFocus());
        QCOMPARE(date->date(), 14050920);
        QCOMPARE(date->text(), u"1405/09/20"_s);
    }

    // Every spin box of the client reads Persian digits as digits: typed
    // over and left with Tab, the figure stays; a letter, or a digit that
    // takes the figure past the box's bounds, is refused aloud and the
    // figure typed so far stays.
    void spinBoxTakesPersianDigits_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("copies 2") << 1 << 10 << u"۲"_s << 2 << false;
        QTest::newRow("top margin 15") << 10 << 100 << u"۱۵"_s << 15 << false;
        QTest::newRow("Arabic-Indic digits") << 0 << 100 << u"٤٢"_s << 42 << false;
        QTest::newRow("letter refused") << 0 << 100 << u"۱ش"_s << 1 << true;
        QTest::newRow("past the bound refused") << 10 << 100 << u"۱۵۰"_s << 15 << true;
    }
    void spinBoxTakesPersianDigits()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QString, typed);
        QFETCH(int, value);
        QFETCH(bool, refused);
        const PersianKeys persian;
        QWidget window;
        auto *box = new SpinBox(&window);
        box->setRange(minimum, maximum);
        box->setValue(maximum);
        auto *next = new QLineEdit(&window);
        next->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, refused ? 5000 : 200), refused);
        QCOMPARE(box->accessibleDescription(), refused ? box->notice() : QString());
        QToolTip::hideText();
        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_VERIFY(next->hasFocus());
        QCOMPARE(box->value(), value);
        QCOMPARE(box->text(), QString::number(value));
    }

    void moneyAndQuantity()
    {
        MoneyEdit money;
        money.setValue(1250000);
        QCOMPARE(money.text(), QStringLiteral("1,250,000"));
        QCOMPARE(money.value(), Q_INT64_C(1250000));
        QuantityEdit quantity;
        quantity.setValue(2.5);
        QCOMPARE(quantity.value(), 2.5);
        QCOMPARE(quantity.text(), QStringLiteral("2.5"));
    }

    // Every kind of box that takes a figure, typed by keys with the
    // client's Persian key map on (its comma key types the grouping comma
    // in a figure; Persian digits come as a Persian keyboard sends them):
    // what the box shows, the figure it holds or "refused", and whether the
    // refusal is shown where it stands. Kinds: "money" a MoneyEdit (the
    // totals, payments, cheques, opening balances); "price" one that takes
    // no negative figure (the item windows' prices); "money18" one given a
    // length of 18 (the opening cash and bank box); "quantity" a
    // QuantityEdit; "grouped" a plain edit grouped as it is typed (the
    // voucher's rows, a party's credit limit, the invoice lists' bounds,
    // the stored reports' amounts, the item search). A box holding a
    // figure starts from 1,000.
    void everyBoxKindByKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("held");
        const QString refused = u"refused"_s;
        for (const bool grouped : {false, true}) {
            // The money box shows digits only while it is typed in; the
            // grouped box groups them as they come.
            const char *kind = grouped ? "grouped" : "money";
            const auto as = [grouped](const QString &money, const QString &shownGrouped) {
                return grouped ? shownGrouped : money;
            };
            QTest::addRow("%s: 395,000", kind) << kind << u"395,000"_s << u"395,000"_s << u"395000"_s;
            QTest::addRow("%s: 395,0000", kind) << kind << u"395,0000"_s << u"395,0000"_s << refused;
            QTest::addRow("%s: 1,0000", kind) << kind << u"1,0000"_s << u"1,0000"_s << refused;
            QTest::addRow("%s: Persian digits", kind)
                << kind << u"۷۰۰۰۰۰۰"_s << as(u"7000000"_s, u"7,000,000"_s) << u"7000000"_s;
            QTest::addRow("%s: 750/5", kind) << kind << u"750/5"_s << u"750.5"_s << refused;
            QTest::addRow("%s: 1500.75", kind)
                << kind << u"1500.75"_s << as(u"1500.75"_s, u"1,500.75"_s) << refused;
            QTest::addRow("%s: negative", kind) << kind << u"-480,000"_s << u"-480,000"_s << u"-480000"_s;
            QTest::addRow("%s: twenty digits", kind)
                << kind << u"12345678901234567890"_s
                << as(u"12345678901234567890"_s, u"1,234,567,890,123,456,7890"_s) << refused;
        }
        // The grouped box places its own commas as digits come, and keeps
        // the user's until the user removes them.
        QTest::newRow("grouped: digits grouped")
            << "grouped" << u"3950000"_s << u"3,950,000"_s << u"3950000"_s;
        QTest::newRow("grouped: the user's comma removed")
            << "grouped" << u"395,000<<<<000"_s << u"395,000"_s << u"395000"_s;
        QTest::newRow("grouped: a group typed on")
            << "grouped" << u"395,000,000"_s << u"395,000,000"_s << u"395000000"_s;
        QTest::newRow("price: negative") << "price" << u"-480,000"_s << u"-480,000"_s << refused;
        QTest::newRow("price: 480,000") << "price" << u"480,000"_s << u"480,000"_s << u"480000"_s;
        QTest::newRow("money18: eighteen digits")
            << "money18" << u"123456789012345678"_s << u"123456789012345678"_s << u"123456789012345678"_s;
        QTest::newRow("money18: twenty digits")
            << "money18" << u"12345678901234567890"_s << u"12345678901234567890"_s << refused;
        QTest::newRow("quantity: 29,5") << "quantity" << u"29,5"_s << u"29,5"_s << refused;
        QTest::newRow("quantity: 2/5") << "quantity" << u"2/5"_s << u"2.5"_s << u"2.5"_s;
        QTest::newRow("quantity: negative") << "quantity" << u"-2"_s << u"-2"_s << refused;
    }
    void everyBoxKindByKeys()
    {
        QFETCH(QString, kind);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, held);
        QWidget window;
        QLineEdit *box = nullptr;
        if (kind == u"grouped") {
            box = new QLineEdit(&window);
            TMB::GroupAsTyped(box);
            box->setText(u"1,000"_s);
        } else if (kind == u"quantity") {
            auto *quantity = new QuantityEdit(&window);
            quantity->setValue(1000);
            box = quantity;
        } else {
            auto *money = new MoneyEdit(&window);
            if (kind == u"price")
                money->limit(0, false);
            if (kind == u"money18")
                money->setMaxLength(18);
            money->setValue(1000);
            box = money;
        }
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        window.resize(300, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const PersianKeys persian;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : keys) {
            if (c == u'<')
                QTest::keyClick(box, Qt::Key_Backspace);
            else if (c.unicode() < 0x80)
                QTest::keyClick(box, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QCOMPARE(box->text(), shown);
        const bool refusal = held == u"refused";
        std::optional<qint64> value;
        if (auto *number = qobject_cast<NumberEdit *>(box)) {
            if (const std::optional<Figure> f = number->figure())
                value = f->wholeValue();
            if (kind == u"quantity" && number->figure())
                QCOMPARE(QString::number(number->figure()->toDouble()), held);
            QCOMPARE(number->figureRead(), !refusal);
        } else {
            QCOMPARE(TMB::HoldsRefusedFigure(box), refusal);
            if (const std::optional<Figure> f = readFigure(box->text(), figures::amount))
                value = f->wholeValue();
            QCOMPARE(!TMB::RefuseHeldText(box), !refusal);
        }
        // A refused text is said where it stands and is the box's
        // description; nothing is read from it.
        QCOMPARE(bool(value), !refusal);
        QCOMPARE(!box->accessibleDescription().isEmpty(), refusal);
        if (refusal) {
            QVERIFY(box->hasFocus());
            QCOMPARE(box->selectedText(), shown);
        } else if (kind != u"quantity") {
            QCOMPARE(QString::number(*value), held);
        }
        if (auto *money = qobject_cast<MoneyEdit *>(box))
            QCOMPARE(money->value(), refusal ? 1000 : *value);
        QToolTip::hideText();
    }

    // A quantity takes its figure as a Persian keyboard gives it, typed or
    // set through the accessibility interface: the point, the slash and the
    // Persian decimal separator as the point, Persian digits as digits.
    void quantityAsTheKeyboardGivesIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accessible");
        const QString persian = QString::fromUtf16(u"\u06F2\u066B\u06F5");
        for (const bool accessible : {false, true}) {
            const char *how = accessible ? "set" : "typed";
            QTest::addRow("%s, point", how) << u"2.5"_s << accessible;
            QTest::addRow("%s, slash", how) << u"2/5"_s << accessible;
            QTest::addRow("%s, Persian separator", how) << QString::fromUtf16(u"2\u066B5") << accessible;
            QTest::addRow("%s, Persian digits", how) << persian << accessible;
        }
    }
    void quantityAsTheKeyboardGivesIt()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accessible);
        QWidget window;
        auto *quantity = new QuantityEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QList<double> edited;
        connect(quantity, &QuantityEdit::valueEdited, this, [&](double v) { edited << v; });
        quantity->setFocus();
        if (accessible) {
            QAccessible::queryAccessibleInterface(quantity)->setText(QAccessible::Value, typed);
        } else {
            for (const QChar c : typed)
                QTest::sendKeyEvent(QTest::Click, quantity, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QCOMPARE(quantity->text(), u"2.5"_s);
        QCOMPARE(quantity->value(), 2.5);
        QCOMPARE(edited.value(edited.size() - 1), 2.5);
        QVERIFY(!QToolTip::isVisible());
    }

    // A key a number field does not take (a comma in a quantity, a letter in
    // an amount) is refused where the user sees it, never dropped unseen:
    // the notice of what the field takes shows under it, the key stays in
    // the text, and the field holds no figure ("3,5" is never 35).
    void refusedKeysShown()
    {
        QWidget window;
        auto *quantity = new QuantityEdit(&window);
        auto *money = new MoneyEdit(&window);
        money->move(0, 40);
        window.resize(300, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        quantity->setFocus();
        QTest::keyClicks(quantity, u"3"_s);
        QTest::keyClick(quantity, ',');
        QTest::keyClick(quantity, '5');
        QCOMPARE(quantity->text(), u"3,5"_s);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), quantity->refusalNotice());
        QVERIFY(quantity->refusalNotice().contains(u"مميز"_s));
        QCOMPARE(quantity->accessibleDescription(), quantity->refusalNotice());
        QVERIFY(!quantity->figure());
        QCOMPARE(quantity->value(), 0.0);
        QToolTip::hideText();
        QVERIFY(!quantity->figureRead());
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(quantity->selectedText(), u"3,5"_s);
        for (const QChar c : u"۳٫۵"_s)
            QTest::sendKeyEvent(QTest::Click, quantity, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(quantity->value(), 3.5);
        QToolTip::hideText();
        money->setFocus();
        QTest::keyClicks(money, u"12"_s);
        QTest::keyClick(money, 'x');
        QCOMPARE(money->text(), u"12x"_s);
        QCOMPARE(money->value(), 0);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), money->refusalNotice());
        QToolTip::hideText();
    }

    // With the client's Persian key map on, the comma key types the
    // grouping comma in a figure (the map gives "و" elsewhere), and "٬" and
    // "،" typed as separators are the comma: "395,000" is 395,000; out of
    // place ("395,0000", "11,25" in a quantity) it is refused, and the
    // window's rules go back to the figure held before the typing.
    void commaKeyOfThePersianMap()
    {
        QWidget window;
        auto *money = new MoneyEdit(&window);
        auto *quantity = new QuantityEdit(&window);
        auto *text = new QLineEdit(&window);
        quantity->move(0, 40);
        text->move(0, 80);
        window.resize(300, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        PersianKeyMap::instance()->setPersian();
        const auto english = qScopeGuard([] { PersianKeyMap::instance()->setEnglish(); });
        text->setFocus();
        QTest::keyClicks(text, u","_s);
        QCOMPARE(text->text(), u"و"_s);

        QList<qint64> amounts;
        connect(money, &MoneyEdit::valueEdited, this, [&](qint64 v) { amounts << v; });
        money->setValue(1000);
        money->setFocus();
        QTest::keyClick(money, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(money, u"395,000"_s);
        QCOMPARE(money->text(), u"395,000"_s);
        QCOMPARE(money->value(), 395000);
        QTest::keyClicks(money, u"0"_s);
        QCOMPARE(money->text(), u"395,0000"_s);
        QVERIFY(!money->figure());
        QCOMPARE(money->accessibleDescription(), money->refusalNotice());
        QCOMPARE(money->value(), 1000);
        QCOMPARE(amounts.constLast(), 1000);
        QToolTip::hideText();
        QTest::keyClick(money, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : u"۵٬۰۰۰،۰۰۰"_s)
            QTest::sendKeyEvent(QTest::Click, money, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(money->text(), u"5,000,000"_s);
        QCOMPARE(money->value(), 5000000);

        quantity->setValue(12.5);
        quantity->setFocus();
        QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(quantity, u"11,25"_s);
        QCOMPARE(quantity->text(), u"11,25"_s);
        QVERIFY(!quantity->figureRead());
        QCOMPARE(quantity->value(), 12.5);
        QToolTip::hideText();
    }

    // While a money field has the focus its amount shows in words under it,
    // following what is typed; leaving the field hides them.
    void moneyInWords()
    {
        QWidget window;
        auto *money = new MoneyEdit(&window);
        money->setObjectName(QStringLiteral("Edit3"));
        auto *other = new QLineEdit(&window);
        money->setGeometry(200, 10, 150, 24);
        other->setGeometry(10, 60, 100, 24);
        window.resize(400, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        money->setFocus();
        QTest::keyClicks(money, QStringLiteral("1250"));
        auto *words = window.findChild<QLabel *>(QStringLiteral("Edit3Words"));
        QVERIFY(words);
        QVERIFY(words->isVisible());
        QCOMPARE(words->text(), GetNum(1250));
        QCOMPARE(words->geometry().right(), money->geometry().right());
        QVERIFY(words->geometry().top() > money->geometry().bottom());
        other->setFocus();
        QVERIFY(!words->isVisible());
    }

    // A window's rules follow valueEdited: sent for what the user changes
    // (keys, the ceiling applied to them, a percentage key), never for the
    // separators of entering and leaving, nor for a value the window sets.
    void valueEditedOnlyForTheUser()
    {
        QWidget window;
        auto *money = new MoneyEdit(&window);
        auto *quantity = new QuantityEdit(&window);
        auto *other = new QLineEdit(&window);
        money->setGeometry(10, 10, 150, 24);
        quantity->setGeometry(10, 40, 150, 24);
        other->setGeometry(10, 70, 150, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QList<qint64> amounts;
        QList<double> quantities;
        connect(money, &MoneyEdit::valueEdited, this, [&](qint64 v) { amounts << v; });
        connect(quantity, &QuantityEdit::valueEdited, this, [&](double v) { quantities << v; });

        money->setValue(1250000);
        quantity->setValue(2.5);
        money->setFocus();
        other->setFocus();
        money->setFocus();
        QCOMPARE(money->text(), QStringLiteral("1250000"));
        other->setFocus();
        QCOMPARE(money->text(), QStringLiteral("1,250,000"));
        QCOMPARE(amounts, QList<qint64>{});

        money->setFocus();
        QTest::keyClick(money, Qt::Key_End);
        QTest::keyClick(money, Qt::Key_Backspace);
        QTest::keyClicks(money, QStringLiteral("5"));
        QTest::keyClicks(money, QStringLiteral(","));
        QCOMPARE(money->text(), QStringLiteral("1250005,"));
        // A text that is no figure takes the rules back to the amount the
        // field held when it was entered, never to its first digits.
        QCOMPARE(money->value(), 1250000);
        QTest::keyClick(money, Qt::Key_Backspace);
        QCOMPARE(amounts, (QList<qint64>{125000, 1250005, 1250000, 1250005}));

        amounts.clear();
        money->setCeiling(2000);
        QCOMPARE(money->value(), 2000);               // cut back by the window: not told
        QTest::keyClicks(money, QStringLiteral("1")); // 20001 typed, 2000 kept: unchanged
        QCOMPARE(money->value(), 2000);
        QCOMPARE(amounts, QList<qint64>{});
        QTest::keyClick(money, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(money, QStringLiteral("7"));
        QCOMPARE(amounts, QList<qint64>{7});

        amounts.clear();
        money->setCeiling(0);
        money->setPercentKeys(true);
        onDialog([](TMB *d) {
            edit(d)->setText(QStringLiteral("100"));
            button(d, "Yes")->click();
        });
        QTest::keyClicks(money, QStringLiteral("+"));
        QCOMPARE(money->value(), 14);
        QCOMPARE(amounts, QList<qint64>{14});

        quantity->setFocus();
        other->setFocus();
        QCOMPARE(quantities, QList<double>{});
        quantity->setFocus();
        QTest::keyClick(quantity, Qt::Key_End);
        QTest::keyClicks(quantity, QStringLiteral("5"));
        QCOMPARE(quantities, QList<double>{2.55});
    }

    void columnFormats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("money") << QVariant(qint64(-1234567)) << int(ColumnFormat::Money) << "-1,234,567";
        QTest::newRow("quantity") << QVariant(3.0) << int(ColumnFormat::Quantity) << "3";
        QTest::newRow("date") << QVariant(14050315) << int(ColumnFormat::Date) << "1405/03/15";
        QTest::newRow("null money") << QVariant() << int(ColumnFormat::Money) << "";
        QTest::newRow("text") << QVariant(QStringLiteral("x")) << int(ColumnFormat::Text) << "x";
    }
    void columnFormats()
    {
        QFETCH(QVariant, value);
        QFETCH(int, format);
        QFETCH(QString, text);
        QCOMPARE(formatColumnValue(value, ColumnFormat(format)), text);
    }
};

QTEST_MAIN(TstEdits)
#include "tst_edits.moc"
