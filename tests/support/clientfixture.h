#pragma once

// What a client test needs around its windows: a private home with the
// first period, the application server as its own program on that home, the
// data module connected to it, and a connection of the test's own to the
// period file to write what a case starts from and read back what the client
// wrote. Tests built with korvalis_test(... SERVER) know OSTRAVEL_BIN.
//
//     ClientFixture m_client;
//     void initTestCase()
//     {
//         QString error;
//         QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error),
//         qPrintable(error)); m_client.sql(u"INSERT INTO StName ..."_s);      // what every case starts from
//         QVERIFY2(m_client.startServer(&error), qPrintable(error));
//     }
//     void init() { QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1); }
//
// startServer(&error, ClientFixture::Recorded) puts a WireProxy between the
// data module and the server, so that a test can read the operations the
// client called (proxy()).

#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/tmb.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "platform/ui/fonts.h"
#include "tests/support/ostravelprocess.h"
#include "tests/support/periodhome.h"
#include "tests/support/wireproxy.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace testing {

// A child widget of a window by its object name; a missing one ends the
// test with its name, as every caller goes on to use it.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no %s in %s", name, qPrintable(w->objectName()));
    return c;
}
template <typename T> T *child(QWidget &w, const char *name)
{
    return child<T>(&w, name);
}

// The input of a window that a label captioned `caption` names (its buddy);
// a missing one ends the test with the caption.
template <typename T = QLineEdit> T *byCaption(QWidget *w, const QString &caption)
{
    for (QLabel *l : w->findChildren<QLabel *>()) {
        if (l->text() == caption) {
            if (auto *input = qobject_cast<T *>(l->buddy()))
                return input;
        }
    }
    qFatal("no input captioned %s in %s", qPrintable(caption), qPrintable(w->objectName()));
}
// The push button of a window whose text is `text`.
inline QPushButton *buttonOf(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    qFatal("no button %s in %s", qPrintable(text), qPrintable(w->objectName()));
}

// Puts `text` into the line edit `edit` of a window.
inline void type(QWidget &w, const char *edit, const QString &text)
{
    child<QLineEdit>(w, edit)->setText(text);
}

// Presses the keys of `text` on `w`: an ASCII character by its key, any
// other (Persian letters) as the key event a keyboard layout sends for it.
inline void typeKeys(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types `text` over what `edit` holds as a person does: the focus as a
// click gives it, the text selected (Ctrl+A) and the keys of `text`
// pressed, so that the field's rules run as for typing; an empty `text`
// deletes what was there.
inline void typeOver(QLineEdit *edit, const QString &text)
{
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        typeKeys(edit, text);
}

// A left click in the middle of `w`, as the mouse gives it; on a check box
// or radio button, in the middle of its box and caption (a layout may make
// the button wider than what a click takes).
inline void clickOn(QWidget *w)
{
    QPoint at = w->rect().center();
    if (auto *box = qobject_cast<QAbstractButton *>(w); box && box->isCheckable()) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        option.icon = box->icon();
        option.iconSize = box->iconSize();
        const bool radio = qobject_cast<QRadioButton *>(box);
        const QRect area = box->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &option, box);
        if (qobject_cast<QCheckBox *>(box) || radio)
            at = area.center();
    }
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

// Chooses the entry `index` of a list box with the keys: the focus as Tab
// gives it, Home, then the down arrow.
inline void chooseEntry(QComboBox *list, int index)
{
    QVERIFY(index >= 0);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Home);
    for (int k = 0; k < index; ++k)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), index);
}

// Opens the pop-up menu of `grid` on its current row with the menu key and
// answers the names of the entries it offers (enabled); then clicks the
// entry named `choice`, or closes the menu with Escape when none is given
// (or the menu does not offer it, which fails the test).
inline QStringList popupMenuOn(QTableView *grid, const char *choice = nullptr)
{
    const QPoint at = grid->visualRect(grid->currentIndex()).center();
    QStringList offered;
    // The menu may run modally: it is read and answered once it is up.
    QTimer::singleShot(0, grid, [&offered, choice] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->isEnabled() && !a->isSeparator())
                offered << a->objectName();
            if (choice && a->objectName() == QLatin1String(choice) && a->isEnabled())
                chosen = a;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &menuKey);
    if (choice && !offered.contains(QLatin1String(choice)))
        QTest::qFail("the menu does not offer the entry chosen", __FILE__, __LINE__);
    return offered;
}

