// Every lookup frame of every registered window, driven as a person drives
// it, each way in a freshly shown window, against the server with rows:
// - the text box: a click into it, then Down;
// - the arrow: a click on it; then, on the list part, Escape, F4 and
//   Alt+Down;
// every way lists the same rows, the list named by its field as a screen
// reader hears it; a row picked from the list (Down, Return)
// stays after Tab: the box shows it, the key is its key and the list's
// current row is the one the box shows; no message box shows on the way.
// Tab and Shift+Tab in the open list pick the row under the cursor, close
// the list and move on where Return then Tab (Shift+Tab) goes, the frame's
// exit step running before the next field's focus-in.
// The transfer window is walked in each of its faces as the main menu opens
// them, the invoice windows in their modes.

#include "client/parts/edits/numberedits.h"
#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/numbers.h"
#include "platform/core/dataset/clientdataset.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/everywindow.h"

#include <QAccessible>
#include <QDir>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// What the walk reads of a frame at one moment.
QStringList listedRows(TDBLookupFrame1 *frame)
{
    QListView *list = frame->DBLookupComboBox1->list();
    QStringList rows;
    if (!list->isVisible() || !list->model())
        return rows;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        rows << list->model()->index(r, 0).data().toString();
    return rows;
}

bool listShown(TDBLookupFrame1 *frame, bool shown)
{
    QListView *list = frame->DBLookupComboBox1->list();
    return QTest::qWaitFor([&] { return list->isVisible() == shown; }, 5000);
}

// A key as the keyboard sends it: to the open popup list, else to the
// widget with the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (target)
        QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

// Text typed key by key into the widget with the focus, Persian letters
// too (QTest::keyClicks types Latin-1 only).
void typeText(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            return;
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, target, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, QString(ch), Qt::NoModifier);
    }
    QCoreApplication::processEvents();
}

// A click, which also activates the window it falls in (as a window
// manager does; a message box that closed leaves none active here).
void click(QWidget *widget)
{
    if (!widget->window()->isActiveWindow()) {
        widget->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(widget->window(), 2000))
            qWarning("the window of %s does not become active", qPrintable(widget->objectName()));
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::processEvents();
}

// The key of the list's row `row`.
qint64 keyOfRow(TDBLookupFrame1 *frame, int row)
{
    ClientDataSet *ds = frame->listDataSet();
    const Field *keyField = ds->FindField(frame->DBLookupComboBox1->KeyField);
    return keyField
               ? StrToInt1(
                     ds->data(ds->index(row, int(ds->Fields().indexOf(keyField))), Qt::EditRole).toString())
               : 0;
}

// A widget by its names up to its window.
QString where(const QWidget *w)
{
    if (!w)
        return u"nothing"_s;
    QString path = w->objectName();
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path = p->objectName() + u'.' + path;
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + path;
}

// The order in which a frame's exit step and the first focus-in outside
// the frame happen while it is watched.
class ExitBeforeEnter : public QObject
{
public:
    explicit ExitBeforeEnter(TDBLookupFrame1 *frame) : m_frame(frame), m_exit(frame->OnPanel1Exit)
    {
        frame->OnPanel1Exit = [this] {
            steps << u"exit"_s;
            if (m_exit)
                m_exit();
        };
        qApp->installEventFilter(this);
    }
    ~ExitBeforeEnter() override
    {
        qApp->removeEventFilter(this);
        m_frame->OnPanel1Exit = m_exit;
    }
    QStringList steps;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType() && !steps.contains(u"enter"_s)) {
            auto *w = static_cast<QWidget *>(watched);
            if (w != m_frame && !m_frame->isAncestorOf(w) && w != m_frame->DBLookupComboBox1->list())
                steps << u"enter"_s;
        }
        return false;
    }

private:
    TDBLookupFrame1 *m_frame;
    std::function<void()> m_exit;
};

