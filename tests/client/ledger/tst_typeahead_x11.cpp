// A ledger account's whole name typed into a report's "حساب معين:" lookup at
// full speed while the program is busy, as on a loaded machine: the keys come
// from the X server (xdotool) while the event loop is held, so they all wait
// and then arrive at once, faster than the type-ahead follows them. The
// account typed is the one taken on Tab, whether the keys go through the
// program's Persian key map or the desktop's own Persian layout.

#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/reports/accroundrptform1.h"
#include "client/ledger/windows.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "platform/ui/persiankeymap.h"
#include "tests/support/clientfixture.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

enum class Keyboard
{
    KeyMap,            // US keys through the program's Persian key map
    KeyMapOverlapping, // the same, each key let go after the next is down
    DesktopLayout,     // the X server's own Persian layout
};

// The xdotool arguments that type `name`'s keys on `keyboard`, then Tab.
QStringList keysOf(Keyboard keyboard, const QStringList &usKeys, const QString &name)
{
    switch (keyboard) {
    case Keyboard::KeyMap:
        return QStringList{u"key"_s, u"--delay"_s, u"1"_s} + usKeys + QStringList{u"Tab"_s};
    case Keyboard::KeyMapOverlapping: {
        QStringList args;
        for (qsizetype i = 0; i < usKeys.size(); ++i) {
            args << u"keydown"_s << u"--delay"_s << u"1"_s << usKeys[i];
            if (i > 0)
                args << u"keyup"_s << u"--delay"_s << u"1"_s << usKeys[i - 1];
        }
        return args << u"keyup"_s << usKeys.last() << u"key"_s << u"Tab"_s;
    }
    case Keyboard::DesktopLayout:
        return {u"type"_s, u"--delay"_s, u"1"_s, name + u'\t'};
    }
    return {};
}

// Runs xdotool to its end, the event loop running.
bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(u"xdotool"_s, args);
    if (!p.waitForStarted())
        return false;
    QDeadlineTimer deadline(20000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return p.state() == QProcess::NotRunning && p.exitCode() == 0;
}

} // namespace

class TstTypeAheadX11 : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display: run through tests/support/on-x-display");
        for (const char *program : {"xdotool", "setxkbmap"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(),
                     qPrintable(QLatin1String(program) + u" is missing: run scripts/setup"_s));
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1402"_s, 14020101, 14021229, &error), qPrintable(error));
        // Names that share their beginnings, so that the type-ahead proposes
        // another account on the way.
        sql(u"INSERT INTO Coll (Coll, CollName, Kind, CollCode, cvisible) VALUES (901, 'بانکها', 0, '901', 1)"_s);
        sql(u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES "
            "(9001, 901, 'بانک ملی', '9001', 1), (9002, 901, 'بانک ملت', '9002', 1)"_s);
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.WorkingDate = 14020220;
        registerLedgerWindows();
    }
    void init() { PersianKeyMap::instance()->setPersian(); }
    void cleanup() { QProcess::execute(u"setxkbmap"_s, {u"us"_s}); }
    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }

    void wholeNameTypedWhileBusy_data()
    {
        QTest::addColumn<int>("keyboard");
        QTest::addColumn<QStringList>("usKeys");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("moien");
        // "بانک ملت" and "بانک ملی" on the US keys of the Persian layout.
        const QStringList start{u"f"_s, u"h"_s, u"k"_s, u"semicolon"_s, u"space"_s, u"l"_s, u"g"_s};
        const struct
        {
            const char *title;
            Keyboard keyboard;
        } keyboards[] = {{"key map", Keyboard::KeyMap},
                         {"key map, keys overlapping", Keyboard::KeyMapOverlapping},
                         {"desktop layout", Keyboard::DesktopLayout}};
        for (const auto &k : keyboards) {
            QTest::addRow("%s, the second", k.title)
                << int(k.keyboard) << start + QStringList{u"j"_s} << u"بانک ملت"_s << 9002;
            QTest::addRow("%s, the first", k.title)
                << int(k.keyboard) << start + QStringList{u"d"_s} << u"بانک ملی"_s << 9001;
        }
    }
    void wholeNameTypedWhileBusy()
    {
        QFETCH(int, keyboard);
        QFETCH(QStringList, usKeys);
        QFETCH(QString, name);
        QFETCH(int, moien);
        const bool desktop = Keyboard(keyboard) == Keyboard::DesktopLayout;
        if (desktop)
            QCOMPARE(QProcess::execute(u"setxkbmap"_s, {u"ir"_s}), 0);
        TAccRoundRptForm1 w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TDBLookupFrame1 *group = w.lookups()->group();
        TDBLookupFrame1 *ledger = w.lookups()->ledger();
        QTRY_COMPARE(QApplication::focusWidget(), group->Edit1);
        // The group, typed at leisure.
        QVERIFY(xdotool(desktop ? QStringList{u"type"_s, u"بانکها\t"_s}
                                : QStringList{u"key"_s, u"f"_s, u"h"_s, u"k"_s, u"semicolon"_s, u"i"_s,
                                              u"h"_s, u"Tab"_s}));
        QTRY_COMPARE(QApplication::focusWidget(), ledger->Edit1);
        QCOMPARE(group->Edit1->text(), u"بانکها"_s);

        // The account and Tab, sent while the event loop is held until the
        // last key is out.
        QProcess typing;
        typing.start(u"xdotool"_s, keysOf(Keyboard(keyboard), usKeys, name));
        QVERIFY(typing.waitForStarted());
        QTimer::singleShot(0, &typing, [&typing] { typing.waitForFinished(20000); });
        QTRY_VERIFY_WITH_TIMEOUT(typing.state() == QProcess::NotRunning, 30000);
        QCOMPARE(typing.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != ledger->Edit1, 20000);
        QCOMPARE(ledger->Edit1->text(), name);
        QCOMPARE(w.lookups()->moien(), moien);
    }
};

QTEST_MAIN(TstTypeAheadX11)
#include "tst_typeahead_x11.moc"
