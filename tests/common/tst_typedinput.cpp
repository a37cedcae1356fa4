#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/tmb.h"
#include "tests/support/dialogdriver.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>

using korvalis::FigureRules;
using korvalis::TMB;
namespace figures = korvalis::figures;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FigureRules)

namespace {

// The kinds of field that take a figure, as the client has them.
const FigureRules kWhole = figures::whole;       // codes, numbers, counts of days, a credit limit shown whole
const FigureRules kAmount = figures::amount;     // amounts shown in groups (SetNum fields)
const FigureRules kFraction = figures::fraction; // quantities, ratios, prices' percentages
const FigureRules kMoneyEdit = figures::amount;  // MoneyEdit: whole rials, in groups
const FigureRules kSigned{.fraction = true, .groups = false, .negative = true}; // CheckFloat, percentages
const FigureRules kSignedWhole = figures::signedWhole; // a cheque's layout on the bank window
const FigureRules kPercent = figures::percentage;      // a group's discount, 0 to 100
const FigureRules kCount = figures::instalments;       // the number of instalments

// Presses the keys of `text`: an ASCII character by its key, any other (a
// Persian digit) as the key event a Persian keyboard layout sends for it.
void typeKeys(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestTypedInput : public QObject
{
    Q_OBJECT
private slots:
    // The one reading of a typed figure, for every kind of field that takes
    // one: what it reads as (shown as the field shows it), "refused" where
    // the field's rules refuse it, and whether the text could still become
    // a figure by typing on.
    void figureReading_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<FigureRules>("rules");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("begun");
        const QString refused = QStringLiteral("refused");
        // whole numbers
        QTest::newRow("whole: digits") << "12" << kWhole << "12" << true;
        QTest::newRow("whole: Persian digits") << u"۱۲"_s << kWhole << "12" << true;
        QTest::newRow("whole: Arabic-Indic digits") << u"٠١٢"_s << kWhole << "12" << true;
        QTest::newRow("whole: blanks around") << " 7 " << kWhole << "7" << true;
        QTest::newRow("whole: empty is 0") << "" << kWhole << "0" << true;
        QTest::newRow("whole: a comma") << "1,200" << kWhole << refused << false;
        QTest::newRow("whole: a slash") << "2/5" << kWhole << refused << false;
        QTest::newRow("whole: a point") << "2.5" << kWhole << refused << false;
        QTest::newRow("whole: a sign") << "-3" << kWhole << refused << false;
        QTest::newRow("whole: a letter") << "12a" << kWhole << refused << false;
        // amounts shown in groups
        QTest::newRow("amount: Persian digits") << u"۵۰۰۰۰۰۰"_s << kAmount << "5,000,000" << true;
        QTest::newRow("amount: voucher debit") << u"۲۵۰۰۰۰"_s << kAmount << "250,000" << true;
        QTest::newRow("amount: groups in place") << "5,000,000" << kAmount << "5,000,000" << true;
        QTest::newRow("amount: negative") << "-1,500" << kAmount << "-1,500" << true;
        QTest::newRow("amount: 3,5") << "3,5" << kAmount << refused << true;
        QTest::newRow("amount: 12,50") << "12,50" << kAmount << refused << true;
        QTest::newRow("amount: group of four") << "1234,567" << kAmount << refused << false;
        QTest::newRow("amount: group of four after") << "1,2345" << kAmount << refused << false;
        QTest::newRow("amount: leading comma") << ",123" << kAmount << refused << false;
        QTest::newRow("amount: trailing comma") << "1,234," << kAmount << refused << true;
        QTest::newRow("amount: a point") << "2.5" << kAmount << refused << false;
        QTest::newRow("amount: beyond int64") << "9223372036854775808" << kAmount << refused << false;
        QTest::newRow("amount: int64 ceiling")
            << "9223372036854775807" << kAmount << "9,223,372,036,854,775,807" << true;
        // fractions: quantities, ratios, a group's discount
        QTest::newRow("fraction: 2/5") << "2/5" << kFraction << "2.5" << true;
        QTest::newRow("fraction: Persian separator") << u"2٫5"_s << kFraction << "2.5" << true;
        QTest::newRow("fraction: Persian digits") << u"۲٫۵"_s << kFraction << "2.5" << true;
        QTest::newRow("fraction: point") << "12.5" << kFraction << "12.5" << true;
        QTest::newRow("fraction: leading point") << ".5" << kFraction << "0.5" << true;
        QTest::newRow("fraction: point being typed") << "2." << kFraction << "2" << true;
        QTest::newRow("fraction: six decimals") << "0.000001" << kFraction << "0.000001" << true;
        QTest::newRow("fraction: seven decimals") << "0.0000001" << kFraction << refused << false;
        QTest::newRow("fraction: 3,5") << "3,5" << kFraction << refused << false;
        QTest::newRow("fraction: two points") << "1.2.3" << kFraction << refused << false;
        QTest::newRow("fraction: point alone") << "." << kFraction << refused << true;
        QTest::newRow("fraction: negative") << "-2" << kFraction << refused << false;
        // signed fractions: CheckFloat boxes, percentages
        QTest::newRow("signed: -2/5") << "-2/5" << kSigned << "-2.5" << true;
        QTest::newRow("signed: sign alone") << "-" << kSigned << refused << true;
        QTest::newRow("signed: inner sign") << "1-2" << kSigned << refused << false;
        // money edits: groups, and no point (amounts are whole rials)
        QTest::newRow("money: decimals") << "1,500.75" << kMoneyEdit << refused << false;
        QTest::newRow("money: slash") << "750/5" << kMoneyEdit << refused << false;
        QTest::newRow("money: 3,5") << "3,5" << kMoneyEdit << refused << true;
        QTest::newRow("money: comma after the point") << "1.5,0" << kMoneyEdit << refused << false;
        // the comma key as the Persian key map types it ("و"), and the
        // Arabic separators, are the grouping comma: in place between groups,
        // refused anywhere else
        QTest::newRow("amount: comma key of the Persian map") << u"395و000"_s << kAmount << "395,000" << true;
        QTest::newRow("money: comma key of the Persian map")
            << u"395و000"_s << kMoneyEdit << "395,000" << true;
        QTest::newRow("money: Arabic thousands separator")
            << u"۵٬۰۰۰٬۰۰۰"_s << kMoneyEdit << "5,000,000" << true;
        QTest::newRow("money: Arabic comma") << u"30،000"_s << kMoneyEdit << "30,000" << true;
        QTest::newRow("money: comma key out of place") << u"395و0000"_s << kMoneyEdit << refused << false;
        QTest::newRow("money: Indian grouping") << "1,20,000" << kMoneyEdit << refused << false;
        QTest::newRow("money: points as groups") << "12.000.000" << kMoneyEdit << refused << false;
        QTest::newRow("fraction: comma key of the Persian map")
            << u"11و25"_s << kFraction << refused << false;
        QTest::newRow("whole: comma key of the Persian map") << u"1و200"_s << kWhole << refused << false;
        // whole numbers that may be negative: a position on a printed form
        QTest::newRow("signed whole: negative") << "-12" << kSignedWhole << "-12" << true;
        QTest::newRow("signed whole: inner sign") << "12-34" << kSignedWhole << refused << false;
        QTest::newRow("signed whole: a slash") << "3/5" << kSignedWhole << refused << false;
        QTest::newRow("whole: branch code 7-1") << "7-1" << kWhole << refused << false;
        QTest::newRow("whole: branch code with Persian slash") << u"۱۲/۵"_s << kWhole << refused << false;
        // bounded fields: past the bound refused as typed, never cut down
        QTest::newRow("percent: 100") << "100" << kPercent << "100" << true;
        QTest::newRow("percent: 2/5") << u"۲٫۵"_s << kPercent << "2.5" << true;
        QTest::newRow("percent: 150") << "150" << kPercent << refused << false;
        QTest::newRow("percent: just past 100") << "100.5" << kPercent << refused << false;
        QTest::newRow("percent: negative") << "-5" << kPercent << refused << false;
        QTest::newRow("count: 100") << u"۱۰۰"_s << kCount << "100" << true;
        QTest::newRow("count: 150") << "150" << kCount << refused << false;
        QTest::newRow("count: twenty digits") << "12345678901234567890" << kCount << refused << false;
        QTest::newRow("count: a fraction") << "2.5" << kCount << refused << false;
    }
    void figureReading()
    {
        QFETCH(QString, typed);
        QFETCH(FigureRules, rules);
        QFETCH(QString, read);
        QFETCH(bool, begun);
        const std::optional<korvalis::Figure> figure = korvalis::readFigure(typed, rules);
        QCOMPARE(figure ? korvalis::figureShown(*figure, rules) : QStringLiteral("refused"), read);
        QCOMPARE(korvalis::figureBegun(typed, rules), begun);
        // The field's validator keeps every text as typed, its figures
        // rewritten, and accepts only a figure.
        korvalis::FigureValidator validator(rules, nullptr);
        QString input = typed;
        int caret = 0;
        QCOMPARE(validator.validate(input, caret) == QValidator::Acceptable, bool(figure));
        QCOMPARE(input, korvalis::figureText(typed));
    }

    // Typed by keys into the plain edits of the windows: Persian digits
    // read, "2/5" a fraction where the field takes one; what is no figure
    // stays as typed, refused at once where the user sees it, and its
    // reader saves nothing.
    void typedByKeys()
    {
        QWidget window;
        auto *amount = new QLineEdit(&window);
        auto *whole = new QLineEdit(&window);
        auto *fraction = new QLineEdit(&window);
        whole->move(0, 30);
        fraction->move(0, 60);
        connect(amount, &QLineEdit::textEdited, [amount] { TMB::SetNum(amount); });
        connect(whole, &QLineEdit::textEdited, [whole] { TMB::CheckNum(whole); });
        connect(fraction, &QLineEdit::textEdited,
                [fraction] { TMB::CheckFigure(fraction, figures::fraction); });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        amount->setFocus();
        typeKeys(amount, u"۵۰۰۰۰۰۰"_s);
        QCOMPARE(amount->text(), QStringLiteral("5,000,000"));
        QCOMPARE(TMB::ReadFigure(amount, figures::amount)->whole, 5000000);
        amount->selectAll();
        QTest::keyClicks(amount, "3,5");
        QCOMPARE(amount->text(), QStringLiteral("3,5"));
        QVERIFY(!TMB::ReadFigure(amount, figures::amount));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), TMB::FigureNotice(figures::amount));
        QCOMPARE(amount->accessibleDescription(), TMB::FigureNotice(figures::amount));
        QVERIFY(amount->hasFocus());
        QCOMPARE(amount->selectedText(), QStringLiteral("3,5"));
        QToolTip::hideText();
        // Typed over, the amount reads again and the refusal is gone.
        QTest::keyClicks(amount, "3500");
        QCOMPARE(amount->text(), QStringLiteral("3,500"));
        QCOMPARE(amount->accessibleDescription(), QString());

