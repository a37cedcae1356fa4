// Every registered window driven by the keyboard alone, as a person without
// a mouse drives it, against the real server with rows in its lists: Tab
// from the control the window opens on walks through every enabled input and
// button (every one a click could focus) and comes back to it, no grid keeps
// the focus, no message box opens on the way, every list dropped down from a
// box reached (F4) is named by its box, a report that runs on leaving its
// "to" date runs when Tab leaves it (and opens on its first date), and Escape
// closes a plain dialog. Then the cases that went wrong: Tab in the active
// storage's list leaves it without moving its row.

#include "client/parts/edits/dateedit.h"
#include "client/parts/report/reportform.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/ui/tmb.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/everywindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

QString describe(const QWidget *w)
{
    if (!w)
        return u"nothing"_s;
    QString name = w->objectName();
    // A lookup frame's text box is known by its frame.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const TDBLookupFrame1 *>(p))
            name = p->objectName() + u'.' + name;
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + name;
}

// The widget a control is part of, where Tab counts it reached: a spin
// box's or combo box's own text box stands for its box.
QWidget *owner(QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return p;
    return w;
}

// What a user must reach by Tab in `window`: every control shown and enabled
// that takes the focus (by Tab or by a click: a field a click reaches and Tab
// does not is out of the keyboard's reach) and is a button or an input (a
// text box that can be typed in, a list, a spin box, a lookup frame's text
// box, a lookup list of its own). The parts of a compound control (a lookup
// frame's list part, reached through the frame's text box), the editors of a
// grid's cells and displays that cannot be typed in are not stops of their
// own.
bool isStop(QWidget *w, QWidget *window)
{
    if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() ||
        w->focusPolicy() == Qt::NoFocus || w->focusProxy())
        return false;
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(w))
        return !lookup->TabFrom;
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
            qobject_cast<QAbstractItemView *>(p) || !p->isEnabled())
            return false;
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<QPlainTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return !text->isReadOnly();
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
           qobject_cast<QAbstractSpinBox *>(w);
}

