#pragma once

// What the trade window tests share until the client fixture of
// tests/support/ takes its place: a period, the server program on it, the
// data module logged in as the administrator, a connection of the test's
// own to the period file, and a driver that answers the next dialogs.

#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/tmb.h"
#include "platform/ui/fonts.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/ostravelprocess.h"
#include "tests/support/periodhome.h"

#include <QApplication>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace testing {

class TradeFixture
{
public:
    bool start(QString *error)
    {
        if (!korvalis::Home::setPath(m_home.path()))
            return false;
        korvalis::installFonts();
        QApplication::setQuitOnLastWindowClosed(false);
        korvalis::startErrorLog(QStringLiteral("korvalis"));
        m_dbPath = preparePeriod(QStringLiteral("سال مالي 1405"), 14050101, 14051229, QString(), error);
        if (m_dbPath.isEmpty())
            return false;
        m_db = openTestConnection(m_dbPath);
        if (!m_db.isOpen() || !m_server.start(QStringLiteral(OSTRAVEL_BIN), korvalis::Home::path(), error))
            return false;
        korvalis::createMB();
        dm = std::make_unique<korvalis::TDM1>();
        dm->ServerPort = m_server.port();
        dm->OpenConnection();
        QVariantList args{QStringLiteral("ADMIN"), QString()};
        korvalis::State.CurrentUserID = dm->call(QStringLiteral("Login"), args).toInt();
        return korvalis::State.CurrentUserID == 1;
    }

    void stop()
    {
        dm.reset();
        korvalis::destroyMB();
        m_server.stop();
        m_db.close();
    }

    // Every row of a statement on the test's own connection, each a list of
    // its columns; the database's message as the only row on failure.
    QList<QVariantList> rows(const QString &statement, const QVariantList &binds = {})
    {
        QSqlQuery q(m_db);
        q.prepare(statement);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            return {{q.lastError().text()}};
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c);
            out << row;
        }
        return out;
    }
    QVariant value(const QString &statement, const QVariantList &binds = {})
    {
        const QList<QVariantList> r = rows(statement, binds);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

    std::unique_ptr<korvalis::TDM1> dm;

private:
    QTemporaryDir m_home;
    QString m_dbPath;
    OstravelProcess m_server;
    QSqlDatabase m_db;
};

// Answers the next dialogs of the utility form in turn, each with the
// button named ("Yes", "No", "OK"), and collects the texts they showed. A
// dialog answered is never answered again, even when the next one is made
// where it stood.
inline void answer(const QStringList &buttons, QStringList *texts = nullptr,
                   QPointer<korvalis::TMB> previous = {}, bool afterPrevious = false)
{
    if (buttons.isEmpty())
        return;
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *d = qobject_cast<korvalis::TMB *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || (afterPrevious && previous && previous == d))
            return;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !d->isAncestorOf(focus))
            return;
        timer->stop();
        timer->deleteLater();
        if (texts)
            *texts << label(d);
        answer(buttons.mid(1), texts, QPointer<korvalis::TMB>(d), true);
        button(d, buttons.first().toLatin1().constData())->click();
    });
    timer->start();
}

// Runs `step` once the modal window is up, then lets `form.exec()` go on.
template <typename F> void whenShown(QWidget &form, F step)
{
    QTimer::singleShot(0, &form, [&form, step] {
        QTRY_VERIFY_WITH_TIMEOUT(form.isVisible(), 20000);
        step();
    });
}

} // namespace testing
