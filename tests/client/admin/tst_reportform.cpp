// The stored-report runner against the real server: its fields, pre-filled
// values, the values it sends, totals under their columns on screen and on
// paper, sorting, the export, the report menu and the warehouse notes.

#include "client/admin/reports/dynamicreportform.h"
#include "client/admin/reports/reportcreatorform.h"
#include "client/admin/windows.h"
#include "client/print/generalprintform1.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/storedreports.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/tmb.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "tests/support/accessiblegrid.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/periodhome.h"
#include "tests/support/servermessage.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;

// Qt test class that drives the stored-report runner, its editor and the report menu through a
// real in-process server and a period database made in initTestCase. Qt runs the private slots in
// declaration order, so each test sees the database rows left by earlier ones:
// editorSavesInProgrammerMode deletes the report it saves, and warehouseNote adds voucher 9 only
// after the tests that count vouchers 1..4.
class TstReportForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // File of the period database made by preparePeriod; sql and count open it directly, without
    // the server.
    QString m_dbPath;
    // Listens on a free port chosen at startup; the client finds that port through the registry
    // value written in initTestCase.
    std::unique_ptr<WireServer> m_server;
    // Client data module logged in as ADMIN; its ClientDataSet1 and ClientDataSet3 are handed to
    // every LoadReport and ShowReport2 call.
    std::unique_ptr<TDM1> m_dm;
    // Server key, kept so that editorSavesInProgrammerMode can open a second connection of its
    // own.
    QByteArray m_key;

    // Each call opens its own PeriodDb, so a write is on disk before the next step reads it
    // through the server. A failed QVERIFY here only returns from this helper; Qt records the
    // failure and the calling test goes on.
    void sql(const QString &statement, const QVariantList &binds = {})
    {
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(m_dbPath, &error), qPrintable(error));
        QSqlQuery q(db.database());
        QVERIFY(q.prepare(statement));
        for (const QVariant &b : binds)
            q.addBindValue(b);
        QVERIFY2(q.exec(), qPrintable(statement));
    }

    // Writes a Reports row as (id, query, title, calc fields), with the title made from the id,
    // then one ReportParam row for each parameter. Every parameter gets NicName as its list field
    // and UserID as its key field. As the tests use the type codes, 3 is a date pre-filled with
    // the working date, 0 is a lookup over the list query, 2 is text and 4 is a price.
    void defineReport(int id, const QString &query, const QString &calcFields,
                      const QList<std::tuple<QString, QString, int, QString>> &params)
    {
        sql(QStringLiteral("INSERT INTO Reports VALUES (?, ?, ?, ?)"),
            {id, query, QStringLiteral("گزارش فروش %1").arg(id), calcFields});
        for (const auto &[name, caption, type, list] : params)
            sql(QStringLiteral("INSERT INTO ReportParam VALUES (?, ?, ?, ?, ?, 'NicName', 'UserID')"),
                {id, name, caption, QString::number(type), list});
    }

    // Returns the first column of the first row, or -1 when the file does not open or the query
    // fails. A broken query therefore fails a comparison with 0 or 1 instead of passing it.
    int count(const QString &statement)
    {
        PeriodDb db;
        QString error;
        if (!db.open(m_dbPath, &error))
            return -1;
        QSqlQuery q(db.database());
        return q.exec(statement) && q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<TDynamicReportForm> load(int id)
    {
        auto form = std::make_unique<TDynamicReportForm>();
        // The company name given here is the one the print test expects to find once in the page
        // header.
        form->LoadReport(m_dm->ClientDataSet1, m_dm->ClientDataSet3, id, QStringLiteral("شركت نمونه"));
        return form;
    }

    // Runs `check` on the runner once it shows modally, then closes it.
    void onRunner(std::function<void(TDynamicReportForm *)> check)
    {
        // The timer has no parent; it deletes itself once the check has run.
        auto *timer = new QTimer;
        timer->setInterval(10);
        // Polls every 10 ms for the modal runner. It waits until the result set is active, so the
        // check sees the finished run and not the bare form. If no runner ever shows, the timer
        // keeps polling and the check never runs.
        connect(timer, &QTimer::timeout, [timer, check] {
            auto *form = qobject_cast<TDynamicReportForm *>(QApplication::activeModalWidget());
            if (!form || !form->Result() || !form->Result()->Active())
                return;
            timer->stop();
            timer->deleteLater();
            // The check runs before close, while the form and its result are still alive.
            check(form);
            form->close();
        });
        timer->start();
    }

private slots:
    void initTestCase()
    {
        // All files of the run, the period database among them, go under the temporary home
        // directory.
        QVERIFY(Home::setPath(m_home.path()));
        QVERIFY(startErrorLog(QStringLiteral("korvalis")));
        createMB();
        registerAdminWindows(); // the stored-reports menu runs its window by name
        // As stored here, the working date 14050315 shows as 1405/03/15 in a date field, which
        // fieldsStandTwoALine checks.
        State.WorkingDate = 14050315;
        QString error;
        m_dbPath =
            preparePeriod(QStringLiteral("test"), 14050101, 14051229, QStringLiteral("secret"), &error);
        QVERIFY2(!m_dbPath.isEmpty(), qPrintable(error));
        ServerState::ServerWorkingDate = 14050315;
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::MaintenancePrefix,
                                       QStringLiteral("mnt-")));
        const QByteArray key = loadOrCreateServerKey(serverKeyPath(), &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        m_key = key;
        // Each incoming connection gets a session from makeServerSession.
        m_server = std::make_unique<WireServer>(key, makeServerSession);
        // Port 0 lets the system pick a free port; the next line publishes it for TDM1.
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
        QVERIFY(Registry().writeInteger(QStringLiteral("Korvalis\\Other"), QStringLiteral("ServerPort"),
                                        m_server->serverPort()));

        // Sales by operator: vouchers 1..4, dated 1405/03/01..04.
        sql(QStringLiteral("INSERT INTO Operators (UserID, NicName, Password, AccessLevel) VALUES "
                           "(2, 'فروشنده', 'x', 2)"));
        // Operator 1 owns vouchers 1 and 4, and operator 2 owns vouchers 2 and 3. Report 1 prices
        // a voucher at its number times 1500, so voucher 4 is 6000.
        sql(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (1, 14050301, 1), "
                           "(2, 14050302, 2), (3, 14050303, 2), (4, 14050304, 1)"));
        // CalcFields "03" asks for totals under columns 0 (number) and 3 (amount). With :U empty
        // every user matches, and with a key only that user's vouchers are returned.
        defineReport(
            1,
            QStringLiteral("SELECT A.SanadNum AS \"شماره\", Format(A.Date1, '####/##/##') AS \"تاريخ\", "
                           "O.NicName AS \"كاربر\", A.SanadNum * 1500 AS \"مبلغ\", :T AS \"شرح\" "
                           "FROM Account A JOIN Operators O ON O.UserID = A.UserID "
                           "WHERE A.Date1 >= :D1 AND (:U = '' OR A.UserID = :U) ORDER BY A.SanadNum"),
            QStringLiteral("03"),
            {{QStringLiteral("D1"), QStringLiteral("از تاريخ"), 3, QString()},
             {QStringLiteral("U"), QStringLiteral("كاربر"), 0,
              QStringLiteral("SELECT UserID, NicName FROM Operators ORDER BY UserID")},
             {QStringLiteral("T"), QStringLiteral("شرح"), 2, QString()}});
        // Echoes each sent value back, with typeof(:D), so valuesAsSent can see the type that
        // reached SQLite.
        defineReport(2, QStringLiteral("SELECT :D AS D, typeof(:D) AS DT, :T AS T, :P AS P"), QString(),
                     {{QStringLiteral("D"), QStringLiteral("تاريخ"), 3, QString()},
                      {QStringLiteral("T"), QStringLiteral("متن"), 2, QString()},
                      {QStringLiteral("P"), QStringLiteral("مبلغ"), 4, QString()}});
        // Declares a parameter that the query never uses; missingParameterIsAClearError expects
        // the server to reject the run.
        defineReport(3, QStringLiteral("SELECT 1 AS One"), QString(),
                     {{QStringLiteral("Missing"), QStringLiteral("ندارد"), 1, QString()}});

        m_dm = std::make_unique<TDM1>();
        m_dm->OpenConnection();
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        // Login must return 1 before any report can load its definition through m_dm.
        QCOMPARE(m_dm->call(QStringLiteral("Login"), login).toInt(), 1);
    }

    void cleanupTestCase()
    {
        // The client goes first, so its connection closes before the server shuts down.
        m_dm.reset();
        m_server->shutdown();
    }

    // Two fields a line from the right edge; a lookup field is a lookup frame
    // over its query's rows with its caption 2 pixels to its right; the first
    // field has the focus order's first place.
    void fieldsStandTwoALine()
    {
        auto form = load(1);
        // Positions are measured from the panel's right edge. The first field of a line sits 200
        // px in from it and the second 400 px in; the panel's margins are 6 px.
        const int width = form->Panel1->width();
        auto *d1 = form->Panel1->findChild<QLineEdit *>(QStringLiteral("D1"));
        auto *u = form->Panel1->findChild<TDBLookupFrame1 *>(QStringLiteral("U"));
        auto *t = form->Panel1->findChild<QLineEdit *>(QStringLiteral("T"));
        QVERIFY(d1 && u && t);
        // The lookup is found with the lower-case name "u", so lookupFrame matches the parameter
        // name without regard to case.
        QCOMPARE(form->lookupFrame(QStringLiteral("u")), u);
        QCOMPARE(d1->x(), width - 200);
        QCOMPARE(d1->y(), 6);
        QCOMPARE(u->x(), width - 400);
        QCOMPARE(u->y(), 6);
        QCOMPARE(u->height(), d1->height());
        QCOMPARE(t->x(), width - 200);
        // The second line starts one field height plus a 2 px gap below the first line.
        QCOMPARE(t->y(), d1->height() + 2 + 6);
        QCOMPARE(form->Panel1->height(), t->y() + t->height() + 6);
        // The run button sits 3 px above the top of the first line.
        QCOMPARE(form->BitBtn1->y(), u->y() - 3);
        QCOMPARE(d1->text(), QStringLiteral("1405/03/15"));
        // A lookup starts empty, which the report query treats as any user.
        QCOMPARE(u->Edit1->text(), QString());
        QLabel *caption = nullptr;
        for (QLabel *l : form->Panel1->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->text() == QStringLiteral("كاربر"))
                caption = l;
        QVERIFY(caption);
        QCOMPARE(caption->pos(), QPoint(u->x() + u->width() + 2, u->y() + 2));
        ClientDataSet *list = u->listDataSet();
        QVERIFY(list && list->Active());
        // Two rows, one for each operator inserted or prepared in the period.
        QCOMPARE(list->RecordCount(), 2);
        QCOMPARE(u->DBLookupComboBox1->KeyField, QStringLiteral("UserID"));
        QCOMPARE(u->DBLookupComboBox1->ListField, QStringLiteral("NicName"));
        list->Last();
        QCOMPARE(list->FieldByName(QStringLiteral("NicName")).AsString(), QStringLiteral("فروشنده"));
        QCOMPARE(form->windowTitle(), QStringLiteral("گزارش فروش 1"));
    }

    // The frame's own search over the report's list: typing selects the
    // entry and its key is what the report runs with; leaving with a name
    // that is no entry gives the key 0.
    void lookupFrameChoosesTheKey()
    {
        auto form = load(1);
        // From 1405/03/01 all four vouchers qualify before the user filter is applied.
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("D1"))->setText(QStringLiteral("1405/03/01"));
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        TDBLookupFrame1 *u = form->lookupFrame(QStringLiteral("U"));
        u->Edit1->setFocus();
        QVERIFY(u->Edit1->hasFocus());
        // Three typed characters are enough for the frame to complete to the only operator whose
        // name begins with them.
        for (const QChar ch : QStringLiteral("فرو"))
            QTest::sendKeyEvent(QTest::Click, u->Edit1, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QCOMPARE(u->Edit1->text(), QStringLiteral("فروشنده"));
        QCOMPARE(u->DBLookupComboBox1->KeyValue().toLongLong(), 2);
        // Moving the focus away must keep the chosen key 2.
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("T"))->setFocus();
        QCOMPARE(u->DBLookupComboBox1->KeyValue().toLongLong(), 2);
        form->BitBtn1Click();
        // Operator 2 owns vouchers 2 and 3, hence two rows.
        QCOMPARE(form->Result()->RecordCount(), 2);
        QCOMPARE(form->Result()->Fields().at(2)->AsString(), QStringLiteral("فروشنده"));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(form->grab().save(QStringLiteral(SCREENSHOT_DIR "/report-runner-lookup.png")));

        u->Edit1->setFocus();
        // Setting the text directly does not complete it. Leaving the field with a name that is
        // not an entry sets key 0, and no voucher has user 0.
        u->Edit1->setText(QStringLiteral("فرو"));
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("T"))->setFocus();
        QCOMPARE(u->DBLookupComboBox1->KeyValue().toLongLong(), 0);
        form->BitBtn1Click();
        QCOMPARE(form->Result()->RecordCount(), 0);
        form->close();
    }

    // Totals stand under columns 0 and 3, on screen and in the print job, in
    // the order of CalcFields; a click on a title sorts by it.
    void totalsUnderTheirColumnsAndSorting()
    {
        auto form = load(1);
        // From 1405/03/02 the rows are vouchers 2, 3 and 4. Column 0 totals 2+3+4 = 9, and column
        // 3 totals 3000+4500+6000 = 13,500.
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("D1"))->setText(QStringLiteral("1405/03/02"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->BitBtn1Click();
        QCOMPARE(form->Result()->RecordCount(), 3);
        QVERIFY(form->Panel2->isVisible());
        QLabel *sum0 = form->sumLabel(0);
        QLabel *sum3 = form->sumLabel(3);
        QVERIFY(sum0 && sum3);
        // Column 1 is not in CalcFields, so it has no total label.
        QVERIFY(!form->sumLabel(1));
        QCOMPARE(sum0->text(), QStringLiteral("9"));
        QCOMPARE(sum3->text(), QStringLiteral("13,500"));
        // Each total lies under its column.
        for (const auto &[column, label] : {std::pair{0, sum0}, std::pair{3, sum3}}) {
            // The left edge of the header section, mapped into form coordinates, must equal the
            // left edge of the label, and the widths must match.
            const QHeaderView *header = form->DBGrid1->horizontalHeader();
            const QPoint columnLeft = form->DBGrid1->viewport()->mapTo(
                form.get(), QPoint(header->sectionViewportPosition(column), 0));
            QCOMPARE(label->mapTo(form.get(), QPoint(0, 0)).x(), columnLeft.x());
            QCOMPARE(label->width(), header->sectionSize(column));
        }
        // The grid printer gets the header, the report title and the fields
        // as titles, font size 10 (asked for), and each total under its
        // column, in the order of CalcFields.
        RecordingOutput out;
        QString asked;
        // Answers the font-size prompt with Yes and records the value it offered.
        testing::onDialog([&](TMB *d) {
            asked = testing::edit(d)->text();
            testing::button(d, "Yes")->click();
        });
        {
            // The switch sends print output to the recorder only inside this block.
            ReportOutputSwitch toRecording(&out);
            form->BitBtn2Click();
        }
        QCOMPARE(asked, QStringLiteral("10"));
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, QStringLiteral("شركت نمونه")).size(), 1);
        QCOMPARE(out.texts(0, QStringLiteral("گزارش فروش 1")).size(), 1);
        QString title3;
        for (const RecordingOutput::Item &item : std::as_const(out.pages.first()))
            if (item.kind == RecordingOutput::Item::Text && item.text.startsWith(QStringLiteral("از تاريخ")))
                title3 = item.text;
        // The parameter line prints each caption immediately followed by its value.
        QVERIFY2(title3.startsWith(QStringLiteral("از تاريخ1405/03/02")), qPrintable(title3));
        QVERIFY(title3.contains(QStringLiteral("شرح")));
        for (const char *title : {"شماره", "تاريخ", "كاربر", "مبلغ", "شرح"})
            QCOMPARE(out.texts(0, QString::fromUtf8(title)).size(), 1);
        // Operator 2's name prints once for each of vouchers 2 and 3.
        QCOMPARE(out.texts(0, QStringLiteral("فروشنده")).size(), 2);
        QCOMPARE(out.texts(0, QStringLiteral("4500")).size(), 1);
        QCOMPARE(out.texts(0, QStringLiteral("6000")).size(), 1);
        // A total counts as under its column when its box reaches past both sides of the column
        // title and starts below the last row, which is the 6000 row.
        const auto printedUnder = [&](const QString &total, const QString &title) {
            const auto sums = out.texts(0, total);
            const auto titles = out.texts(0, title);
            // A title keeps off its column's sides; the total spans the column.
            return sums.size() == 1 && titles.size() == 1 && sums[0].box.left() < titles[0].box.left() &&
                   sums[0].box.right() > titles[0].box.right() &&
                   sums[0].box.top() > out.texts(0, QStringLiteral("6000")).value(0).box.bottom();
        };
        QVERIFY(printedUnder(QStringLiteral("13,500"), QStringLiteral("مبلغ")));
        QVERIFY(printedUnder(QStringLiteral("9"), QStringLiteral("شماره")));
        // Column and row lines are on: a rule at the left of the amount
        // column (its texts stand 2 units inside it) and one between the
        // rows of 4500 and 6000.
        const QRectF amount = out.texts(0, QStringLiteral("6000")).value(0).box;
        const double between = amount.top();
        bool columnRule = false, rowRule = false;
        for (const RecordingOutput::Item &item : std::as_const(out.pages.first())) {
            if (item.kind != RecordingOutput::Item::Line)
                continue;
            if (item.box.left() == item.box.right() && std::abs(item.box.left() - (amount.left() - 2)) < 0.01)
                columnRule = true;
            if (item.box.top() == item.box.bottom() && std::abs(item.box.top() - between) <= 1)
                rowRule = true;
        }
        QVERIFY(columnRule);
        QVERIFY(rowRule);

        // On paper too: each total ends where its column's cells end (its
        // box is a few points wider than a cell's).
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        // One file per run, so that runs side by side do not share it.
        const QString pdf =
            QStringLiteral(SCREENSHOT_DIR "/report-runner-%1.pdf").arg(QCoreApplication::applicationPid());
        {
            PdfOutput pdfOut(pdf);
            ReportOutputSwitch toFile(&pdfOut);
            // Accepts the font-size prompt again, this time with the offered value.
            testing::onDialog([&](TMB *d) { testing::button(d, "Yes")->click(); });
            form->BitBtn2Click();
        }
        QProcess text;
        // pdftotext -bbox lists each word with its box; the regex reads xMin, yMin and xMax and
        // the word text.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString boxes = QString::fromUtf8(text.readAllStandardOutput());
        const auto span = [&](const QString &word) {
            static const QRegularExpression re(QStringLiteral(
                "xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
            QList<std::pair<double, double>> found;
            for (auto it = re.globalMatch(boxes); it.hasNext();) {
                const auto m = it.next();
                if (m.captured(4) == word)
                    found.append({m.captured(1).toDouble(), m.captured(3).toDouble()});
            }
            return found;
        };
        QCOMPARE(span(QStringLiteral("13,500")).size(), 1);
        QCOMPARE(span(QStringLiteral("6000")).size(), 1);
        const auto total3 = span(QStringLiteral("13,500")).first();
        const auto cell3 = span(QStringLiteral("6000")).first();
        // Columns are compared by their right edges, xMax, with a tolerance of 3 points, because a
        // total's box is a little wider than a cell's.
        QVERIFY2(std::abs(total3.second - cell3.second) <= 3, qPrintable(boxes.left(2000)));
        const auto total0 = span(QStringLiteral("9")).first();
        // The cell "4" is voucher 4 in column 0; the number column holds 2, 3 and 4.
        const auto cell0 = span(QStringLiteral("4")).first();
        QVERIFY(std::abs(total0.second - cell0.second) <= 3);
        QVERIFY(total0.first > total3.second); // column 0 at the right
        // Reached only when every check above passed; a failure returns earlier and leaves the PDF
        // for inspection.
        QFile::remove(pdf);                    // kept only when a check above failed

        QVERIFY(form->grab().save(QStringLiteral(SCREENSHOT_DIR "/report-runner.png")));

        // Sorting by the user's name (Persian order), then by the number again.
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("D1"))->setText(QStringLiteral("1405/03/01"));
        form->BitBtn1Click();
        QCOMPARE(form->Result()->Fields().at(0)->AsInteger(), 1);
        // A title click sorts by that column's field and marks its header bold.
        form->DBGrid1TitleClick(2);
        QCOMPARE(form->Result()->IndexFieldNames(), QStringLiteral("كاربر"));
        form->Result()->First();
        // Under the user sort, voucher 2 of operator 2 comes first.
        QCOMPARE(form->Result()->Fields().at(0)->AsInteger(), 2);
        QCOMPARE(form->Result()->Fields().at(2)->AsString(), QStringLiteral("فروشنده"));
        QVERIFY(form->Result()->headerData(2, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        // Clicking the number column moves the sort there and clears the bold font on the user
        // header.
        form->DBGrid1TitleClick(0);
        QVERIFY(!form->Result()->headerData(2, Qt::Horizontal, Qt::FontRole).isValid());
        form->Result()->First();
        QCOMPARE(form->Result()->Fields().at(0)->AsInteger(), 1);
    }

    // Exports the grid as a spreadsheet and shows shared message 62.
    void exportWritesTheSheet()
    {
        auto form = load(1);
        // From 1405/03/04 the run holds voucher 4 alone, so the sheet holds the amount 6000.
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("D1"))->setText(QStringLiteral("1405/03/04"));
        form->BitBtn1Click();
        const QString file = Home::file(QStringLiteral("export.xlsx"));
        QString proposed;
        // The chooser is offered the report title as the file name and answers with a path under
        // the test home.
        exportFileChooser() = [&](QWidget *, const QString &p) {
            proposed = p;
            return file;
        };
        QString shown;
        testing::onDialog([&](TMB *d) {
            shown = testing::label(d);
            testing::button(d, "OK")->click();
        });
        form->BitBtn3Click();
        QCOMPARE(proposed, QStringLiteral("گزارش فروش 1"));
        QCOMPARE(shown, QStringLiteral("عمليات با موفقيت انجام شد."));
        QProcess unzip;
        // Both the shared strings and the first sheet go to stdout: the header text is in one and
        // the numeric cell 6000 in the other.
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), file, QStringLiteral("xl/sharedStrings.xml"),
                     QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY2(xml.contains(QStringLiteral("مبلغ")), qPrintable(xml.left(400)));
        QVERIFY(xml.contains(QStringLiteral("<v>6000</v>")));
    }

    // Before its first run a report shows its column titles (read by a
    // screen reader too) without running over the data; the run keeps them.
    void titlesBeforeFirstRun()
    {
        auto form = load(1);
        const QStringList titles{QStringLiteral("شماره"), QStringLiteral("تاريخ"), QStringLiteral("كاربر"),
                                 QStringLiteral("مبلغ"), QStringLiteral("شرح")};
        // The grid's accessible interface already reports the five column titles from the query's
        // aliases, though no row has been fetched.
        QCOMPARE(accessibleColumnTitles(form->DBGrid1), titles);
        QCOMPARE(form->DBGrid1->model()->rowCount(), 0);
        QVERIFY(!form->Result()->Active());
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("D1"))->setText(QStringLiteral("1405/03/02"));
        form->BitBtn1Click();
        QCOMPARE(form->Result()->RecordCount(), 3);
        QCOMPARE(accessibleColumnTitles(form->DBGrid1), titles);
        QCOMPARE(form->DBGrid1->model()->rowCount(), 3);
    }

    // Values as sent: an empty date goes as 0, an empty text as empty, a price
    // as its digits; pre-filled values fill the fields.
    void valuesAsSent()
    {
        auto form = std::make_unique<TDynamicReportForm>();
        // Report 2 is loaded with no company name.
        form->LoadReport(m_dm->ClientDataSet1, m_dm->ClientDataSet3, 2, QString());
        // Clearing the date is sent as the integer 0, which typeof confirms as integer.
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("D"))->clear();
        // The grouping commas are stripped, so the price reaches the query as 1250000.
        form->Panel1->findChild<QLineEdit *>(QStringLiteral("P"))->setText(QStringLiteral("1,250,000"));
        form->BitBtn1Click();
        QCOMPARE(form->Result()->FieldByName(QStringLiteral("D")).AsInteger(), 0);
        QCOMPARE(form->Result()->FieldByName(QStringLiteral("DT")).AsString(), QStringLiteral("integer"));
        QCOMPARE(form->Result()->FieldByName(QStringLiteral("T")).AsString(), QString());
        QCOMPARE(form->Result()->FieldByName(QStringLiteral("P")).AsString(), QStringLiteral("1250000"));
        // Report 2 has no CalcFields, so its totals panel stays hidden.
        QVERIFY(!form->Panel2->isVisibleTo(form.get()));
    }

    void missingParameterIsAClearError()
    {
        auto form = std::make_unique<TDynamicReportForm>();
        form->LoadReport(m_dm->ClientDataSet1, m_dm->ClientDataSet3, 3, QString());
        // The in-process server's log names the parameter; the operator is
        // told message 73.
        QCOMPARE(test::serverDetail([&] { form->BitBtn1Click(); }),
                 QStringLiteral("Parameter 'Missing' not found"));
    }

    // ShowReport2 fills in the values, the lookup by its text, and runs at once.
    void prefilledValuesRunAtOnce()
    {
        TDynamicReportForm form;
        int rows = -1;
        QString user;
        qint64 key = -1;
        // The runner is modal, so the check must be armed before ShowReport2 blocks.
        onRunner([&](TDynamicReportForm *f) {
            rows = f->Result()->RecordCount();
            user = f->lookupFrame(QStringLiteral("U"))->Edit1->text();
            key = f->lookupFrame(QStringLiteral("U"))->DBLookupComboBox1->KeyValue().toLongLong();
        });
        form.ShowReport2(m_dm->ClientDataSet1, m_dm->ClientDataSet3, 1, QString(),
                         QStringLiteral("d1=1405/03/01;U=فروش;T=x"));
        QCOMPARE(user, QStringLiteral("فروشنده"));
        QCOMPARE(key, 2);
        QCOMPARE(rows, 2);
    }

    // The report items follow N173 in ascending number with codes from 0262.
    void reportMenu()
    {
        QMenu N174;
        QAction *N173 = N174.addAction(QStringLiteral("توليد گزارش"));
        N174.addSeparator();
        // The report actions go right after N173, before the separator, so they are actions 1 to
        // 5.
        const QList<QAction *> made = CreateDynamicReportsMenu(&N174, N173, *m_dm);
        QStringList names, codes;
        for (QAction *a : N174.actions()) {
            names << a->objectName();
            codes << a->property("MenuCode").toString();
        }
        QCOMPARE(made.size(), 5);
        // Reports 1 to 3 come from initTestCase, and 40 and 41 come with the prepared period. The
        // menu codes count up from 0262 in report-number order.
        QCOMPARE(names.mid(1, 5), (QStringList{"RPT1", "RPT2", "RPT3", "RPT40", "RPT41"}));
        QCOMPARE(codes.mid(1, 5), (QStringList{"0262", "0263", "0264", "0265", "0266"}));
        // Action 4 is RPT40, whose title is the one the sale warehouse note looks up in
        // warehouseNote.
        QCOMPARE(N174.actions().at(4)->text(), QStringLiteral("حواله انبار"));
    }

    // The editor saves a definition in programmer mode; a query that writes
    // is refused with message 116 and nothing is kept.
    void editorSavesInProgrammerMode()
    {
        // A second connection of its own, so the programmer login does not change the session of
        // m_dm.
        SocketConnection programmer;
        programmer.setPort(m_server->serverPort());
        programmer.setKey(m_key);
        programmer.Open();
        QVariantList login{QStringLiteral("SKELDOWAIN"), QStringLiteral("MNT-14050315")};
        QCOMPARE(programmer.call(QStringLiteral("Login"), login).toInt(), 1);

        TReportCreatorForm editor(nullptr, &programmer);
        // Opens the editor's data; the button then reads Close and the first report, number 1, is
        // current.
        editor.Button1Click();
        QCOMPARE(editor.Button1->text(), QStringLiteral("Close"));
        QCOMPARE(editor.DBEdit1->text(), QStringLiteral("1"));
        QCOMPARE(editor.Params()->RecordCount(), 3); // the parameters of report 1 alone
        editor.InsertClick();
        editor.DBEdit1->setText(QStringLiteral("50"));
        editor.DBEdit2->setText(QStringLiteral("پاك كن"));
        // A DELETE query must be refused at post time.
        editor.DBMemo1->setPlainText(QStringLiteral("DELETE FROM Account"));
        QString shown;
        testing::onDialog([&](TMB *d) {
            shown = testing::label(d);
            testing::button(d, "OK")->click();
        });
        // PostClick returns false when it refuses. The counts below show that no report 50 was
        // stored and the four vouchers are still there.
        QVERIFY(!editor.PostClick());
        QCOMPARE(shown, QStringLiteral("قالب اطلاعات مورد نظر معتبر نمي باشد"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Reports WHERE ReportID = 50")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Account")), 4);

        editor.InsertClick();
        editor.DBEdit1->setText(QStringLiteral("50"));
        editor.DBEdit2->setText(QStringLiteral("شمار اسناد"));
        editor.DBMemo1->setPlainText(QStringLiteral("SELECT COUNT(*) AS N FROM Account"));
        // A SELECT posts, and report 50 is stored.
        QVERIFY(editor.PostClick());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Reports WHERE ReportID = 50")), 1);
        // Removed so that later tests see only the reports they expect.
        sql(QStringLiteral("DELETE FROM Reports WHERE ReportID = 50"));
    }

    // The warehouse note of a saved sale runs for its voucher's date and
    // number; without a report of that title nothing happens.
    void warehouseNote()
    {
        // Voucher 9, dated 1405/03/05, backs sale 70, and its stock line moves 12 of item 5 with
        // quantity -12.
        sql(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (9, 14050305, 1)"));
        sql(QStringLiteral("INSERT INTO SelFactor (FactNum, SanadNum) VALUES (70, 9)"));
        sql(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1) VALUES (5, 'پيچ', 'M8', 'عدد')"));
        sql(QStringLiteral("INSERT INTO StoDet VALUES (9, 1, 5, 1, -12, '')"));
        QStringList seen;
        onRunner([&](TDynamicReportForm *f) {
            // Date1 and S2 are the warehouse report's own parameters, filled from the voucher's
            // date and number. The first column is the item name, and the column 2 total is 12 for
            // the single line.
            seen << f->windowTitle() << f->Panel1->findChild<QLineEdit *>(QStringLiteral("Date1"))->text()
                 << f->Panel1->findChild<QLineEdit *>(QStringLiteral("S2"))->text()
                 << f->Result()->Fields().at(0)->AsString() << f->sumLabel(2)->text();
        });
        m_dm->PrintSelHavaleh(70);
        QCOMPARE(seen, (QStringList{QStringLiteral("حواله انبار"), QStringLiteral("1405/03/05"),
                                    QStringLiteral("9"), QStringLiteral("پيچ"), QStringLiteral("12")}));

        // Renaming report 41 means the buy receipt finds no report with its title.
        sql(QStringLiteral("UPDATE Reports SET RportTitle = 'x' WHERE ReportID = 41"));
        sql(QStringLiteral("INSERT INTO BuyFactor (FactNum, SanadNum) VALUES (71, 9)"));
        bool opened = false;
        onRunner([&](TDynamicReportForm *) { opened = true; });
        m_dm->PrintBuyResid(71);
        // Gives the 10 ms poll several ticks to see a runner if one had opened.
        QTest::qWait(50);
        QVERIFY(!opened);
    }
};

QTEST_MAIN(TstReportForm)
#include "tst_reportform.moc"