// The radio buttons that Qt walks as one stop (an exclusive group: those of
// one QButtonGroup, else the auto-exclusive ones of one parent), by one
// member standing for all.
QWidget *groupOf(QWidget *w)
{
    auto *radio = qobject_cast<QRadioButton *>(w);
    if (!radio)
        return w;
    if (QButtonGroup *group = radio->group(); group && group->exclusive())
        return group->buttons().constFirst();
    if (!radio->autoExclusive() || !radio->parentWidget())
        return w;
    for (QRadioButton *r : radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        if (r->autoExclusive() && !r->group())
            return r;
    return w;
}

// Whether `w` belongs to `window`: one of its controls, or the list a
// combo box of it drops down (a window of its own).
bool inside(const QWidget *w, const QWidget *window)
{
    for (; w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

// The controls a window's rule lets Tab pass by, each with its rule.
// - The row entry line of the trade windows (sales, purchases, pre-invoices,
//   stock-taking, sending to another storage): leaving the item's name empty
//   ends row entry (the focus goes on to the totals, the end of entry or the
//   destination), so the model, quantity, unit, price and the row's buttons
//   are reached once an item is named.
bool passedByRule(const QString &window, QWidget *w)
{
    if (window == u"TSelForm1"_s || window == u"TBuyForm1"_s || window == u"TPreSelForm1"_s) {
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (p->objectName() == u"SelectItem1"_s)
                return !p->findChild<QWidget *>(u"DBLookupFrame12"_s)->isAncestorOf(w);
        return false;
    }
    if (window == u"TSTGardaniForm1"_s || window == u"TMoveItemForm1"_s) {
        static const QStringList entry{u"DBLookupFrame13"_s, u"ComboBox1"_s, u"Edit4"_s, u"Edit13"_s,
                                       u"BitBtn1"_s};
        for (const QWidget *p = w; p; p = p->parentWidget())
            if (entry.contains(p->objectName()))
                return true;
    }
    return false;
}

// The list a box with rows to offer drops down (a combo box's, a lookup
// list's of its own), else null.
QAbstractItemView *droppedList(QWidget *box)
{
    if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->count() > 0)
        return combo->view();
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(box);
        lookup && !lookup->TabFrom && lookup->ListSource)
        return lookup->list();
    return nullptr;
}

QString accessibleName(QObject *o)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Where a report window that runs on leaving its dates should open: on its
// first date, or on the account or party it reports on where that is chosen
// before the dates (its lookup frame comes first in the Tab order). Empty
// when the focus is there.
QString openingFault(TReportForm &report, QWidget *opened)
{
    if (report.runsOnLeaving().isEmpty())
        return {};
    for (QWidget *w = report.nextInFocusChain(); w && w != &report; w = w->nextInFocusChain()) {
        if (!w->isVisibleTo(&report) || !w->isEnabled())
            continue;
        const bool lookup = qobject_cast<TDBLookupFrame1 *>(w) != nullptr;
        if ((lookup || qobject_cast<DateEdit *>(w)) && (w == opened || w->isAncestorOf(opened)))
            return {};
        if (qobject_cast<DateEdit *>(w))
            return u"opens on %1, not on its first date %2"_s.arg(describe(opened), describe(w));
    }
    return {};
}

// The first control of the window that Tab stops at.
QWidget *firstStop(QWidget *window)
{
    QWidget *w = window;
    do {
        w = w->nextInFocusChain();
        if (w->window() == window && w->isVisibleTo(window) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            return w;
    } while (w != window);
    return nullptr;
}

} // namespace

class TstWindowKeys : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    QPointer<QDialog> m_current;
    // The message boxes and windows that opened over the window walked, by
    // their texts; each is closed at once.
    QStringList m_boxes;
    bool m_closing = false;
    QTimer m_dismiss;

    void dismissBoxes()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_current)
            return;
        if (auto *box = qobject_cast<TMB *>(modal)) {
            if (!answerableBox())
                return;
            m_boxes << u"\""_s + label(box) + u'"';
            // The answer that changes nothing, "خير" to a question; "بلي"
            // while the window is being closed ("leave the window?").
            for (const char *name : {"OK", m_closing ? "Yes" : "No", "Yes"})
                if (QPushButton *b = button(box, name); b && b->isVisible()) {
                    b->click();
                    return;
                }
            return;
        }
        // A progress window goes by itself once the work is done.
        if (qobject_cast<QProgressDialog *>(modal))
            return;
        m_boxes << u"window "_s + QString::fromLatin1(modal->metaObject()->className()) + u" \""_s +
                       modal->windowTitle() + u'"';
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    }

    // Shows `w` as a command does (not modal, so the test goes on) and makes
    // it the active window; false when it does not stay shown (a window
    // that finds nothing to show closes itself).
    bool showActive(QDialog &w)
    {
        m_current = &w;
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            return false;
        QApplication::processEvents();
        return w.isVisible();
    }

    // Opens the list `box` drops down with F4, where it is not dropped down
    // already (a list that drops down as its box is entered), reads the
    // list's name and closes it again with Escape; a fault when no list
    // shows, when the list is not named by its box or when the focus does not
    // come back to `focus`.
    void openList(QWidget *box, QWidget *focus, QStringList &faults)
    {
        QAbstractItemView *list = droppedList(box);
        if (!list)
            return;
        const bool dropped = list->isVisible();
        if (!dropped)
            QTest::keyClick(focus, Qt::Key_F4);
        if (!QTest::qWaitFor([&] { return list->isVisible(); }, 2000)) {
            faults << u"F4 in %1 shows no list"_s.arg(describe(box));
            return;
        }
        const QString name = accessibleName(list), boxName = accessibleName(box);
        if (name.trimmed().isEmpty() || name != boxName)
            faults << u"the list of %1 reads as \"%2\", not by its box \"%3\""_s.arg(describe(box), name,
                                                                                     boxName);
        if (dropped)
            return;
        QTest::keyClick(list, Qt::Key_Escape);
        if (!QTest::qWaitFor([&] { return !list->isVisible(); }, 2000))
            faults << u"Escape leaves the list of %1 open"_s.arg(describe(box));
        else if (QApplication::focusWidget() != focus)
            faults << u"Escape in the list of %1 leaves the focus on %2"_s.arg(
                describe(box), describe(QApplication::focusWidget()));
    }

    // Presses Tab from the control `w` opens on (else its first stop) until
    // the focus comes back to it (or a generous number of steps); every fault
    // found into `faults`.
    void walk(const QString &window, QDialog &w, QStringList &faults)
    {
        QSet<QWidget *> expected;
        for (QWidget *c : w.findChildren<QWidget *>())
            if (isStop(c, &w) && !passedByRule(window, c))
                expected << groupOf(c);
        if (qEnvironmentVariableIsSet("KORVALIS_TRACE_TAB")) {
            QStringList chain;
            for (QWidget *c = w.nextInFocusChain(); c != &w; c = c->nextInFocusChain())
                if (c->focusPolicy() & Qt::TabFocus)
                    chain << describe(c);
            qInfo("chain: %s", qPrintable(chain.join(u", "_s)));
        }
        QMetaObject::Connection tracing;
        if (qEnvironmentVariableIsSet("KORVALIS_TRACE_TAB"))
            tracing = connect(qApp, &QApplication::focusChanged, this, [](QWidget *from, QWidget *to) {
                qInfo("  focus %s => %s", qPrintable(describe(from)), qPrintable(describe(to)));
            });
        const auto untrace = qScopeGuard([&] { disconnect(tracing); });
        auto *report = qobject_cast<TReportForm *>(&w);
        QWidget *opened = QApplication::focusWidget();
        if (opened && opened->window() != &w)
            opened = nullptr;
        if (report && opened) {
            if (const QString fault = openingFault(*report, opened); !fault.isEmpty())
                faults << fault;
        }
        QWidget *start = opened ? opened : firstStop(&w);
        if (!start) {
            if (!expected.isEmpty())
                faults << u"no control takes the focus by Tab"_s;
            return;
        }
        if (!opened)
            start->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (QApplication::focusWidget() != start) {
            faults << u"the first control %1 does not keep the focus (it is on %2)"_s.arg(
                describe(start), describe(QApplication::focusWidget()));
            start = QApplication::focusWidget();
            if (!start || start->window() != &w)
                return;
        }
        QSet<QWidget *> reached, listsOpened;
        // Every stop twice over, and the grids and lists that are no stops.
        const int limit = 2 * int(w.findChildren<QWidget *>().size()) + 20;
        QWidget *focus = start;
        bool round = false;
        for (int step = 0; step < limit && !round; ++step) {
            QWidget *stop = owner(focus);
            reached << groupOf(stop);
            if (!listsOpened.contains(stop) && droppedList(stop)) {
                listsOpened << stop;
                openList(stop, focus, faults);
            }
            // The report that runs when this edit is left for its run button.
            QPushButton *run = nullptr;
            if (report)
                for (const auto &[edit, button] : report->runsOnLeaving())
                    if (edit == focus)
                        run = button;
            int runs = 0;
            const QMetaObject::Connection counting =
                run ? connect(run, &QAbstractButton::clicked, this, [&runs] { ++runs; })
                    : QMetaObject::Connection();
            const auto uncount = qScopeGuard([&] { disconnect(counting); });
            m_boxes.clear();
            QTest::keyClick(focus, Qt::Key_Tab);
            // Reached, also where a report run on the way moves the focus on.
            if (QWidget *arrived = QApplication::focusWidget(); arrived && arrived->window() == &w)
                reached << groupOf(owner(arrived));
            if (run && QApplication::focusWidget() != run)
                faults << u"Tab from %1 goes to %2, not to %3, which runs the report"_s.arg(
                    describe(focus), describe(QApplication::focusWidget()), describe(run));
            else if (run && !QTest::qWaitFor([&] { return runs > 0; }, 5000))
                faults << u"Tab from %1 to %2 does not run the report"_s.arg(describe(focus), describe(run));
            for (const QString &box : std::as_const(m_boxes))
                faults << u"Tab from %1 opened %2"_s.arg(describe(focus), box);
            // The window is active again once a box it opened is answered or
            // the wait box of a report run on the way has closed (the window
            // system's part); the report gives the focus back when it is done.
            if ((!m_boxes.isEmpty() || !QApplication::activeWindow()) && w.isVisible())
                QApplication::setActiveWindow(&w);
            (void)QTest::qWaitFor([&] { return inside(QApplication::focusWidget(), &w) || !w.isVisible(); },
                                  5000);
            if (!w.isVisible()) {
                faults << u"Tab from %1 closed the window"_s.arg(describe(focus));
                return;
            }
            QWidget *next = QApplication::focusWidget();
            if (qEnvironmentVariableIsSet("KORVALIS_TRACE_TAB"))
                qInfo("%s -> %s", qPrintable(describe(focus)), qPrintable(describe(next)));
            if (!inside(next, &w)) {
                faults << u"Tab from %1 took the focus out of the window (to %2)"_s.arg(describe(focus),
                                                                                        describe(next));
                return;
            }
            round = next == start;
            // A text browser walks its links first.
            if (next == focus && !round && !qobject_cast<QTextBrowser *>(next)) {
                faults << u"Tab stays in %1"_s.arg(describe(focus));
                return;
            }
            focus = next;
        }
        if (!round)
            faults << u"Tab never comes back to %1"_s.arg(describe(start));
        for (QWidget *c : std::as_const(expected))
            if (!reached.contains(c) && c->isVisible() && c->isEnabled())
                faults << u"Tab never reaches %1"_s.arg(describe(c));
        // A button reached is read out by what it does, not as its dots; an
        // input, a grid or a page reached is read out by what it holds (a
        // container, a chart or a scrolled panel, is no field).
        for (QWidget *c : std::as_const(reached)) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
            const QString name = iface ? iface->text(QAccessible::Name) : QString();
            if (qobject_cast<QAbstractButton *>(c)) {
                if (!std::any_of(name.begin(), name.end(), [](QChar ch) { return ch.isLetterOrNumber(); }))
                    faults << u"%1 reads as \"%2\""_s.arg(describe(c), name);
            } else if (name.trimmed().isEmpty() && (!iface || iface->role() != QAccessible::Client)) {
                faults << u"%1 reads as \"%2\" with no name"_s.arg(
                    describe(c),
                    QString::fromLatin1(iface ? qAccessibleRoleString(iface->role()) : "nothing"));
            }
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        // Rows in the lists, so that a grid that walks its cells on Tab
        // keeps the focus: two storages, an item with stock, two parties, a
        // voucher.
        for (const QString &statement : {
                 u"INSERT OR REPLACE INTO StName (StorageNo, StName) VALUES (2, 'انبار شعبه')"_s,
                 // The group the ledger-account picker starts on.
                 u"INSERT OR REPLACE INTO Coll (Coll, CollName, Kind, Code, CollCode, cvisible) VALUES "
                 "(55, 'سود فروش و تخفيف', 1, 55, '55', 1)"_s,
                 u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, MidP, "
                 "SelPrice, StorageNo, SVisible) VALUES (1, 'پيچ', 'M6', 'عدد', 'جعبه', 100, 1, 50, 50, 70, "
                 "1, 1), "
                 "(2, 'مهره', 'M6', 'عدد', 'جعبه', 100, 1, 20, 20, 30, 1, 1)"_s,
                 u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (1, 14050101, 1), (2, 14050102, 1)"_s,
                 u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
                 "(1, 1, 1001, 0, 5000000, 'افتتاحيه'), (1, 2, 1701, 0, -5000000, 'افتتاحيه'), "
                 "(2, 1, 1501, 0, 700, 'خريد'), (2, 2, 1001, 0, -700, 'خريد')"_s,
                 u"INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum, Descr) VALUES "
                 "(2, 1, 1, 1, 10, 'خريد'), (2, 2, 2, 2, 5, 'خريد')"_s,
                 u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 2, 5)"_s,
             })
            QVERIFY(m_client.sql(statement));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.UserAccessLevel = 1;
        State.WorkingDate = 14050315;
        m_client.newParty(u"آرش"_s, u"101"_s);
        m_client.newParty(u"بهرام"_s, u"102"_s);
        registerEveryWindow();
        m_dismiss.setInterval(10);
        connect(&m_dismiss, &QTimer::timeout, this, &TstWindowKeys::dismissBoxes);
        m_dismiss.start();
    }

    void cleanupTestCase()
    {
        m_dismiss.stop();
        Windows().releaseAll();
        m_client.stop();
    }

    void tabWalksEveryWindow_data() { addWindowRows(); }
    void tabWalksEveryWindow()
    {
        QFETCH(QString, window);
        QStringList faults;
        bool shown = false;
        try {
            Windows().use(window, [&](QDialog &w) {
                m_boxes.clear();
                // The ledger-account picker takes the kinds of groups it
                // offers from its opener (TDM1::SelectMoien): those of the
                // profit account of an instalment plan.
                if (window == u"TSelectMoienForm1"_s) {
                    w.setProperty("Kind1", 1);
                    w.setProperty("Kind2", 0);
                }
                shown = showActive(w);
                for (const QString &box : std::as_const(m_boxes))
                    faults << u"showing opened "_s + box;
                if (shown)
                    walk(window, w, faults);
                // The opening checklist may close only once the opening is
                // complete (or the program ends).
                if (w.isVisible() && window != u"TInitForm1"_s) {
                    // Escape closes it: a question it asks first is answered.
                    m_closing = true;
                    QWidget *focus = QApplication::focusWidget();
                    QTest::keyClick(focus && focus->window() == &w ? focus : &w, Qt::Key_Escape);
                    const bool closed = QTest::qWaitFor([&] { return !w.isVisible(); }, 2000);
                    m_closing = false;
                    if (!closed) {
                        faults << u"Escape leaves the window open"_s;
                        w.reject();
                    }
                }
                w.hide();
                m_current = nullptr;
            });
        } catch (const std::exception &e) {
            faults << u"failed: "_s + QString::fromUtf8(e.what());
        }
        Windows().release(window);
        if (!shown && faults.isEmpty())
            QSKIP("the window does not stay shown by itself");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    // The active storage's list: Tab leaves it for "تاييد" without moving
    // its row, so Tab then Enter confirms the storage chosen.
    void activeStorageKeepsTheChoiceOnTab()
    {
        State.ActiveStorageNo = 1;
        Windows().use(u"TActiveStorageForm1"_s, [&](QDialog &w) {
            w.setWindowTitle(u"تعيين انبار فعال"_s);
            QVERIFY(showActive(w));
            auto *grid = child<QTableView>(w, "DBGrid1");
            QTRY_VERIFY(grid->hasFocus());
            QCOMPARE(grid->model()->rowCount(), 2);
            QTest::keyClick(grid, Qt::Key_Down); // the second storage
            const int chosen = grid->currentIndex().row();
            QCOMPARE(chosen, 1);
            QTest::keyClick(grid, Qt::Key_Tab);
            ClientFixture::screenshot(&w, "activestorage_tab");
            QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "BitBtn1"));
            QCOMPARE(grid->currentIndex().row(), chosen);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(!w.isVisible());
        });
        Windows().release(u"TActiveStorageForm1"_s);
        QCOMPARE(State.ActiveStorageNo, 2);
    }
};

QTEST_MAIN(TstWindowKeys)
#include "tst_windowkeys.moc"