        whole->setFocus();
        typeKeys(whole, u"۱۲"_s);
        QCOMPARE(whole->text(), QStringLiteral("12"));
        QTest::keyClicks(whole, "/5");
        QCOMPARE(whole->text(), QStringLiteral("12/5"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), TMB::FigureNotice(figures::whole));
        QVERIFY(!TMB::ReadFigure(whole, figures::whole));
        QToolTip::hideText();

        for (const QString &typed : {u"2/5"_s, u"2٫5"_s, u"۲٫۵"_s}) {
            fraction->setFocus();
            fraction->selectAll();
            typeKeys(fraction, typed);
            QCOMPARE(fraction->text(), QStringLiteral("2.5"));
            QCOMPARE(TMB::ReadFigure(fraction, figures::fraction)->toDouble(), 2.5);
        }
    }

    // Every field of the client that takes a figure, read the one way:
    // the field (its window and box), the reading it goes through, what is
    // typed, and the value read or "refused" (nothing saved, sent or
    // looked for). Readers: "number" a code, a document's number or a count
    // (readNumber, within int); the kinds of figure by their rules; "code"
    // an item's code or barcode as the lookups send it (typedCode).
    void fieldsRead_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        const QString refused = QStringLiteral("refused");
        // invoice numbers: sale (TSelForm1 Edit2), quick sale (TSelForm2
        // Edit2), purchase (TBuyForm1 Edit2), pre-invoice (TPreSelForm1
        // Edit2), pre-invoice to sale (TPreSelSaveForm1 Edit5), the
        // invoice lists' and serial report's bounds, the item index's
        // invoice range (Edit4, Edit6)
        QTest::newRow("invoice number: Latin") << "number"
                                               << "61"
                                               << "61";
        QTest::newRow("invoice number: Persian digits") << "number" << u"۶۱"_s << "61";
        QTest::newRow("invoice number: empty takes the next") << "number"
                                                              << ""
                                                              << "0";
        QTest::newRow("invoice number: letter") << "number"
                                                << "5x" << refused;
        QTest::newRow("invoice number: slash") << "number"
                                               << "7/7" << refused;
        QTest::newRow("invoice number: comma") << "number"
                                               << "1,200" << refused;
        QTest::newRow("invoice number: sign") << "number"
                                              << "-3" << refused;
        QTest::newRow("invoice number: beyond int") << "number"
                                                    << "2147483648" << refused;
        QTest::newRow("invoice number: int ceiling") << "number"
                                                     << "2147483647"
                                                     << "2147483647";
        // report number (TReportCreatorForm DBEdit1), item code in the
        // item index (Edit3), instalment count (TAghsatForm1 Edit3)
        QTest::newRow("report number: Arabic-Indic digits") << "number" << u"٣"_s << "3";
        QTest::newRow("item code: blanks around") << "number" << u" ۲۰۵ "_s << "205";
        // item code or barcode typed in an item's name box (TSelectItem,
        // stock item entry, TBarcodeForm range): digits in Latin, leading
        // zeros kept, whatever else the code holds
        QTest::newRow("item code: Persian digits") << "code" << u"۰۲۰۵"_s << "0205";
        QTest::newRow("item code: blanks") << "code"
                                           << " 205 "
                                           << "205";
        QTest::newRow("item code: barcode with letters") << "code"
                                                         << "AB-12"
                                                         << "AB-12";
        QTest::newRow("item code: barcode's digits in Latin") << "code" << u"AB۱۲"_s << "AB12";
        // amounts shown in groups: prompts of kind INTEGER (the invoice
        // number asked for, the report run, the quick sale's new price),
        // the stock bound of the item search, voucher rows, credit limits
        QTest::newRow("prompt amount: groups") << "amount"
                                               << "1,024"
                                               << "1024";
        QTest::newRow("prompt amount: Persian digits") << "amount" << u"۴۱"_s << "41";
        QTest::newRow("prompt amount: 3,5") << "amount"
                                            << "3,5" << refused;
        QTest::newRow("prompt amount: letter") << "amount"
                                               << "4a1" << refused;
        // quantities and ratios (TNewItemForm1 Edit5, Edit2, Edit6, Edit4;
        // TSetBarCode2 Edit2; label sheet margins in TBarcodeForm)
        QTest::newRow("unit ratio: 2/5") << "fraction"
                                         << "2/5"
                                         << "2.5";
        QTest::newRow("unit ratio: Persian separator") << "fraction" << u"۱۲٫۵"_s << "12.5";
        QTest::newRow("unit ratio: comma") << "fraction"
                                           << "1,5" << refused;
        QTest::newRow("count per scan: letter") << "fraction"
                                                << "2x" << refused;
        QTest::newRow("label margin: negative") << "fraction"
                                                << "-2" << refused;
        // percentages that may be negative (TOtherOptionsForm1 Edit1,
        // Edit2; prompts of kind FLOAT)
        QTest::newRow("price percentage: -2/5") << "signed"
                                                << "-2/5"
                                                << "-2.5";
        QTest::newRow("price percentage: Persian") << "signed" << u"۱۰"_s << "10";
        QTest::newRow("price percentage: two points") << "signed"
                                                      << "1.2.3" << refused;
        QTest::newRow("price percentage: comma") << "signed"
                                                 << "2,5" << refused;
        // money edits (MoneyEdit): the invoice windows' totals ("مبلغ تمام
        // شده:" of the sale, purchase, both returns, pre-invoice, instalment
        // and quick sale), the entry line's "قيمت واحد:", the payment
        // windows' "مبلغ:", the cheque windows, the opening balances
        QTest::newRow("final amount: comma key of the Persian map") << "money" << u"395و000"_s << "395000";
        QTest::newRow("final amount: group of four") << "money" << u"395و0000"_s << refused;
        QTest::newRow("unit price: comma key") << "money" << u"11و500"_s << "11500";
        QTest::newRow("payment: Arabic comma") << "money" << u"۳۰،۰۰۰"_s << "30000";
        QTest::newRow("opening cash: Arabic thousands separator") << "money" << u"۵٬۰۰۰٬۰۰۰"_s << "5000000";
        QTest::newRow("opening cash: points as groups") << "money"
                                                        << "12.000.000" << refused;
        QTest::newRow("opening cash: Indian grouping") << "money"
                                                       << "1,20,000" << refused;
        QTest::newRow("opening cash: 3,5") << "money"
                                           << "3,5" << refused;
        // quantity edits (QuantityEdit): the stock count's "مقدار:", the
        // opening stock, the entry line's quantity, the stock move
        QTest::newRow("stock count: comma key") << "quantity" << u"11و25"_s << refused;
        QTest::newRow("opening stock: 12/5") << "quantity" << u"۱۲/۵"_s << "12.5";
        // bounded fields: a group's discount (TCustomerGroupForm1 Edit3),
        // the number of instalments (TAghsatForm1 Edit3)
        QTest::newRow("group discount: 150") << "percent"
                                             << "150" << refused;
        QTest::newRow("group discount: 2/5") << "percent" << u"۲٫۵"_s << "2.5";
        QTest::newRow("instalment count: 150") << "count"
                                               << "150" << refused;
        QTest::newRow("instalment count: twenty digits") << "count"
                                                         << "12345678901234567890" << refused;
        QTest::newRow("instalment count: point") << "count"
                                                 << "3.0" << refused;
        QTest::newRow("instalment count: 100") << "count"
                                               << "100"
                                               << "100";
        // the bank windows: "كد شعبه:" (Tnewbankform1 Edit2,
        // TBankModifyForm1 DBEdit5) and the cheque layout's positions
        QTest::newRow("branch code: 12-34") << "number"
                                            << "12-34" << refused;
        QTest::newRow("branch code: 3/5") << "number"
                                          << "3/5" << refused;
        QTest::newRow("branch code: Persian 12/5") << "number" << u"۱۲/۵"_s << refused;
        QTest::newRow("branch code: Persian digits") << "number" << u"۱۲۳۴"_s << "1234";
        QTest::newRow("cheque layout: negative") << "layout"
                                                 << "-12"
                                                 << "-12";
        QTest::newRow("cheque layout: 7-1") << "layout"
                                            << "7-1" << refused;
    }
    void fieldsRead()
    {
        QFETCH(QString, reader);
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QString got = QStringLiteral("refused");
        if (reader == u"number") {
            if (const std::optional<int> n = korvalis::readNumber(typed))
                got = QString::number(*n);
        } else if (reader == u"code") {
            got = korvalis::typedCode(typed);
        } else {
            const QHash<QString, FigureRules> kinds{{u"amount"_s, kAmount},     {u"fraction"_s, kFraction},
                                                    {u"signed"_s, kSigned},     {u"money"_s, kMoneyEdit},
                                                    {u"quantity"_s, kFraction}, {u"percent"_s, kPercent},
                                                    {u"count"_s, kCount},       {u"layout"_s, kSignedWhole}};
            QVERIFY(kinds.contains(reader));
            const FigureRules rules = kinds.value(reader);
            if (const std::optional<korvalis::Figure> f = korvalis::readFigure(typed, rules))
                got = korvalis::figureShown(*f, FigureRules{.fraction = rules.fraction, .negative = true});
        }
        QCOMPARE(got, read);
    }

    // A prompt for a figure answers only with one: "3,5" stays in the box,
    // refused where the user sees it, until a figure is typed.
    void promptRefusesNoFigure()
    {
        TMB owner;
        QString result;
        bool stayed = false;
        QString description;
        testing::onDialog([&](TMB *d) {
            QLineEdit *box = testing::edit(d);
            box->selectAll();
            QTest::keyClicks(box, "3,5");
            QTest::keyClick(box, Qt::Key_Return);
            stayed = d->isVisible() && box->text() == u"3,5"_s && d->focusWidget() == box;
            description = box->accessibleDescription();
            QToolTip::hideText();
            box->selectAll();
            typeKeys(box, u"۳۵"_s);
            QTest::keyClick(box, Qt::Key_Return);
        });
        owner.ReadInfo("0", "n", "INTEGER", result);
        QVERIFY(stayed);
        QCOMPARE(description, TMB::FigureNotice(figures::amount));
        QCOMPARE(result, u"35"_s);
    }

    // An amount edit with SetNum as its change event.
    void amountTyping()
    {
        QLineEdit edit;
        connect(&edit, &QLineEdit::textChanged, [&edit] { TMB::SetNum(&edit); });
        QTest::keyClicks(&edit, "1234567");
        QCOMPARE(edit.text(), QString("1,234,567"));
        QCOMPARE(edit.cursorPosition(), 9);
        QTest::keyClicks(&edit, "%");
        QCOMPARE(edit.text(), QString("1,234,567%"));

        // The caret keeps its distance from the end.
        edit.setText("1,234");
        edit.setCursorPosition(1);
        QTest::keyClicks(&edit, "9");
        QCOMPARE(edit.text(), QString("19,234"));
        QCOMPARE(edit.cursorPosition(), 2);

        // Deleting everything leaves "0", selected, so the next digit replaces it.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QString("0"));
        QCOMPARE(edit.selectedText(), QString("0"));
        QTest::keyClicks(&edit, "7");
        QCOMPARE(edit.text(), QString("7"));

        // A digit beyond what an amount holds is refused, never turned into 0.
        edit.setText("9223372036854775807");
        edit.setCursorPosition(int(edit.text().size()));
        QTest::keyClicks(&edit, "1");
        QCOMPARE(edit.text(), QString("9,223,372,036,854,775,8071"));
        QVERIFY(!korvalis::readFigure(edit.text(), figures::amount));
    }

    void checkFloat_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("second point kept, refused") << "1.2.3"
                                                    << "1.2.3";
        QTest::newRow("Persian fraction") << u"۲٫۵"_s << "2.5";
        QTest::newRow("slash as the point") << "2/5"
                                            << "2.5";
        QTest::newRow("lone minus") << "-"
                                    << "0";
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("letters kept, refused") << "-1a2,5"
                                               << "-1a2,5";
        QTest::newRow("inner minus kept, refused") << "1-2"
                                                   << "1-2";
        QTest::newRow("leading point") << ".5"
                                       << ".5";
    }
    void checkFloat()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit(typed);
        TMB::CheckFloat(&edit);
        QCOMPARE(edit.text(), shown);
        if (shown == "0")
            QCOMPARE(edit.selectedText(), QString("0"));
    }

    void checkFloatPlus_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("operators stay") << "2+3*4/5-1"
                                        << "2+3*4/5-1";
        QTest::newRow("one point per number") << "1.2.3+4.5.6"
                                              << "1.23+4.56";
        QTest::newRow("letters dropped") << "1a+b2"
                                         << "1+2";
        QTest::newRow("lone minus") << "-"
                                    << "0";
        QTest::newRow("empty") << ""
                               << "0";
    }
    void checkFloatPlus()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit(typed);
        TMB::CheckFloatPlus(&edit);
        QCOMPARE(edit.text(), shown);
    }

    void computeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("left to right") << "2+3*4" << true << "20";
        QTest::newRow("leading minus") << "-5" << true << "-5";
        QTest::newRow("divide by zero counts as one") << "10/0" << true << "10";
        QTest::newRow("missing operand of product") << "5*" << true << "5";
        QTest::newRow("missing operand of sum") << "5+" << true << "5";
        QTest::newRow("empty first factor") << "*3" << true << "0";
        QTest::newRow("decimals") << "1.5*3-0.5" << true << "4";
        QTest::newRow("plain number unchanged") << "20" << true << "20";
        QTest::newRow("lone point") << ".+1" << false << ".+1";
    }
    void computeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QLineEdit edit(text);
        QCOMPARE(TMB::ComputeText(&edit), ok);
        QCOMPARE(edit.text(), result);
    }

    // Codes and dates, read one way wherever they are saved, looked up or
    // typed. "code": an item's, party's, ledger's or detail account's code
    // as saved and sent to the lookups (typedCode); "forms": the three forms
    // a code may have been stored in before (storedCodeForms); "date": a
    // typed date as every date box reads it (readRealDate, 0 for none);
    // "key": the character a date box takes for a key (dateChar, empty when
    // refused).
    void codesAndDatesRead_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::newRow("code: Persian digits") << "code" << u"۰۱۰۱۰۱"_s << "010101";
        QTest::newRow("code: Arabic-Indic digits") << "code" << u"٠١٠١٠١"_s << "010101";
        QTest::newRow("code: digits of both and Latin") << "code" << u"۱0٢"_s << "102";
        QTest::newRow("code: blanks around") << "code" << u" ۱۰ "_s << "10";
        QTest::newRow("code: barcode with letters") << "code" << u"AB-۱۲"_s << "AB-12";
        QTest::newRow("code: slash kept") << "code" << u"۱/۲"_s << "1/2";
        QTest::newRow("code: Latin as typed") << "code"
                                              << "010101"
                                              << "010101";
        QTest::newRow("forms: digits") << "forms"
                                       << "0101" << u"0101 ۰۱۰۱ ٠١٠١"_s;
        QTest::newRow("forms: letters and digits") << "forms"
                                                   << "A1" << u"A1 A۱ A١"_s;
        QTest::newRow("forms: no digits") << "forms"
                                          << "AB"
                                          << "AB AB AB";
        QTest::newRow("date: Persian digits") << "date" << u"۱۴۰۵/۰۹/۲۰"_s << "14050920";
        QTest::newRow("date: Arabic-Indic digits") << "date" << u"١٤٠٥/٠٩/٢٠"_s << "14050920";
        QTest::newRow("date: digits of both") << "date" << u"۱۴۰۵/09/٢٠"_s << "14050920";
        QTest::newRow("date: Persian short year") << "date" << u"۸۵/۵/۱۲"_s << "13850512";
        QTest::newRow("date: Latin") << "date"
                                     << "1405/09/20"
                                     << "14050920";
        QTest::newRow("date: Persian, day that does not exist") << "date" << u"۱۴۰۴/۱۲/۳۰"_s << "0";
        QTest::newRow("date: Persian letter") << "date" << u"۱۴۰۵/۰۹/۲ب"_s << "0";
        QTest::newRow("date: dashes") << "date"
                                      << "1405-09-20"
                                      << "0";
        QTest::newRow("date: Persian decimal separator") << "date" << u"۱۴۰۵٫۰۹٫۲۰"_s << "0";
        QTest::newRow("key: Persian digit") << "key" << u"۷"_s << "7";
        QTest::newRow("key: Arabic-Indic digit") << "key" << u"٣"_s << "3";
        QTest::newRow("key: digit") << "key"
                                    << "7"
                                    << "7";
        QTest::newRow("key: slash") << "key"
                                    << "/"
                                    << "/";
        QTest::newRow("key: letter") << "key"
                                     << "a"
                                     << "";
        QTest::newRow("key: Persian letter") << "key" << u"ش"_s << "";
        QTest::newRow("key: minus") << "key"
                                    << "-"
                                    << "";
        QTest::newRow("key: colon") << "key"
                                    << ":"
                                    << "";
    }
    void codesAndDatesRead()
    {
        QFETCH(QString, reader);
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QString got;
        if (reader == u"code") {
            got = korvalis::typedCode(typed);
        } else if (reader == u"forms") {
            got = korvalis::storedCodeForms(typed).join(u' ');
        } else if (reader == u"date") {
            got = QString::number(korvalis::readRealDate(typed));
        } else {
            const QChar c = korvalis::dateChar(typed.at(0));
            got = c.isNull() ? QString() : QString(c);
        }
        QCOMPARE(got, read);
    }

    void editComplete_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("selected");
        QTest::newRow("prefix completed") << "Teh" << 3 << int(Qt::Key_H) << "Name"
                                          << "Tehran"
                                          << "ran";
        QTest::newRow("field name in any case") << "Teh" << 3 << int(Qt::Key_H) << "NAME"
                                                << "Tehran"
                                                << "ran";
        QTest::newRow("caret inside the text") << "Teh" << 1 << int(Qt::Key_H) << "Name"
                                               << "Teh"
                                               << "";
        QTest::newRow("not a prefix") << "Tx" << 2 << int(Qt::Key_X) << "Name"
                                      << "Tx"
                                      << "";
        QTest::newRow("backspace") << "Teh" << 3 << int(Qt::Key_Backspace) << "Name"
                                   << "Teh"
                                   << "";
        QTest::newRow("unknown field") << "Teh" << 3 << int(Qt::Key_H) << "City"
                                       << "Teh"
                                       << "";
    }
    void editComplete()
    {
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, selected);
        QStandardItemModel dataset(2, 1);
        dataset.setHorizontalHeaderLabels({"Name"});
        dataset.setItem(0, 0, new QStandardItem("Shiraz"));
        dataset.setItem(1, 0, new QStandardItem("Tehran"));

        QWidget window;
        QLineEdit edit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(edit.hasFocus());
        edit.setText(typed);
        edit.setCursorPosition(caret);
        TMB::EditComplete(&edit, key, field, &dataset, 1);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.selectedText(), selected);
        if (!selected.isEmpty())
            QCOMPARE(edit.cursorPosition(), caret);
    }

    void characterClasses()
    {
        QVERIFY(TMB::Isnumber('0') && TMB::Isnumber('9') && !TMB::Isnumber('a'));
        QVERIFY(TMB::IsAlnum('z') && TMB::IsAlnum('5') && !TMB::IsAlnum(QChar(0x0628)));
        QVERIFY(TMB::IsAlpha('Q'));
        QVERIFY(TMB::IsAlpha(QChar(0x0628))); // beh
        QVERIFY(!TMB::IsAlpha('7'));
    }

    void setENum_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("grouped") << "1234.5"
                                 << "1,234.5";
        QTest::newRow("point being typed") << "1234."
                                           << "1234.";
        QTest::newRow("zero after the point being typed") << "1234.50"
                                                          << "1234.50";
        QTest::newRow("empty") << ""
                               << "";
    }
    void setENum()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit(typed);
        TMB::SetENum(&edit);
        QCOMPARE(edit.text(), shown);
    }
};

QTEST_MAIN(TestTypedInput)
#include "tst_typedinput.moc"