// A picture of the window with the list dropped over it, as a person sees
// it, for a person to look at (the list is a window of its own).
void screenshot(QWidget *window, const QByteArray &name)
{
    QPixmap picture = window->grab();
    if (QWidget *popup = QApplication::activePopupWidget()) {
        QPainter painter(&picture);
        painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint())), popup->grab());
    }
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    picture.save(QStringLiteral(SCREENSHOT_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

bool usable(TDBLookupFrame1 *frame)
{
    return frame->isVisible() && frame->isEnabled() && !frame->Edit1->isReadOnly() &&
           frame->DBLookupComboBox1->ListSource;
}

QString shortRows(const QStringList &rows)
{
    const QStringList head = rows.mid(0, 6);
    return u"%1 rows [%2%3]"_s.arg(rows.size())
        .arg(head.join(u", "_s), rows.size() > 6 ? u", …"_s : QString());
}

} // namespace

class TestWindowLookups : public QObject
{
    Q_OBJECT

    // A row picked and the field the focus went to on leaving the frame.
    struct Left
    {
        QString picked;
        QString to;
    };

    ClientFixture m_client;
    std::unique_ptr<TMainForm> m_main;
    // Message boxes and errors seen while a route runs.
    QStringList m_seen;
    bool m_counting = false;
    // The buttons that answer the next message boxes; past them a message
    // is acknowledged and a question answered no.
    QStringList m_answers;

    // Opens a window as its row says; returns once it has closed.
    std::function<void()> opener(const QString &how)
    {
        if (how.startsWith(u"menu:"_s)) {
            const QString handler = how.mid(5);
            return [this, handler] { m_main->runHandler(handler); };
        }
        return [how] {
            if (WindowRegistry::isResident(how))
                Windows().release(how);
            Windows().show(how);
        };
    }

    // Runs `open`, and `visit` once a window of class `window` is shown with
    // the focus inside; the window is closed after. Message boxes that show
    // meanwhile are closed (and recorded while counting), other windows
    // opened over it are closed. False when the window never showed.
    bool withWindow(const QString &window, const std::function<void()> &open,
                    const std::function<void(QDialog &)> &visit)
    {
        bool visited = false;
        QTimer dismiss;
        dismiss.setInterval(10);
        QPointer<QDialog> target;
        connect(&dismiss, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == target)
                return;
            if (auto *box = qobject_cast<TMB *>(modal)) {
                if (m_counting)
                    m_seen << u"message: "_s + label(box);
                QPushButton *answer =
                    m_answers.isEmpty() ? nullptr : button(box, qPrintable(m_answers.takeFirst()));
                if (!answer || !answer->isVisible())
                    answer = button(box, "OK");
                if (!answer || !answer->isVisible())
                    answer = button(box, "No");
                if (!answer || !answer->isVisible())
                    answer = box->findChild<QPushButton *>();
                if (answer)
                    answer->click();
                else
                    box->close();
                return;
            }
            if (!target && QString::fromLatin1(modal->metaObject()->className()).endsWith(window))
                return; // the window itself, before its visit starts
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
        });
        QTimer start;
        start.setInterval(10);
        int ticks = 0;
        connect(&start, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            const bool mine =
                d && d->isVisible() && QString::fromLatin1(d->metaObject()->className()).endsWith(window);
            ++ticks;
            if (mine && ticks > 2000) {
                d->reject(); // shown, but the focus never came into it
                return;
            }
            QWidget *focus = QApplication::focusWidget();
            if (!mine || ((!focus || !d->isAncestorOf(focus)) && ticks < 100))
                return;
            start.stop();
            target = d;
            visited = true;
            m_counting = true;
            visit(*d);
            m_counting = false;
            if (target && target->isVisible())
                target->reject();
            // A window that keeps itself open until its work is done (the
            // opening checklist) is closed all the same.
            if (target && target->isVisible())
                target->QDialog::done(QDialog::Rejected);
        });
        dismiss.start();
        start.start();
        open();
        start.stop();
        dismiss.stop();
        m_counting = false;
        return visited;
    }

    // The frames of a window, in the order they were made.
    static QList<TDBLookupFrame1 *> frames(QDialog &w) { return w.findChildren<TDBLookupFrame1 *>(); }

    // Clicks `target`, a part of `frame`. Where entering the frame first
    // sends the focus to another field (the rows of an invoice want its
    // party first), that field is left with Tab, as a person does, and the
    // click repeated. False when the focus does not stay in the frame.
    static bool reach(TDBLookupFrame1 *frame, QWidget *target)
    {
        const auto inside = [frame] {
            QWidget *focus = QApplication::focusWidget();
            return frame->DBLookupComboBox1->ListVisible() || (focus && frame->isAncestorOf(focus));
        };
        click(target);
        if (inside())
            return true;
        press(Qt::Key_Tab);
        click(target);
        return inside();
    }

    // The rows the text box lists: a click into it, then Down.
    QStringList textBoxRoute(TDBLookupFrame1 *frame, QStringList &faults)
    {
        if (!reach(frame, frame->Edit1)) {
            faults << u"a click into the text box leaves the focus elsewhere"_s;
            return {};
        }
        press(Qt::Key_Down);
        if (!listShown(frame, true)) {
            faults << u"the text box's Down shows no list"_s;
            return {};
        }
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(frame->DBLookupComboBox1->list());
        const QString name = list ? list->text(QAccessible::Name) : QString();
        if (name.trimmed().isEmpty() || name != frame->Edit1->accessibleName())
            faults << u"the open list reads as \"%1\", not by its field"_s.arg(name);
        const QStringList rows = listedRows(frame);
        press(Qt::Key_Escape);
        return rows;
    }

    // The arrow, the list part's keys, a pick and Tab; where Tab went.
    Left listRoute(QDialog &w, TDBLookupFrame1 *frame, const QStringList &expected, QStringList &faults)
    {
        auto *arrow = frame->DBLookupComboBox1->findChild<QToolButton *>();
        if (!reach(frame, arrow) || !listShown(frame, true)) {
            faults << u"the arrow shows no list"_s;
            return {};
        }
        if (listedRows(frame) != expected)
            faults << u"the arrow lists %1, the text box %2"_s.arg(shortRows(listedRows(frame)),
                                                                   shortRows(expected));
        press(Qt::Key_Escape);
        if (!listShown(frame, false) || !w.isVisible()) {
            faults << u"Escape on the list leaves it open or closes the window"_s;
            return {};
        }
        for (const auto &[key, modifiers, name] :
             {std::tuple{Qt::Key_F4, Qt::KeyboardModifiers(Qt::NoModifier), u"F4"_s},
              std::tuple{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier), u"Alt+Down"_s}}) {
            press(key, modifiers);
            if (!listShown(frame, true)) {
                faults << name + u" on the list part shows no list"_s;
                return {};
            }
            if (listedRows(frame) != expected)
                faults << u"%1 lists %2, the text box %3"_s.arg(name, shortRows(listedRows(frame)),
                                                                shortRows(expected));
            if (key == Qt::Key_F4)
                press(Qt::Key_Escape);
        }
        // The list is open: the next row is picked.
        press(Qt::Key_Down);
        QListView *list = frame->DBLookupComboBox1->list();
        const QModelIndex current = list->currentIndex();
        if (!current.isValid()) {
            press(Qt::Key_Escape);
            return {}; // nothing to pick
        }
        const QString picked = current.data().toString();
        ClientDataSet *ds = frame->listDataSet();
        const qint64 key = keyOfRow(frame, current.row());
        press(Qt::Key_Return);
        if (!listShown(frame, false))
            faults << u"Return leaves the list open"_s;
        press(Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        if (focus && frame->isAncestorOf(focus))
            faults << u"Tab stays in the frame"_s;
        if (frame->Edit1->text() != picked)
            faults << u"picked \"%1\", after Tab the box shows \"%2\""_s.arg(picked, frame->Edit1->text());
        if (frame->DBLookupComboBox1->KeyValue().toLongLong() != key)
            faults << u"picked the key %1, after Tab the key is %2"_s.arg(key).arg(
                frame->DBLookupComboBox1->KeyValue().toLongLong());
        // The list's current row is the one the box shows, unless the frame
        // the focus went to lists the same dataset now (the other side of a
        // transfer).
        for (TDBLookupFrame1 *other : frames(w)) {
            if (other != frame && focus && other->isAncestorOf(focus) && other->listDataSet() == ds)
                return {picked, focus && !frame->isAncestorOf(focus) ? where(focus) : QString()};
        }
        const Field *shown =
            ds->Active() && !ds->IsEmpty() ? ds->FindField(frame->DBLookupComboBox1->ListField) : nullptr;
        if (!shown || shown->AsString() != frame->Edit1->text())
            faults << u"after Tab the list's current row is \"%1\", the box shows \"%2\""_s.arg(
                shown ? shown->AsString() : u"(none)"_s, frame->Edit1->text());
        return {picked, focus && !frame->isAncestorOf(focus) ? where(focus) : QString()};
    }

    // By the arrow, the next row under the cursor, Return and Shift+Tab:
    // where the focus went.
    static Left leaveByReturn(TDBLookupFrame1 *frame, Qt::KeyboardModifiers modifiers)
    {
        auto *arrow = frame->DBLookupComboBox1->findChild<QToolButton *>();
        if (!reach(frame, arrow) || !listShown(frame, true))
            return {};
        press(Qt::Key_Down);
        const QModelIndex current = frame->DBLookupComboBox1->list()->currentIndex();
        if (!current.isValid()) {
            press(Qt::Key_Escape);
            return {};
        }
        const QString picked = current.data().toString();
        press(Qt::Key_Return);
        press(Qt::Key_Tab, modifiers);
        QWidget *focus = QApplication::focusWidget();
        return {picked, focus && !frame->isAncestorOf(focus) ? where(focus) : QString()};
    }

    // By the arrow, the next row under the cursor and Tab (with
    // `modifiers`) in the open list: the list closes, the row is picked,
    // the focus is where Return then Tab took it from the same row
    // (`reference`), and the frame's exit step ran before the field there
    // got the focus.
    void tabOutOfList(TDBLookupFrame1 *frame, const Left &reference, Qt::KeyboardModifiers modifiers,
                      QStringList &faults)
    {
        const QString name = modifiers & Qt::ShiftModifier ? u"Shift+Tab"_s : u"Tab"_s;
        if (reference.to.isEmpty())
            return; // nothing to pick, or Return then Tab stayed (counted where it happened)
        auto *arrow = frame->DBLookupComboBox1->findChild<QToolButton *>();
        if (!reach(frame, arrow) || !listShown(frame, true)) {
            faults << u"the arrow shows no list"_s;
            return;
        }
        press(Qt::Key_Down);
        QListView *list = frame->DBLookupComboBox1->list();
        const QModelIndex current = list->currentIndex();
        if (!current.isValid()) {
            press(Qt::Key_Escape);
            return;
        }
        const QString picked = current.data().toString();
        const qint64 key = keyOfRow(frame, current.row());
        // The purchase's party, pictured before and after.
        const bool pictured = !(modifiers & Qt::ShiftModifier) &&
                              QTest::currentDataTag() == QByteArrayLiteral("TBuyForm1 N5Click") &&
                              frame->objectName() == u"DBLookupFrame11"_s;
        if (pictured)
            screenshot(frame->window(), "lookup_list_open");
        QStringList steps;
        {
            ExitBeforeEnter watch(frame);
            press(Qt::Key_Tab, modifiers);
            steps = watch.steps;
        }
        if (pictured)
            screenshot(frame->window(), "lookup_after_tab");
        if (!listShown(frame, false)) {
            faults << name + u" in the open list leaves it open"_s;
            press(Qt::Key_Escape);
            return;
        }
        QWidget *focus = QApplication::focusWidget();
        if (!focus || frame->isAncestorOf(focus))
            faults << name + u" in the open list leaves the focus in the frame"_s;
        else if (picked == reference.picked && where(focus) != reference.to)
            faults << u"%1 in the open list goes to %2, Return then %1 to %3"_s.arg(name, where(focus),
                                                                                    reference.to);
        if (frame->Edit1->text() != picked)
            faults << u"%1 on \"%2\" leaves \"%3\" in the box"_s.arg(name, picked, frame->Edit1->text());
        if (frame->DBLookupComboBox1->KeyValue().toLongLong() != key)
            faults << u"%1 on the key %2 leaves the key %3"_s.arg(name).arg(key).arg(
                frame->DBLookupComboBox1->KeyValue().toLongLong());
        if (steps.value(0) != u"exit"_s)
            faults << u"%1 in the open list: the steps ran as [%2], the exit step first wanted"_s.arg(
                name, steps.join(u", "_s));
    }

