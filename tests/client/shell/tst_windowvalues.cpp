// Every registered window with money, quantity or date fields, against the
// real server with rows in its lists: a value typed into each field, as a
// person types it (a click, the keys, Tab on), then every field passed
// through without typing - clicked one after the other, then Tab and
// Shift+Tab round the window - and after each step every field still holds
// what was typed. Passing through a field, or the rules a window runs when
// a value is typed, never change a figure the user did not change.

#include "client/parts/edits/amountwords.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/shell/clientstate.h"
#include "client/shell/windowregistry.h"
#include "common/ui/figureinput.h"
#include "common/ui/tmb.h"
#include "tests/support/clientfixture.h"
#include "tests/support/everywindow.h"
#include "tests/support/persiankeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QToolTip>
#include <functional>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// A field of a figure: what is typed into it and how its value is read.
struct ValueField
{
    QLineEdit *edit;
    enum Kind
    {
        Money,
        Quantity,
        Date,
        Amount // a plain edit of an amount (its words shown under it)
    } kind;
};

std::optional<ValueField::Kind> kindOf(QLineEdit *edit)
{
    if (qobject_cast<MoneyEdit *>(edit))
        return ValueField::Money;
    if (qobject_cast<QuantityEdit *>(edit))
        return ValueField::Quantity;
    if (qobject_cast<DateEdit *>(edit))
        return ValueField::Date;
    if (AmountWords::of(edit))
        return ValueField::Amount;
    return std::nullopt;
}

// The fields of figures a person can click into, in the window's Tab order:
// shown, enabled, editable, and neither a grid's cell editor nor the text
// box of a compound control.
QList<ValueField> valueFields(QDialog &w)
{
    QList<ValueField> fields;
    for (QWidget *c = w.nextInFocusChain(); c && c != &w; c = c->nextInFocusChain()) {
        auto *edit = qobject_cast<QLineEdit *>(c);
        if (!edit || edit->window() != &w || !edit->isVisibleTo(&w) || !edit->isEnabled() ||
            edit->isReadOnly() || !(edit->focusPolicy() & Qt::ClickFocus))
            continue;
        bool inner = false;
        for (QWidget *p = edit->parentWidget(); p && p != &w && !inner; p = p->parentWidget())
            inner = qobject_cast<QAbstractItemView *>(p) || qobject_cast<QComboBox *>(p) ||
                    qobject_cast<QAbstractSpinBox *>(p) || !p->isEnabled();
        if (const auto kind = kindOf(edit); kind && !inner)
            fields << ValueField{edit, *kind};
    }
    return fields;
}

// What a field holds: its value, whatever the grouping it shows.
QString valueOf(const ValueField &f)
{
    switch (f.kind) {
    case ValueField::Money:
        return QString::number(static_cast<MoneyEdit *>(f.edit)->value());
    case ValueField::Quantity:
        return QString::number(static_cast<QuantityEdit *>(f.edit)->value());
    case ValueField::Date: {
        const int date = static_cast<DateEdit *>(f.edit)->date();
        return date != 0 ? QString::number(date) : f.edit->text();
    }
    case ValueField::Amount:
        break;
    }
    QString digits = f.edit->text();
    digits.remove(u',');
    return digits;
}

// What the walk types into the n-th field: amounts that differ, whole
// quantities, dates of the working month.
QString typedInto(const ValueField &f, int n)
{
    switch (f.kind) {
    case ValueField::Money:
        return QString::number(40000 - 3000 * n);
    case ValueField::Quantity:
        return QString::number(2 + n % 5);
    case ValueField::Date:
        return u"1405/03/%1"_s.arg(10 + n % 15);
    case ValueField::Amount:
        break;
    }
    return QString::number(9000 + 500 * n);
}

QString nameOf(const QWidget *w)
{
    if (!w)
        return u"nothing"_s;
    QString path = w->objectName();
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_"_s))
            path = p->objectName() + u'.' + path;
    return path;
}

// A click into `w`, which also activates its window (as a window manager
// does; a box that closed leaves none active here).
void click(QWidget *w)
{
    if (!w->window()->isActiveWindow()) {
        QApplication::setActiveWindow(w->window());
        (void)QTest::qWaitForWindowActive(w->window(), 2000);
    }
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QApplication::processEvents();
}

} // namespace

