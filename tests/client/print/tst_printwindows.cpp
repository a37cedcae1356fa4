// The printing area's windows against the real server program (ostravel)
// started by the test: the phone book, cheque printing, the narrow receipt,
// the chart window and the print-layout editor. PDFs and screenshots go to
// the build tree's test-output/.

#include "client/admin/phonebook/telform1.h"
#include "client/parts/chart/dynamicchartform.h"
#include "client/print/generalprintform1.h"
#include "client/print/printcheckform1.h"
#include "client/print/printconfigform1.h"
#include "client/print/reportprinting.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/catalogue.h"
#include "common/ui/tmb.h"
#include "platform/core/datasources.h"
#include "platform/ui/fonts.h"
#include "platform/ui/pdftextlayer.h"
#include "platform/ui/reportpage.h"
#include "server/db/schema/template.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace korvalis;
using namespace testing;

namespace {

// Answers the utility form's dialogs in turn: each dialog that shows gets
// the next button of the list (after `edit`, when given, is typed into its
// field); the texts the dialogs showed are kept.
class Answers
{
public:
    // One scripted reply: the text of the button to click and, when setEdit is true, the text put
    // into the dialog's field before the click. A reply written as {"OK"} leaves setEdit false, so
    // only the button is clicked.
    struct Answer
    {
        const char *button;
        QString edit = QString();
        bool setEdit = false;
    };
    // The dialogs are modal and open inside the call under test, so nothing can answer them after
    // that call. A 5 ms timer polls instead, and its ticks are handled by the modal dialog's own
    // event loop.
    explicit Answers(QList<Answer> answers) : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        // A tick acts only on a visible TMB that is the active modal widget and is not the dialog
        // answered last. Without m_last, a dialog still closing after its click would be answered
        // again on the next tick.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *d = qobject_cast<TMB *>(QApplication::activeModalWidget());
            if (!d || d == m_last || !d->isVisible())
                return;
            // The dialog is left alone until focus has moved inside it, so no click lands on a
            // dialog that is not yet fully shown.
            QWidget *focus = QApplication::focusWidget();
            if (!focus || !d->isAncestorOf(focus))
                return;
            // The dialog's label and its field's text are recorded before answering. The field's
            // text is empty when the field is absent or hidden, so index i of shown and of edits
            // always describes the same dialog.
            m_last = d;
            shown.append(label(d));
            QLineEdit *e = edit(d);
            edits.append(e && e->isVisible() ? e->text() : QString());
            // Once the script is used up, any further dialog sets extra and is closed with No
            // where that button is visible, otherwise with OK. This keeps a surplus dialog from
            // blocking the test forever.
            if (m_answers.isEmpty()) {
                extra = true;
                button(d, "No")->isVisible() ? button(d, "No")->click() : button(d, "OK")->click();
                return;
            }
            // Replies are taken strictly in order: the n-th dialog answered gets the n-th reply.
            const Answer a = m_answers.takeFirst();
            if (a.setEdit)
                edit(d)->setText(a.edit);
            button(d, a.button)->click();
        });
        m_timer.start();
    }
    // shown and edits get one entry for every dialog handled, including those answered after the
    // script ran out.
    QStringList shown;
    QStringList edits;
    bool extra = false;
    // True once every reply was used. It says nothing about later dialogs; check extra for those.
    bool done() const { return m_answers.isEmpty(); }

private:
    QList<Answer> m_answers;
    QTimer m_timer;
    // QPointer goes null when the dialog is destroyed, so a later dialog created at the same
    // address is not mistaken for the last one.
    QPointer<TMB> m_last;
};

// Finds a line edit by object name and returns null when there is none. Callers dereference the
// result at once, so the name must exist on the form.
QLineEdit *field(QWidget &form, const char *name)
{
    return form.findChild<QLineEdit *>(QLatin1String(name));
}

// Looks up the form's page control by object name; grid below does the same for the data grid.
QTabWidget *pages(QWidget &form)
{
    return form.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
}

QTableView *grid(QWidget &form)
{
    return form.findChild<QTableView *>(QStringLiteral("DBGrid1"));
}

// TEST_OUTPUT is a compile-time path. mkpath also succeeds when the directory already exists, so
// each call may create it.
QString outputDir()
{
    const QString dir = QStringLiteral(TEST_OUTPUT);
    QDir().mkpath(dir);
    return dir;
}

// Extracts the PDF's text to standard output ("-"). Returns an empty string when pdftotext is
// missing, fails or runs past 20 s; callers treat empty as "cannot check".
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QString();
    // Without the direction marks the extraction puts around each run.
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Removes LRM, RLM and the embedding/override marks U+202A–U+202E, so the extracted text can
    // be compared directly with strings as typed.
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    return text;
}

// Renders only page 1 at 150 dpi to files named from stem, for inspection. The exit code is not
// checked.
void toPng(const QString &pdf, const QString &stem)
{
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                       pdf, stem});
}