private slots:
    void initTestCase()
    {
        // The offscreen platform says at every popup what it cannot do.
        static QtMessageHandler testLog = nullptr;
        testLog = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (type != QtWarningMsg || !text.startsWith(u"This plugin does not support"_s))
                    testLog(type, context, text);
            });
        setTerminateAction([] {});
        KorvalisApplication::setExceptionHandler(
            [this](const std::exception &e) { m_seen << u"error: "_s + QString::fromUtf8(e.what()); });
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        const QStringList rows{
            u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s,
            u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES "
            "(1002, 10, 'صندوق شعبه', '02', 1), (1108, 11, 'رضايي', '08', 1), (1109, 11, 'رحيمي', '09', 1), "
            "(1110, 11, 'صدري', '10', 1), (4001, 40, 'بانك ملي', '01', 1), (4002, 40, 'بانك ملت', '02', 1), "
            "(1205, 12, 'اجاره', '05', 1), (1206, 12, 'آب و برق', '06', 1)"_s,
            u"UPDATE Moien SET mvisible=1"_s,
            // The group the account picker starts on.
            u"INSERT OR REPLACE INTO Coll (Coll, CollName, Kind, Code, CollCode, cvisible) VALUES "
            "(55, 'سود فروش و تخفيف', 0, 55, '55', 1)"_s,
            u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES "
            "(5501, 55, 'تخفيف نقدي', '01', 1), (5502, 55, 'سود فروش', '02', 1)"_s,
            u"INSERT INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible, Address, TelNo) "
            "VALUES (31, 'رضايي', 1108, 0, '310', 0, 1, '', ''), (32, 'رحيمي', 1109, 0, '320', 0, 1, '', "
            "''), "
            "(33, 'صدري', 1110, 0, '330', 0, 1, '', '')"_s,
            u"INSERT INTO Bank (BankNo, BankName, ShobehName, ShobehNo, AccNum, Moien, Bvisible) VALUES "
            "(1, 'بانك ملي', 'مركزي', '1', '111', 4001, 1), (2, 'بانك ملت', 'شعبه', '2', '222', 4002, 1)"_s,
            u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MoienNo, TafziliNo, SVisible) VALUES "
            "(205, 'پيچ', 'M8', 'عدد', 'بسته', 1, 1, 4200, 9000, 8000, 1502, 4, 1), "
            "(206, 'پيچ', 'M10', 'عدد', 'بسته', 1, 1, 4300, 9500, 8500, 1502, 4, 1), "
            "(207, 'مهره', 'M8', 'عدد', 'بسته', 1, 1, 1830, 3500, 3000, 1502, 5, 1), "
            "(208, 'لامپ', 'LED', 'عدد', 'جعبه', 12, 1, 5000, 11000, 10500, 1502, 6, 1)"_s,
            u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (205, 1, 12), (206, 1, 7), "
            "(207, 1, 6), (208, 1, 30)"_s,
            // The branch cash box holds 7,250,000.
            u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (1, 14030101, 1)"_s,
            u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(1, 1, 1002, 0, 7250000, 'o'), (1, 2, 1701, 0, -7250000, 'o')"_s,
        };
        for (const QString &statement : rows)
            QVERIFY2(m_client.sql(statement), qPrintable(statement));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        registerEveryWindow();
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.WorkingDate = 14030315;
        State.ActiveStorageNo = 1;
        m_main = std::make_unique<TMainForm>();
        m_main->setStartOnShow(false);
        m_main->Timer1->stop();
    }

    void cleanupTestCase()
    {
        m_main.reset();
        Windows().releaseAll();
        m_client.stop();
        KorvalisApplication::setExceptionHandler({});
    }

    void framesListAndKeepTheirRows_data()
    {
        addWindowRows();
        // The transfer window's faces and the invoice windows' modes, as the
        // main menu opens them: the row's tag names the menu's handler.
        for (const char *handler :
             {"N110Click", "N178Click", "N179Click", "N183Click", "N184Click", "N186Click", "N42Click",
              "N180Click", "N181Click", "N187Click", "PaymentClick", "N229Click", "N192Click", "N191Click",
              "N193Click", "N194Click", "N197Click", "N198Click"})
            QTest::newRow(qPrintable(u"TPayForm3 "_s + QLatin1String(handler))) << u"TPayForm3"_s;
        for (const auto &[handler, window] :
             {std::pair{"N5Click", "TBuyForm1"}, std::pair{"N6Click", "TSelForm1"},
              std::pair{"N7Click", "TBuyForm1"}, std::pair{"N8Click", "TSelForm1"}})
            QTest::newRow(qPrintable(QLatin1String(window) + u' ' + QLatin1String(handler)))
                << QString::fromLatin1(window);
    }
    void framesListAndKeepTheirRows()
    {
        QFETCH(QString, window);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString how = tag.contains(u' ') ? u"menu:"_s + tag.section(u' ', 1) : window;
        const std::function<void()> open = opener(how);
        // Which frames the window offers to a person once shown.
        QList<int> walked;
        QStringList names;
        m_seen.clear();
        const bool shown = withWindow(window, open, [&](QDialog &w) {
            const QList<TDBLookupFrame1 *> all = frames(w);
            for (int i = 0; i < all.size(); ++i) {
                if (usable(all.at(i))) {
                    walked << i;
                    names << u"%1 \"%2\""_s.arg(all.at(i)->objectName(), all.at(i)->Edit1->accessibleName());
                }
            }
        });
        if (!shown)
            QSKIP("the window does not show by itself");
        if (walked.isEmpty())
            QSKIP("no lookup frame");
        QStringList faults;
        for (qsizetype n = 0; n < walked.size(); ++n) {
            const int index = walked.at(n);
            QStringList mine, expected;
            m_seen.clear();
            withWindow(window, open, [&](QDialog &w) {
                TDBLookupFrame1 *frame = frames(w).value(index);
                if (frame && usable(frame))
                    expected = textBoxRoute(frame, mine);
            });
            for (const QString &s : std::as_const(m_seen))
                mine << u"text box: "_s + s;
            m_seen.clear();
            Left byTab, byShiftTab;
            withWindow(window, open, [&](QDialog &w) {
                TDBLookupFrame1 *frame = frames(w).value(index);
                if (frame && usable(frame))
                    byTab = listRoute(w, frame, expected, mine);
            });
            // Tab in the open list, then Shift+Tab, each in a fresh window.
            withWindow(window, open, [&](QDialog &w) {
                TDBLookupFrame1 *frame = frames(w).value(index);
                if (frame && usable(frame))
                    tabOutOfList(frame, byTab, Qt::NoModifier, mine);
            });
            withWindow(window, open, [&](QDialog &w) {
                TDBLookupFrame1 *frame = frames(w).value(index);
                if (frame && usable(frame))
                    byShiftTab = leaveByReturn(frame, Qt::ShiftModifier);
            });
            withWindow(window, open, [&](QDialog &w) {
                TDBLookupFrame1 *frame = frames(w).value(index);
                if (frame && usable(frame))
                    tabOutOfList(frame, byShiftTab, Qt::ShiftModifier, mine);
            });
            for (const QString &s : std::as_const(m_seen))
                mine << u"list: "_s + s;
            for (const QString &fault : std::as_const(mine))
                faults << names.at(n) + u": "_s + fault;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    // A cash payment typed and confirmed by keyboard and mouse: over the
    // cash box's balance it is refused with message 12; within it, it posts.
    void cashPaymentPostsByKeyboard()
    {
        QStringList faults;
        const auto fill = [&](QDialog &w, const char *amount, const char *paid) {
            auto *amountEdit = child<MoneyEdit>(w, "Edit1"); // not a lookup's text box
            click(amountEdit);
            amountEdit->selectAll();
            QTest::keyClicks(amountEdit, QLatin1String(amount));
            press(Qt::Key_Tab); // to the paid amount, which proposes the whole
            QTest::keyClicks(QApplication::focusWidget(), QLatin1String(paid));
            press(Qt::Key_Tab);
        };
        m_seen.clear();
        m_answers = QStringList{u"OK"_s, u"Yes"_s, u"No"_s};
        const bool shown = withWindow(
            u"TPayForm1"_s, [this] { m_main->runHandler(u"N45Click"_s); },
            [&](QDialog &w) {
                fill(w, "8100000", "8100000");
                typeText(u"D"_s);
                press(Qt::Key_Tab);
                typeText(u"بدهكاران و بستانكاران"_s);
                press(Qt::Key_Tab);
                typeText(u"رضايي"_s);
                press(Qt::Key_Tab);
                typeText(u"صندوق شعبه"_s);
                press(Qt::Key_Tab);
                if (child<QLineEdit>(w, "Edit3")->text() != u"7,250,000"_s)
                    faults << u"the cash box's balance shows %1"_s.arg(child<QLineEdit>(w, "Edit3")->text());
                click(child<QPushButton>(w, "BitBtn1"));
                if (m_seen != QStringList{u"message: موجودي صندوق شعبه كافي نيست"_s})
                    faults << u"over the balance: %1"_s.arg(m_seen.join(u" | "_s));
                m_seen.clear();
                fill(w, "3360000", "3200000");
                click(child<QPushButton>(w, "BitBtn1"));
            });
        QVERIFY(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
        QCOMPARE(m_seen.size(), 2); // the question to save, the question to print
        QCOMPARE(m_client.rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum > 1 ORDER BY RowNum"_s),
                 (QStringList{u"1002 -3200000"_s, u"1108 3200000"_s, u"5302 -160000"_s, u"1108 160000"_s}));
    }
};

int main(int argc, char **argv)
{
    KorvalisApplication app(argc, argv);
    TestWindowLookups test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowlookups.moc"