// Makes `window` the active window again once the modal windows over it
// closed, as the desktop does (the offscreen platform leaves none active).
inline void activateAgain(QWidget *window)
{
    QTRY_VERIFY_WITH_TIMEOUT(
        !QApplication::activeModalWidget() || QApplication::activeModalWidget() == window, 20000);
    if (QApplication::activeWindow() == window)
        return;
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// The first row of `grid` that shows `text` in a column (spaces round it
// aside), scrolled into view and clicked as the mouse picks a row; false
// when no row shows it.
inline bool clickRowShowing(QTableView *grid, const QString &text)
{
    QAbstractItemModel *model = grid->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex at = model->index(row, column);
            if (grid->isColumnHidden(column) || at.data().toString().trimmed() != text)
                continue;
            grid->scrollTo(at);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
            return true;
        }
    }
    return false;
}

class ClientFixture
{
public:
    ClientFixture() = default;
    // A home in a folder of that name inside the temporary folder (a
    // Persian name with a space, as a shop names its books' folder).
    explicit ClientFixture(const QString &homeFolder) : m_homeFolder(homeFolder) {}
    ~ClientFixture() { stop(); }

    // The home (a temporary folder), the fonts, the error log and the first
    // period titled `title`. False with *error when one of them fails. The
    // test's connection to the period file opens at its first use, so that a
    // test that never reads the file never holds it open (a restore replaces
    // it).
    bool preparePeriod(const QString &title, int startDate, int endDate, QString *error,
                       const QString &adminPassword = QString())
    {
        if (!prepareHome(error))
            return false;
        m_path = testing::preparePeriod(title, startDate, endDate, adminPassword, error);
        return !m_path.isEmpty();
    }

    // The home (an empty temporary folder), the fonts and the error log, and
    // no period: the server makes the template and the first period on its
    // first start, as on a new installation. False with *error when one of
    // them fails.
    bool prepareHome(QString *error)
    {
        const QString home =
            m_homeFolder.isEmpty() ? m_home.path() : m_home.path() + QLatin1Char('/') + m_homeFolder;
        if (!QDir().mkpath(home) || !korvalis::Home::setPath(home)) {
            *error = QStringLiteral("the home %1 cannot be used").arg(home);
            return false;
        }
        korvalis::installFonts();
        QApplication::setQuitOnLastWindowClosed(false);
        if (!korvalis::startErrorLog(QStringLiteral("korvalis"))) {
            *error = QStringLiteral("the error log cannot be started");
            return false;
        }
        return true;
    }

    // How the data module reaches the server: straight, or through a proxy
    // that records the calls.
    enum Link
    {
        Direct,
        Recorded
    };

#ifdef OSTRAVEL_BIN
    // The server program on the home, the utility form and the data module
    // connected to the server.
    bool startServer(QString *error, Link link = Direct)
    {
        if (!m_server.start(QStringLiteral(OSTRAVEL_BIN), korvalis::Home::path(), error))
            return false;
        // On a home without a period, the one the server made.
        if (m_path.isEmpty())
            m_path = korvalis::DataSources().dbq(korvalis::DataSources::Main);
        if (link == Recorded)
            m_proxy = std::make_unique<WireProxy>(m_server.port());
        korvalis::createMB();
        // A dataset opened with a parameter never set fails the test where
        // it is opened, with the dataset's and the parameter's names.
        korvalis::ClientDataSet::setRefuseUnsetParams(true);
        m_dm = std::make_unique<korvalis::TDM1>();
        m_dm->ServerPort = m_proxy ? m_proxy->port() : m_server.port();
        m_dm->OpenConnection();
        return true;
    }
#endif

    void stop()
    {
        if (m_dm) {
            m_dm.reset();
            korvalis::destroyMB();
        }
        m_proxy.reset();
        m_server.stop();
        m_db.close();
    }

    korvalis::TDM1 &dm()
    {
        return *m_dm;
    }
    QSqlDatabase &db()
    {
        if (!m_db.isOpen())
            m_db = openTestConnection(m_path);
        return m_db;
    }
    QString periodPath() const
    {
        return m_path;
    }
    // The server program (a test that kills it reaches it here).
    OstravelProcess &server()
    {
        return m_server;
    }
    // The port the server listens on (not the proxy's).
    quint16 serverPort() const
    {
        return m_server.port();
    }
    // The login's answer for `user` and `password` on a connection of its
    // own, straight to the server (as another client logs in).
    int loginElsewhere(const QString &user, const QString &password)
    {
        korvalis::WireClient other;
        QString error;
        if (!other.connectToServer(QStringLiteral("127.0.0.1"), serverPort(),
                                   korvalis::loadServerKey(korvalis::serverKeyPath()), &error))
            qFatal("no second connection: %s", qPrintable(error));
        QVariantList args{user, password};
        return other.call(QStringLiteral("Login"), args).toInt();
    }
    // The recording proxy of a Recorded link.
    WireProxy &proxy()
    {
        return *m_proxy;
    }