// A report window of the tests' own, standing in for the invoice layout of
// custom width: two labels and a data-bound text.
class LayoutWindow : public QDialog
{
    Q_OBJECT
public:
    // The object names are the ones the layout editor and the INI file key on. The band sits at y
    // 40 and the first label 5 below it, which gives the y of 45 expected in layoutEditor.
    // QRDBText1 carries a dataField property naming a column.
    explicit LayoutWindow(int *scaled, QWidget *parent = nullptr) : QDialog(parent), m_scaled(scaled)
    {
        setObjectName(QStringLiteral("DynamicfactorForm1"));
        auto *band = new QWidget(this);
        band->setObjectName(QStringLiteral("TitleBand1"));
        band->setGeometry(0, 40, 400, 100);
        auto *l1 = new QLabel(QStringLiteral("فاکتور فروش"), band);
        l1->setObjectName(QStringLiteral("QRLabel1"));
        l1->setGeometry(10, 5, 120, 20);
        auto *l2 = new QLabel(QStringLiteral("تاریخ"), band);
        l2->setObjectName(QStringLiteral("QRLabel2"));
        l2->setGeometry(10, 30, 80, 20);
        auto *d = new QLabel(QStringLiteral("x"), band);
        d->setObjectName(QStringLiteral("QRDBText1"));
        d->setProperty("dataField", QStringLiteral("CName"));
        d->setGeometry(150, 30, 80, 20);
    }
    // Q_INVOKABLE, so it can also be called by name through the meta-object. It adds 1 for a
    // factor of exactly 2.587 and 100 for any other, so a count of n means n calls, all with
    // 2.587.
    Q_INVOKABLE void SetScale(double factor)
    {
        if (m_scaled)
            *m_scaled += factor == 2.587 ? 1 : 100;
    }

private:
    // May be null, as layoutEditor passes; SetScale then does nothing.
    int *m_scaled;
};

} // namespace

class TstPrintWindows : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    // QVERIFY returns only from this helper on failure, so the calling test goes on after a failed
    // statement; the failure is still reported.
    void sql(const QString &statement, const QVariantList &values = {})
    {
        QVERIFY(m_client.sql(statement, values));
    }
    // The name is bound as a parameter, so a name holding a quote (O'Neil) needs no escaping.
    int telCount(const QString &name)
    {
        return m_client.value("SELECT COUNT(*) FROM Tel WHERE Name=?", {name}).toInt();
    }

    // Adds a phone-book entry through the add page.
    void addEntry(TTelForm1 &form, const QString &name, const QString &tel1, const QString &tel2)
    {
        // Edit2 takes the name, Edit3 the first number and Edit4 the second. BitBtn1Click raises
        // the dialogs, so the caller's Answers must already exist.
        field(form, "Edit2")->setText(name);
        field(form, "Edit3")->setText(tel1);
        field(form, "Edit4")->setText(tel2);
        form.BitBtn1Click();
    }

    // The row of the phone book's grid that holds `name`; -1 when none.
    static int gridRow(TTelForm1 &form, const QString &name)
    {
        // Scans column 0 of whatever the grid's model holds now, so a row just added stays
        // invisible (-1) until the model reloads.
        const QAbstractItemModel *m = grid(form)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == name)
                return r;
        return -1;
    }