class TstWindowValues : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    // The fields that changed since `held` was taken, each told once as the
    // step `step` did it; `held` follows them.
    static void compare(const QList<ValueField> &fields, QHash<QLineEdit *, QString> &held,
                        const QString &step, QStringList &faults)
    {
        for (const ValueField &f : fields) {
            const QString now = valueOf(f);
            QString &before = held[f.edit];
            if (now == before)
                continue;
            faults << u"%1 changed %2 from %3 to %4"_s.arg(step, nameOf(f.edit), before, now);
            before = now;
        }
    }

    // Tab (or Shift+Tab) round the window from the first field, every field
    // compared after each step.
    static void tabRound(QDialog &w, const QList<ValueField> &fields, Qt::KeyboardModifiers modifiers,
                         QHash<QLineEdit *, QString> &held, BoxesClosed &boxes, QStringList &faults)
    {
        const QString key = modifiers & Qt::ShiftModifier ? u"Shift+Tab"_s : u"Tab"_s;
        QWidget *start = fields.constFirst().edit;
        click(start);
        compare(fields, held, u"a click into "_s + nameOf(start), faults);
        boxes.take();
        const int limit = int(w.findChildren<QWidget *>().size()) + 10;
        QWidget *focus = QApplication::focusWidget();
        for (int step = 0; step < limit && focus && w.isVisible(); ++step) {
            if (!w.isActiveWindow()) {
                QApplication::setActiveWindow(&w);
                (void)QTest::qWaitForWindowActive(&w, 2000);
            }
            QTest::keyClick(focus, Qt::Key_Tab, modifiers);
            (void)QTest::qWaitFor([&] { return QApplication::focusWidget() != focus || !w.isVisible(); },
                                  200);
            QWidget *next = QApplication::focusWidget();
            const QString step1 = u"%1 from %2 to %3"_s.arg(key, nameOf(focus), nameOf(next));
            compare(fields, held, step1, faults);
            for (const QString &box : boxes.take())
                faults << step1 + u" opened "_s + box;
            if (!next || next == start || next == focus || next->window() != &w)
                return;
            focus = next;
        }
    }

    // Shows `window` as a command does (not modal) and runs `visit` on it,
    // the boxes that open over it closed; the window is closed and released
    // after. False when it does not stay shown; `faults` takes a failure.
    static bool walk(const QString &window, const std::function<void(QDialog &, BoxesClosed &)> &visit,
                     QStringList &faults)
    {
        bool shown = false;
        try {
            Windows().use(window, [&](QDialog &w) {
                BoxesClosed boxes(&w);
                if (window == u"TSelectMoienForm1"_s) {
                    w.setProperty("Kind1", 1);
                    w.setProperty("Kind2", 0);
                }
                shown = showActive(w);
                if (shown)
                    visit(w, boxes);
                w.reject();
                w.hide();
            });
        } catch (const std::exception &e) {
            faults << u"failed: "_s + QString::fromUtf8(e.what());
        }
        Windows().release(window);
        return shown;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        // Rows in the lists: a second storage, goods in stock, two parties.
        for (const QString &statement : {
                 u"INSERT OR REPLACE INTO StName (StorageNo, StName) VALUES (2, 'انبار شعبه')"_s,
                 u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, MidP, "
                 "SelPrice, StorageNo, SVisible) VALUES (1, 'پيچ', 'M6', 'عدد', 'جعبه', 100, 1, 50, 50, 70, "
                 "1, 1), (2, 'مهره', 'M6', 'عدد', 'جعبه', 100, 1, 20, 20, 30, 1, 1)"_s,
                 u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 2, 5)"_s,
             })
            QVERIFY(m_client.sql(statement));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.UserAccessLevel = 1;
        State.WorkingDate = 14050315;
        State.ActiveStorageNo = 1;
        m_client.newParty(u"آرش"_s, u"101"_s);
        m_client.newParty(u"بهرام"_s, u"102"_s);
        registerEveryWindow();
    }

    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }

    void passingThroughChangesNoFigure_data() { addWindowRows(); }
    void passingThroughChangesNoFigure()
    {
        QFETCH(QString, window);
        QStringList faults;
        int walked = 0;
        const bool shown = walk(
            window,
            [&](QDialog &w, BoxesClosed &boxes) {
                const QList<ValueField> fields = valueFields(w);
                walked = int(fields.size());
                if (!fields.isEmpty()) {
                    // A value typed into each field the click leaves the
                    // focus in, and Tab on.
                    for (int n = 0; n < fields.size() && w.isVisible(); ++n) {
                        const ValueField &f = fields.at(n);
                        click(f.edit);
                        if (QApplication::focusWidget() != f.edit)
                            continue;
                        QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClicks(f.edit, typedInto(f, n));
                        QTest::keyClick(f.edit, Qt::Key_Tab);
                        QApplication::processEvents();
                    }
                    boxes.take();
                    QHash<QLineEdit *, QString> held;
                    for (const ValueField &f : fields)
                        held.insert(f.edit, valueOf(f));
                    // Each field clicked in turn, then Tab and Shift+Tab round.
                    for (const ValueField &f : fields) {
                        if (!w.isVisible())
                            break;
                        click(f.edit);
                        const QString step = u"a click into "_s + nameOf(f.edit);
                        compare(fields, held, step, faults);
                        for (const QString &box : boxes.take())
                            faults << step + u" opened "_s + box;
                    }
                    if (w.isVisible())
                        tabRound(w, fields, Qt::NoModifier, held, boxes, faults);
                    if (w.isVisible())
                        tabRound(w, fields, Qt::ShiftModifier, held, boxes, faults);
                    if (!w.isVisible())
                        faults << u"the window closed on the way"_s;
                }
            },
            faults);
        if (!shown && faults.isEmpty())
            QSKIP("the window does not stay shown by itself");
        if (walked == 0 && faults.isEmpty())
            QSKIP("no money, quantity or date field");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    // Every box of every registered window that groups an amount as it is
    // typed (TMB::GroupAsTyped), typed by keys with the client's Persian
    // key map on: "395,000" is 395,000; one more "0" is refused where it
    // stands ("395,0000", never 3,950,000) and the window's checks refuse
    // it; digits alone are grouped, Persian ones as Latin. The kinds of
    // figure box the window has are logged.
    void groupedAsTypedKeepTheUsersComma_data() { addWindowRows(); }
    void groupedAsTypedKeepTheUsersComma()
    {
        QFETCH(QString, window);
        QStringList faults;
        int walked = 0;
        const bool shown = walk(
            window,
            [&](QDialog &w, BoxesClosed &boxes) {
                QMap<QString, int> kinds;
                QList<QLineEdit *> grouped;
                for (QLineEdit *edit : w.findChildren<QLineEdit *>()) {
                    if (edit->window() != &w || !edit->isVisibleTo(&w))
                        continue;
                    const auto *validator = dynamic_cast<const FigureValidator *>(edit->validator());
                    QString kind;
                    if (auto *number = qobject_cast<NumberEdit *>(edit))
                        kind = QString::fromLatin1(number->metaObject()->className()).section(u':', -1) +
                               (number->rules().most > 0 ? u" (bounded)"_s : QString()) +
                               (qobject_cast<MoneyEdit *>(edit) && !number->rules().negative
                                    ? u" (no negative)"_s
                                    : QString());
                    else if (qobject_cast<DateEdit *>(edit))
                        kind = u"DateEdit"_s;
                    else if (validator && validator->rules().groups)
                        kind = u"grouped as typed"_s;
                    else if (validator)
                        kind = u"figure box"_s;
                    if (kind.isEmpty())
                        continue;
                    ++kinds[kind];
                    if (kind == u"grouped as typed"_s && edit->isEnabled() && !edit->isReadOnly())
                        grouped << edit;
                }
                QStringList found;
                for (auto k = kinds.cbegin(); k != kinds.cend(); ++k)
                    found << u"%1 x%2"_s.arg(k.key()).arg(k.value());
                if (!found.isEmpty())
                    qInfo("%s: %s", qPrintable(window), qPrintable(found.join(u", "_s)));
                const PersianKeys persian;
                for (QLineEdit *edit : grouped) {
                    if (!w.isVisible())
                        break;
                    click(edit);
                    if (QApplication::focusWidget() != edit)
                        continue;
                    ++walked;
                    const QString name = nameOf(edit);
                    const auto typeOver = [edit](const QString &keys) {
                        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                        for (const QChar c : keys) {
                            if (c.unicode() < 0x80)
                                QTest::keyClick(edit, char(c.unicode()));
                            else
                                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                                    Qt::NoModifier);
                        }
                    };
                    typeOver(u"395,000"_s);
                    if (edit->text() != u"395,000"_s || TMB::HoldsRefusedFigure(edit))
                        faults << u"%1: 395,000 shows %2"_s.arg(name, edit->text());
                    QTest::keyClicks(edit, u"0"_s);
                    if (edit->text() != u"395,0000"_s || !TMB::HoldsRefusedFigure(edit) ||
                        edit->accessibleDescription().isEmpty())
                        faults << u"%1: 395,0000 shows %2, not refused"_s.arg(name, edit->text());
                    if (!TMB::RefuseHeldFigure(&w))
                        faults << u"%1: the window's checks take 395,0000"_s.arg(name);
                    QToolTip::hideText();
                    typeOver(u"۷۰۰۰۰۰۰"_s);
                    if (edit->text() != u"7,000,000"_s || TMB::HoldsRefusedFigure(edit))
                        faults << u"%1: Persian 7000000 shows %2"_s.arg(name, edit->text());
                    typeOver(u"0"_s);
                    for (const QString &box : boxes.take())
                        faults << name + u" opened "_s + box;
                }
            },
            faults);
        if (!shown && faults.isEmpty())
            QSKIP("the window does not stay shown by itself");
        if (walked == 0 && faults.isEmpty())
            QSKIP("no box grouped as typed");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }
};

QTEST_MAIN(TstWindowValues)
#include "tst_windowvalues.moc"