    // Runs a statement on the period file, `binds` bound in turn to its
    // placeholders; false, with the error logged as a test warning, when it
    // fails.
    bool sql(const QString &statement, const QVariantList &binds = {})
    {
        QSqlQuery q(db());
        if (q.prepare(statement)) {
            for (const QVariant &b : binds)
                q.addBindValue(b);
            if (q.exec())
                return true;
        }
        qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }

    // The rows of a query, each as its values joined by blanks; the error's
    // text as the one row when it fails.
    QStringList rows(const QString &statement, const QVariantList &binds = {})
    {
        QStringList out;
        for (const QVariantList &record : records(statement, binds)) {
            QStringList row;
            for (const QVariant &v : record)
                row << v.toString();
            out << row.join(QLatin1Char(' '));
        }
        return out;
    }

    // The rows of a query, each a list of its columns; the error's text as
    // the one row when it fails.
    QList<QVariantList> records(const QString &statement, const QVariantList &binds = {})
    {
        QSqlQuery q(db());
        q.prepare(statement);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            return {{q.lastError().text()}};
        QList<QVariantList> out;
        // The record is taken once: each call copies every column of the row.
        const int columns = q.record().count();
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < columns; ++c)
                row << q.value(c);
            out << row;
        }
        return out;
    }

    // The first column of the first row; null when there is none or the
    // query fails.
    QVariant value(const QString &statement, const QVariantList &binds = {})
    {
        QSqlQuery q(db());
        q.prepare(statement);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }

    // A party of group 1 with nothing but its name and code, saved through
    // the data module; its CID.
    int newParty(const QString &name, const QString &code)
    {
        return m_dm->NewCustomer({.CName = name,
                                  .Gender = 1,
                                  .Tel = QString(),
                                  .Addr = QString(),
                                  .Moarref = QString(),
                                  .Cost = 0,
                                  .Code = code,
                                  .CGID = 1});
    }

    // A bank account without an address, saved through the data module.
    void newBank(const QString &bank, const QString &branch, int branchNo, const QString &accNum)
    {
        m_dm->NewBank({.BankName = bank,
                       .SHobehName = branch,
                       .ShobehNo = branchNo,
                       .AccNum = accNum,
                       .Addr = QString()});
    }

    // Logs an operator in through the server; the user id the server
    // answers, also taken into the client state.
    int login(const QString &user, const QString &password)
    {
        QVariantList args{user, password};
        const int id = m_dm->call(QStringLiteral("Login"), args).toInt();
        korvalis::State.CurrentUserID = id;
        if (id > 0)
            setDateInPeriod();
        return id;
    }

    // Sets the period's working date, as the client's login does, to this
    // day of the period's year when the server's own day lies outside the
    // period (a test's period of another year): documents are dated inside
    // their period.
    void setDateInPeriod()
    {
        QVariantList none;
        const int today = m_dm->call(QStringLiteral("GetDate"), none).toInt();
        const QList<QVariantList> dates = records(QStringLiteral("SELECT StartDate, EndDate FROM info"));
        if (dates.size() != 1 || dates.first().size() != 2)
            return;
        const int start = dates.first().at(0).toInt();
        const int end = dates.first().at(1).toInt();
        if (start <= 0 || end <= 0 || (today >= start && today <= end))
            return;
        const int day = std::clamp(start / 10000 * 10000 + today % 10000, start, end);
        QVariantList date{day};
        m_dm->call(QStringLiteral("SetDate"), date);
    }

#ifdef OSTRAVEL_BIN
    // Another operator beside the windows' own: `nick` logged in on `other`,
    // a connection of its own to the server (not through the proxy). The
    // user id the server answers; 0, with the test failed, when the
    // connection cannot be made.
    int loginOther(korvalis::WireClient &other, const QString &nick, const QString &password)
    {
        QString error;
        if (!other.connectToServer(QStringLiteral("127.0.0.1"), m_server.port(),
                                   korvalis::loadServerKey(korvalis::serverKeyPath()), &error)) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return 0;
        }
        QVariantList login{nick, password};
        return other.call(QStringLiteral("Login"), login).toInt();
    }
#endif

    // A picture of a window as "<name>.png" in the build tree's screenshot
    // folder (tests/client/screens), for a person to look at.
    static void screenshot(QWidget *w, const QByteArray &name)
    {
        saveShot(w, name);
    }

private:
    QTemporaryDir m_home;
    QString m_homeFolder;
    QString m_path;
    QSqlDatabase m_db;
    OstravelProcess m_server;
    std::unique_ptr<WireProxy> m_proxy;
    std::unique_ptr<korvalis::TDM1> m_dm;
};

} // namespace testing