private slots:
    // The period runs from 14030101 to 14031229 and must exist before the server starts. Login as
    // ADMIN with an empty password must return a positive value.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(QStringLiteral("سال مالي 1403"), 14030101, 14031229, &error),
                 qPrintable(error));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(QStringLiteral("ADMIN"), QString()) > 0, true);
        // Thirteen values for SetFactorProperties. The first is the business name that
        // phoneBookPrints expects as a printed title.
        QVariantList props{QStringLiteral("فروشگاه نمونه"),
                           QStringLiteral("تهران، خیابان انقلاب"),
                           QString(),
                           true,
                           true,
                           true,
                           true,
                           true,
                           true,
                           true,
                           true,
                           true,
                           QString()};
        // Neither call's result is checked. The message saved next is the closing text
        // receiptOnA70mmPage looks for.
        m_client.dm().call(QStringLiteral("SetFactorProperties"), props);
        QVariantList message{QStringLiteral("Thanks for your purchase")};
        m_client.dm().call(QStringLiteral("SaveFactMessage"), message);
    }

    void cleanupTestCase() { m_client.stop(); }

    // ---- phone book --------------------------------------------------------------------

    // Both numbers empty: client message 98, the first number stored as "0";
    // the same name again: shared message 6 and nothing added. A quote in
    // the name is a value like any other.
    void phoneBookAddsOnceByName_data()
    {
        // Each row runs the whole test once, so both names go through the add and the duplicate
        // add.
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Reza";
        QTest::newRow("quote") << "O'Neil";
    }
    void phoneBookAddsOnceByName()
    {
        QFETCH(QString, name);
        TTelForm1 form;
        form.show();
        {
            // Two empty numbers count as equal: OK closes that warning, then Yes confirms saving.
            // The scope ends this Answers, stopping its timer before the next script begins.
            Answers answers({{"OK"}, {"Yes"}});
            addEntry(form, name, QString(), QString());
            QVERIFY(answers.done());
            QCOMPARE(answers.shown.value(0), QStringLiteral("هر دو شماره وارد شده يکسان است ."));
            QCOMPARE(answers.shown.value(1), QStringLiteral("آيا اطلاعات ثبت شود؟"));
        }
        // Stored once, with "0" as the first number. The name field is emptied after a successful
        // add.
        QCOMPARE(telCount(name), 1);
        QCOMPARE(m_client.value("SELECT Tel FROM Tel WHERE Name=?", {name}).toString(), QStringLiteral("0"));
        QVERIFY(field(form, "Edit2")->text().isEmpty());
        {
            // A second add of the same name needs exactly two OKs, and extra stays false, so no
            // confirmation is asked.
            Answers answers({{"OK"}, {"OK"}});
            addEntry(form, name, QString(), QString());
            QVERIFY(answers.done());
            QVERIFY(!answers.extra);
            QCOMPARE(answers.shown.value(1), QStringLiteral("رديف اطلاعاتي مورد نظر هم اکنون موجود است."));
        }
        QCOMPARE(telCount(name), 1);
        form.close();
    }

    // Numbers stay text with their leading zeros; the list shows them after
    // the page changes.
    void phoneBookKeepsLeadingZeros()
    {
        TTelForm1 form;
        form.show();
        {
            // Only the confirmation is answered: the numbers differ, so no equal-numbers warning
            // appears.
            Answers answers({{"Yes"}});
            addEntry(form, QStringLiteral("زهرا"), QStringLiteral("09121234567"), QStringLiteral("0211234"));
            QVERIFY(answers.done());
        }
        QCOMPARE(m_client.value("SELECT Tel FROM Tel WHERE Name=?", {QStringLiteral("زهرا")}).toString(),
                 QStringLiteral("09121234567"));
        // The new row is absent until the page control switches away and back, which reloads the
        // list.
        QCOMPARE(gridRow(form, QStringLiteral("زهرا")), -1);
        pages(form)->setCurrentIndex(1);
        pages(form)->setCurrentIndex(0);
        const int row = gridRow(form, QStringLiteral("زهرا"));
        QVERIFY(row >= 0);
        // Column 1 shows the first number. trimmed() ignores padding; the leading zero must
        // survive.
        QCOMPARE(grid(form)->model()->index(row, 1).data().toString().trimmed(),
                 QStringLiteral("09121234567"));
        form.close();
    }

    // A party cannot be changed here (shared message 35); a book entry
    // edited (shared question 7, Yes) is removed, copied to the add page and
    // back only when added again.
    void phoneBookEditing()
    {
        // A party from Customers appears in the same grid as Tel entries, which is how gridRow
        // finds "Party Nine".
        sql("INSERT INTO Customers (CID, CName, TelNo, Address) VALUES (900, 'Party Nine', '0311', "
            "'Isfahan')");
        sql("INSERT INTO Tel (Name, Tel, Tel1, Fax, Address) VALUES ('Book Entry', '021555', '021666', '', "
            "'Tehran')");
        TTelForm1 form;
        form.show();
        const int party = gridRow(form, QStringLiteral("Party Nine"));
        QVERIFY(party >= 0);
        // DBGrid1DblClick acts on the grid's current index, so the row is selected first.
        grid(form)->setCurrentIndex(grid(form)->model()->index(party, 0));
        {
            Answers answers({{"OK"}});
            form.DBGrid1DblClick();
            QVERIFY(answers.done());
            // The expected text comes from the catalogue through displayText, so a change of
            // wording there does not break the comparison.
            QCOMPARE(answers.shown.value(0),
                     displayText(catalogueEntry(SharedMessage::PartyRow)->text(QString())));
        }
        // The party is untouched, and the form stays on the list page.
        QCOMPARE(m_client.value("SELECT COUNT(*) FROM Customers WHERE CID=900").toInt(), 1);
        QCOMPARE(pages(form)->currentIndex(), 0);

        const int entry = gridRow(form, QStringLiteral("Book Entry"));
        grid(form)->setCurrentIndex(grid(form)->model()->index(entry, 0));
        {
            // Yes to the edit question deletes the entry at once. The form moves to page 1 with
            // name, both numbers and address (Edit6) filled in.
            Answers answers({{"Yes"}});
            form.DBGrid1DblClick();
            QVERIFY(answers.done());
        }
        QCOMPARE(telCount(QStringLiteral("Book Entry")), 0);
        QCOMPARE(pages(form)->currentIndex(), 1);
        QCOMPARE(field(form, "Edit2")->text(), QStringLiteral("Book Entry"));
        QCOMPARE(field(form, "Edit3")->text(), QStringLiteral("021555"));
        QCOMPARE(field(form, "Edit4")->text(), QStringLiteral("021666"));
        QCOMPARE(field(form, "Edit6")->text(), QStringLiteral("Tehran"));
        {
            // After the deletion the name is new again and the numbers differ, so one Yes is
            // enough to add it back.
            Answers answers({{"Yes"}});
            field(form, "Edit3")->setText(QStringLiteral("021777"));
            form.BitBtn1Click();
            QVERIFY(answers.done());
        }
        QCOMPARE(m_client.value("SELECT Tel FROM Tel WHERE Name='Book Entry'").toString(),
                 QStringLiteral("021777"));
        form.close();
    }

    // The search keeps the names that begin with what was typed.
    void phoneBookSearch()
    {
        TTelForm1 form;
        form.show();
        // keyClicks sends real key events, so the filter runs as when typed. "Party Nine"
        // guarantees at least one match, and every remaining row must start with "Par".
        QTest::keyClicks(field(form, "Edit1"), "Par");
        const QAbstractItemModel *m = grid(form)->model();
        QVERIFY(m->rowCount() >= 1);
        for (int r = 0; r < m->rowCount(); ++r)
            QVERIFY(m->index(r, 0).data().toString().startsWith(QStringLiteral("Par")));
        // clear() alone is not counted on to refilter; a Backspace on the empty field brings the
        // full list (more than one row) back.
        field(form, "Edit1")->clear();
        QTest::keyClick(field(form, "Edit1"), Qt::Key_Backspace);
        QVERIFY(m->rowCount() > 1);
        const QString shot = outputDir() + QStringLiteral("/phonebook.png");
        QVERIFY(form.grab().save(shot));
        form.close();
    }

    // Print hands the grid to the grid printer with the business name and
    // the window's caption as titles.
    void phoneBookPrints()
    {
        TTelForm1 form;
        // While toRecording lives, report output goes into out instead of a printer. Both live
        // until the end of the test.
        RecordingOutput out;
        ReportOutputSwitch toRecording(&out);
        form.show();
        // The one dialog shows an edit holding "10" (edits[0]) and is accepted unchanged with Yes.
        Answers answers({{"Yes"}});
        form.BitBtn2Click();
        QVERIFY(answers.done());
        QCOMPARE(answers.edits.value(0), QStringLiteral("10"));
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, QStringLiteral("فروشگاه نمونه")).size(), 1);
        QCOMPARE(out.texts(0, form.windowTitle()).size(), 1);
        QCOMPARE(out.texts(0, QStringLiteral("نام")).size(), 1);
        QCOMPARE(out.texts(0, QStringLiteral("Party Nine")).size(), 1);
        // Name is the first column: printed at the right end of the band.
        const auto name = out.texts(0, QStringLiteral("نام")).value(0).box;
        const auto address = out.texts(0, QStringLiteral("آدرس")).value(0).box;
        QVERIFY(name.left() > address.left());
        // This GridReport is printed straight to a PDF, not through the output switch, so the file
        // can be checked with pdftotext.
        GridReport report(takeGrid(grid(form)), {});
        PdfOutput pdf(outputDir() + QStringLiteral("/phonebook.pdf"));
        QVERIFY(pdf.print(report));
        // The printed list is searchable: its Persian reads back as typed.
        const QString text = pdfText(outputDir() + QStringLiteral("/phonebook.pdf"));
        if (!text.isEmpty()) {
            QVERIFY2(text.contains(QStringLiteral("نام")) && text.contains(QStringLiteral("آدرس")),
                     qPrintable(text));
            QVERIFY2(!text.contains(
                         QRegularExpression(QStringLiteral("[\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}]"))),
                     qPrintable(text));
        }
        form.close();
    }

    // ---- cheques -----------------------------------------------------------------------

    void chequeData()
    {
        // A slot whose name does not end in _data is run as a test, and QtTest runs slots in
        // declaration order. This one therefore inserts the rows before the cheque tests that use
        // them. 5001 is the party offered as "حامل"; 5002 is a person.
        sql("INSERT INTO Moien (Moien, Coll, MoienName) VALUES (5001, 1, 'متفرقه')");
        sql("INSERT INTO Moien (Moien, Coll, MoienName) VALUES (5002, 1, 'Ali Rezaei')");
        // Bank 71 has a full 180 x 80 mm layout. Bank 72 has width 0, the account without a
        // layout. Bank 73 puts its date only 5 mm from the top.
        sql("INSERT INTO Bank (BankNo, BankName, Length, Width, Date1Right, Date1Top, Date2Right, Date2Top, "
            "Price1Right, Price1Top, Price2Right, Price2Top, CName1Right, CName1Top) "
            "VALUES (71, 'Melli', 180, 80, 20, 15, 60, 25, 10, 40, 15, 55, 30, 33)");
        sql("INSERT INTO Bank (BankNo, BankName, Length, Width) VALUES (72, 'NoLayout', 180, 0)");
        // A 175 x 80 mm layout whose date stands 5 mm from the top.
        sql("INSERT INTO Bank (BankNo, BankName, Length, Width, Date1Right, Date1Top, Date2Right, Date2Top, "
            "Price1Right, Price1Top, Price2Right, Price2Top, CName1Right, CName1Top) "
            "VALUES (73, 'Saderat', 175, 80, 20, 5, 60, 25, 10, 40, 15, 55, 30, 33)");
        // Cheque 803 is on bank 73, 801 on bank 71 for party 5001 (voucher 61), and 802 on bank
        // 72.
        sql("INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, PassDate, CMoien, SanadNum) "
            "VALUES (803, 73, '123458', 7000, 14030520, 5002, 63)");
        sql("INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, PassDate, CMoien, SanadNum) "
            "VALUES (801, 71, '123456', 1250000, 14030520, 5001, 61)");
        sql("INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, PassDate, CMoien, SanadNum) "
            "VALUES (802, 72, '123457', 5000, 14030520, 5002, 62)");
    }

    // The miscellaneous party is offered as "حامل"; the payee as edited is
    // printed; each label ends its Right distance from the right edge and
    // its bottom lies Top below the top edge, however long it is.
    void chequeByIdPrintsOnTheLayout()
    {
        RecordingOutput out;
        {
            ReportOutputSwitch toRecording(&out);
            // The first Yes answers the confirmation naming cheque 123456 and 1,250,000 with
            // separators. The second finds the payee field pre-filled with "حامل" and replaces it
            // with "Hamed".
            Answers answers({{"Yes"}, {"Yes", QStringLiteral("Hamed"), true}});
            QVERIFY(m_client.dm().PrintCheck(801));
            QVERIFY(answers.done());
            QVERIFY(answers.shown.value(0).contains(QStringLiteral("چک شماره 123456 به مبلغ 1,250,000")));
            QCOMPARE(answers.edits.value(1), QStringLiteral("حامل"));
        }
        QCOMPARE(out.pages.size(), 1);
        // The paper is the bank's Length x Width, 180 x 80 mm.
        QCOMPARE(out.setup.paperMm, QSizeF(180, 80));
        QCOMPARE(out.texts(0, QStringLiteral("Hamed")).size(), 1);
        QCOMPARE(out.texts(0, QStringLiteral("###1,250,000###")).size(), 1);
        // The amount is framed by ### on both sides; PassDate 14030520 prints as 1403/05/20.
        QCOMPARE(out.texts(0, QStringLiteral("1403/05/20")).size(), 1);
        // Built directly with a 300-character amount to show that placement does not depend on
        // text width. Each label's box ends 180 - Right from the left and has its bottom at Top.
        // The amount is so wide that its box starts left of the page (left < 0) instead of being
        // moved.
        ChequeReport report(
            180, 80,
            {{QStringLiteral("Price1"),
              QStringLiteral("###") + QString(300, QLatin1Char('W')) + "###",
              mappedFont("Tahoma", 9),
              10,
              40,
              {}},
             {QStringLiteral("CName1"), QStringLiteral("Hamed"), mappedFont("Tahoma", 9), 30, 33, {}}});
        for (const ChequeLabel &label : report.labels()) {
            QVERIFY(qAbs(label.box.right() - (180 - label.right)) < 1e-9);
            QVERIFY(qAbs(label.box.bottom() - label.top) < 1e-9);
        }
        QVERIFY(report.labels()[0].box.left() < 0);
        PdfOutput pdf(outputDir() + QStringLiteral("/cheque.pdf"));
        QVERIFY(pdf.print(report));
    }

    // A cheque whose date the printer cannot reach (a Letter printer with
    // 6.35 mm margins): the operator is told in Persian what does not fit,
    // where, and on which printer; nothing is printed.
    void chequeThatDoesNotFitIsTold()
    {
        RecordingOutput out;
        // Letter paper with 6.35 mm unprintable margins on every side. Bank 73's date at 5 mm from
        // the top falls inside the top margin.
        const QMarginsF least(6.35, 6.35, 6.35, 6.35);
        out.printerPage = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, least,
                                      QPageLayout::Millimeter, least);
        out.printerName = QStringLiteral("laser-letter");
        ReportOutputSwitch toRecording(&out);
        // Confirmation, payee, then OK to the third dialog: the refusal message, read from
        // shown[2].
        Answers answers({{"Yes"}, {"Yes"}, {"OK"}});
        QVERIFY(m_client.dm().PrintCheck(803));
        QVERIFY(answers.done());
        const QString told = answers.shown.value(2);
        QVERIFY2(told.startsWith(QStringLiteral("چاپ انجام نشد و چيزي چاپ نشد: ")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("«laser-letter»")), qPrintable(told));
        QVERIFY2(
            told.contains(QStringLiteral("«1403/05/20» در 20 ميليمتري از راست و 5 ميليمتري از بالاي چک")),
            qPrintable(told));
        // Nothing reaches the output once the check fails.
        QVERIFY(out.pages.isEmpty());
    }

    // A bank account without a layout prints nothing and asks nothing; by
    // voucher the voucher's cheque is printed; No to the payee shows nothing.
    void chequeWithoutLayoutOrRefused()
    {
        RecordingOutput out;
        ReportOutputSwitch toRecording(&out);
        {
            // An empty script still records any dialog. The 30 ms wait gives the 5 ms poll several
            // ticks to catch one that appears late.
            Answers answers({});
            QVERIFY(!m_client.dm().PrintCheck(802));
            QTest::qWait(30);
            QVERIFY(answers.shown.isEmpty());
        }
        {
            Answers answers({{"Yes"}, {"No"}});
            // Voucher 61 leads to cheque 801. Answering No at the payee stops printing, so no page
            // is recorded.
            m_client.dm().PrintCheckBySanad(61);
            QVERIFY(answers.done());
        }
        QVERIFY(out.pages.isEmpty());
        {
            Answers answers({{"Yes"}, {"Yes"}});
            // Printed on bank 71's layout with the payee and amount passed in: 42000 appears as
            // ###42,000###.
            m_client.dm().PrintCheckByDetail(71, 14030601, 42000, QStringLiteral("Sara"),
                                             QStringLiteral("9"));
            QVERIFY(answers.done());
        }
        QCOMPARE(out.texts(0, QStringLiteral("Sara")).size(), 1);
        QCOMPARE(out.texts(0, QStringLiteral("###42,000###")).size(), 1);
    }

    // ---- receipt ---------------------------------------------------------------------------

    void receiptData()
    {
        // Item 302's name is "LongItemName" plus 60 Q's, with model "X". The receipt must cut it
        // before "QQQQ X" appears.
        sql("INSERT INTO Storage (ItemID, ItemName, Model) VALUES (301, 'Pen', 'Blue')");
        sql("INSERT INTO Storage (ItemID, ItemName, Model) VALUES (302, ?, 'X')",
            {QStringLiteral("LongItemName") + QString(60, QLatin1Char('Q'))});
        sql("INSERT INTO SelFactor (FactNum, CName, Date1) VALUES (41, 'Buyer One', 14030610)");
        // Each row is 0.5 x 3 = 1.5 and rounds to 2, so the expected total is 2 + 2 = 4; rounding
        // the sum 3.0 would give 3. Invoice 42 has no rows.
        sql("INSERT INTO SelDet (FactNum, RowNum, ItemID, ItemNum, RejNum, UnitPrice) VALUES (41, 1, 301, "
            "0.5, 0, 3)");
        sql("INSERT INTO SelDet (FactNum, RowNum, ItemID, ItemNum, RejNum, UnitPrice) VALUES (41, 2, 302, "
            "0.5, 0, 3)");
        sql("INSERT INTO SelFactor (FactNum, CName, Date1) VALUES (42, 'Buyer Two', 14030611)");
    }

    // Two rows of 0.5 x 3 total 4 (rounded rows, not the rounded sum); a
    // name wider than two thirds is cut from its end; an invoice without
    // rows prints the header, headings, rules, 0 and the closing text.
    void receiptOnA70mmPage_data()
    {
        QTest::addColumn<int>("factNum");
        QTest::addColumn<QString>("total");
        QTest::newRow("two rows") << 41 << "4";
        QTest::newRow("no rows") << 42 << "0";
    }
    void receiptOnA70mmPage()
    {
        QFETCH(int, factNum);
        QFETCH(QString, total);
        // The invoice is printed twice: to a PDF for text checks, then to a recording for page
        // count and width. The braces end each switch before the next one starts.
        const QString file = outputDir() + QStringLiteral("/receipt-%1.pdf").arg(factNum);
        {
            PdfOutput pdf(file);
            ReportOutputSwitch toFile(&pdf);
            TMainForm::PrintFactor(factNum);
        }
        {
            RecordingOutput out;
            ReportOutputSwitch toRecording(&out);
            TMainForm::PrintFactor(factNum);
            QCOMPARE(out.pages.size(), 1);
            // The receipt page is 70 mm wide.
            QCOMPARE(out.setup.paperMm.width(), 70.0);
        }
        const QString text = pdfText(file);
        // The skip comes only after the recorded checks have already passed.
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        // Searchable: the headings read back as typed.
        for (const QString &heading :
             {QStringLiteral("شرح"), QStringLiteral("مقدار"), QStringLiteral("مبلغ")})
            QVERIFY2(text.contains(heading), qPrintable(text));
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(text.contains(QStringLiteral("Thanks for your purchase")), qPrintable(text));
        QVERIFY2(text.contains(QString::number(factNum)), qPrintable(text));
        bool totalShown = false;
        // A line matches when it is exactly the total or ends in a space plus the total. So "4" on
        // its own or after a label counts, while "14" does not.
        for (const QString &line : lines)
            if (line.trimmed() == total || line.trimmed().endsWith(QLatin1Char(' ') + total))
                totalShown = true;
        QVERIFY2(totalShown, qPrintable(text));
        if (factNum == 41) {
            QVERIFY2(text.contains(QStringLiteral("LongItemName")), qPrintable(text));
            // No "QQQQ X" means the long name lost its end before reaching the model text.
            QVERIFY2(!text.contains(QStringLiteral("QQQQ X")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("1.5")));
            toPng(file, outputDir() + QStringLiteral("/receipt"));
        }
    }

    // ---- chart --------------------------------------------------------------------------

    // 140311 to 140402 runs each statement four times with the bounds of
    // each month (month 12 up to 140313 00) and draws four bars per series;
    // a sum above 32 bits is shown whole; From after To draws none.
    void chartMonths()
    {
        // ShowModal = false lets ShowChart return at once. RunQuery replaces the server: it
        // records each bound pair and returns 3000000000 (above 32 bits) for S1 and lower / 100
        // for any other statement.
        TDynamicChartForm chart;
        chart.ShowModal = false;
        QList<QPair<int, int>> bounds;
        chart.RunQuery = [&](const QString &statement, int lower, int upper) -> qint64 {
            bounds.append({lower, upper});
            return statement == QLatin1String("S1") ? 3000000000LL : lower / 100;
        };
        chart.ShowChart("S1", "S2", "گردش", "بدهکار", "بستانکار", 140311, 140402, 100);
        // Each month is queried once per statement, from yyyymm00 to the next month's yyyymm00.
        // Month 12 ends at 14031300, not 14040100.
        const QList<QPair<int, int>> expected{
            {14031100, 14031200}, {14031100, 14031200}, {14031200, 14031300}, {14031200, 14031300},
            {14040100, 14040200}, {14040100, 14040200}, {14040200, 14040300}, {14040200, 14040300}};
        QCOMPARE(bounds, expected);
        QStringList labels;
        for (const auto &bar : chart.series(1)) {
            labels.append(bar.label);
            QCOMPARE(bar.value, 3000000000LL);
        }
        QCOMPARE(labels, QStringList({"140311", "140312", "140401", "140402"}));
        QCOMPARE(chart.series(2).size(), 4);
        // The last S2 bar is 14040200 / 100 = 140402, so values arrive unrounded.
        QCOMPARE(chart.series(2).value(3).value, 140402LL);
        QCOMPARE(chart.chartTitle(), QStringLiteral("گردش"));
        QCOMPARE(chart.windowTitle(), QStringLiteral("گردش"));
        QCOMPARE(chart.seriesTitle(2), QStringLiteral("بستانکار"));
        chart.show();
        QTest::qWait(50);
        QVERIFY(chart.grab().save(outputDir() + QStringLiteral("/chart.png")));

        bounds.clear();
        // From after To runs no statement and leaves series 1 empty, but the title is still set.
        chart.ShowChart("S1", QString(), "خالی", "a", "b", 140402, 140311, 100);
        QVERIFY(bounds.isEmpty());
        QVERIFY(chart.series(1).isEmpty());
        QCOMPARE(chart.chartTitle(), QStringLiteral("خالی"));
    }

    // The statements run on the server: a month whose debits pass 32 bits
    // comes back whole; the bound of month 12 (140313 00) takes its last day.
    void chartFromTheServer()
    {
        // Voucher 700 falls in 140311. Its rows 1.6e9 + 1.4e9 give the expected 3000000000, and
        // the -3e9 row is not counted, or the bar would be 0. Voucher 701 on 14031230 lands in
        // 140312 through the 14031300 bound, giving 7. Month 140401 has no rows and shows 0.
        sql("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (700, 14031115, 1)");
        sql("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (701, 14031230, 1)");
        sql("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (700, 1, 5001, 1600000000)");
        sql("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (700, 2, 5002, 1400000000)");
        sql("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (700, 3, 5002, -3000000000)");
        sql("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (701, 1, 5001, 7)");
        TDynamicChartForm chart;
        chart.ShowModal = false;
        // The second statement is empty, so series 2 stays empty.
        chart.ShowChart("ChartDebitTurnover", QString(), "گردش", "جمع گردش", "--", 140311, 140401, 100);
        const auto bars = chart.series(1);
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars[0].value, 3000000000LL);
        QCOMPARE(bars[1].value, 7LL);
        QCOMPARE(bars[2].value, 0LL);
        QVERIFY(chart.series(2).isEmpty());
    }

    // ---- layout editor --------------------------------------------------------------

    // A label with only its font changed writes all five keys; unchanged
    // labels write none; the report window reads them back. Defaults with
    // Yes delete the file.
    void layoutEditor()
    {
        // Removing the file first means the key count below reflects only this save.
        const QString file = Home::file(QStringLiteral("PrintSetting.INI"));
        QFile::remove(file);
        LayoutWindow window(nullptr);
        TPrintConfigForm1 editor;
        // The editor copies the window's three labels; the nullptr counter makes SetScale a no-op.
        editor.CreateComponents(&window);
        QCOMPARE(editor.copies().size(), 3);
        QLabel *first = editor.findChild<QLabel *>(QStringLiteral("QRLabel1"));
        QVERIFY(first);
        // The copy sits at the label's x of 10 plus 50, and at y 40 + 5 from band and label.
        QCOMPARE(first->x(), 10 + 50);
        QCOMPARE(first->y(), 40 + 5);
        // The data-bound text is shown as "---" rather than its window text.
        QCOMPARE(editor.findChild<QLabel *>(QStringLiteral("QRDBText1"))->text(), QStringLiteral("---"));
        // changeFont opens a modal font dialog, so a timer picks bold 17 pt and accepts it from
        // inside that dialog's loop.
        QTimer::singleShot(50, [] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QFont font = mappedFont("B Zar", 17);
            font.setBold(true);
            dialog->setCurrentFont(font);
            dialog->accept();
        });
        editor.changeFont(first);
        QVERIFY(TPrintConfigForm1::isChanged(first));
        // Only the changed label is written, as five keys under the window's object name: caption,
        // size 17, FontStyle 1 for bold and FontStyleI 0.
        editor.SavePrintFormInfo(&window);
        {
            QSettings ini(file, QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("DynamicfactorForm1"));
            QCOMPARE(ini.childKeys().size(), 5);
            QCOMPARE(ini.value("QRLabel1Caption").toString(), QStringLiteral("فاکتور فروش"));
            QCOMPARE(ini.value("QRLabel1Fontsize").toString(), QStringLiteral("17"));
            QCOMPARE(ini.value("QRLabel1FontStyle").toString(), QStringLiteral("1"));
            QCOMPARE(ini.value("QRLabel1FontStyleI").toString(), QStringLiteral("0"));
        }
        // A fresh window shows the loader applying the saved size.
        LayoutWindow reread(nullptr);
        TMB::LoadPrintFormInfo(&reread);
        QCOMPARE(reread.findChild<QLabel *>(QStringLiteral("QRLabel1"))->font().pointSize(), 17);

        // Yes to the defaults question deletes the file and closes the editor as rejected.
        Answers answers({{"Yes"}});
        editor.BitBtn2Click();
        QVERIFY(answers.done());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }

    // "تنظيمات ويژه فاکتور" takes the kept layout window (made and scaled at
    // 2.587 when absent), runs the editor and frees the window, the same
    // each time.
    void specialInvoiceSettingsTwice()
    {
        // scaled counts SetScale calls. kept is a QPointer, so it goes null when the deleter runs
        // and the factory then builds a new window.
        int scaled = 0;
        QPointer<LayoutWindow> kept;
        // The factory and the deleter are registered under "TDynamicfactorForm1".
        Windows().addKept(
            QStringLiteral("TDynamicfactorForm1"),
            [&]() -> QDialog * {
                if (!kept) {
                    kept = new LayoutWindow(&scaled);
                    kept->SetScale(2.587);
                }
                return kept;
            },
            [&] { delete kept.data(); });
        // With start-on-show off and Timer1 stopped, the main form does nothing on its own during
        // the rounds.
        TMainForm main;
        main.setStartOnShow(false);
        main.Timer1->stop();
        for (int round = 1; round <= 2; ++round) {
            bool editorShown = false;
            // The editor is modal inside N254Click, so a timer checks its three copies and closes
            // it with BitBtn3Click.
            QTimer::singleShot(50, [&] {
                auto *editor = qobject_cast<TPrintConfigForm1 *>(QApplication::activeModalWidget());
                editorShown = editor && editor->copies().size() == 3;
                if (editor)
                    editor->BitBtn3Click();
            });
            main.N254Click();
            QVERIFY(editorShown);
            // scaled equal to the round number means a new window was made and scaled with 2.587
            // in each round. kept must be null afterwards, since the window was freed.
            QCOMPARE(scaled, round);
            QVERIFY(!kept);
        }
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because Q_OBJECT classes are declared in
// this .cpp.
QTEST_MAIN(TstPrintWindows)
#include "tst_printwindows.moc"
