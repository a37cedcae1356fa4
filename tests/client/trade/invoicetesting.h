#pragma once

// What the invoice window tests share: a logged call as text, the new-party
// window's stand-in, the message boxes answered round a step, a period of
// 1403 with an operator logged in on the recorded server, and an operator
// of restricted rights on a connection of its own.

#include "client/shell/clientstate.h"
#include "common/core/password.h"
#include "platform/core/wire/client.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

namespace testing {

// A call as the log shows it: "Name(arg, arg, ...)", a real with one
// decimal.
inline QString callText(const RecordedCall &c)
{
    QStringList args;
    for (const QVariant &a : c.args)
        args << (a.typeId() == QMetaType::Double ? QString::number(a.toDouble(), 'f', 1) : a.toString());
    return c.op + u'(' + args.join(QStringLiteral(", ")) + u')';
}

// The new-party window: notes the name it was given and closes.
class NewPartyDouble : public QDialog
{
public:
    explicit NewPartyDouble(QWidget *parent) : QDialog(parent)
    {
        auto *name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("Edit2"));
        QTimer::singleShot(0, this, [this, name] {
            given << name->text();
            reject();
        });
    }
    static inline QStringList given;
};

// Runs `step` with the boxes answered in turn, and waits for every box to
// close; what they showed.
inline QStringList answered(const QStringList &answers, const std::function<void()> &step)
{
    QStringList shown;
    answer(answers, &shown);
    step();
    [] { QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000); }();
    return shown;
}

// Operator `id` ("OP<id>", password "PW<id>", access level 1, storage 1,
// cash box `cashBox`/`cashDetail`) in the period, unless it is there; false
// when the row cannot be written.
inline bool addOperator(ClientFixture &client, int id, int cashBox, int cashDetail = 2)
{
    const QString nick = QStringLiteral("OP%1").arg(id);
    return client.sql(
        QStringLiteral("INSERT OR IGNORE INTO Operators (UserID, NicName, Password, AccessLevel, "
                       "LastStorage, LastHesab, LastTafzili) VALUES (?, ?, ?, 1, 1, ?, ?)"),
        {id, nick, korvalis::GetPassword1(nick, QStringLiteral("PW%1").arg(id)), cashBox, cashDetail});
}

// Operator `id` (addOperator) logged in on `other`, a connection of its own
// beside the windows'.
inline void loginOperator(ClientFixture &client, korvalis::WireClient &other, int id, int cashBox,
                          int cashDetail = 2)
{
    QVERIFY(addOperator(client, id, cashBox, cashDetail));
    QCOMPARE(client.loginOther(other, QStringLiteral("OP%1").arg(id), QStringLiteral("PW%1").arg(id)), id);
}

// The period of 1403 with `data` written into it and operator `id` ("OP<id>",
// password "PW<id>", access level 1, storage 1, cash box `cashBox`/2); the
// server program started recorded, the operator logged in with its cash box
// loaded, the working date `workingDate` and storage 1 active.
inline bool preparePeriod1403(ClientFixture &client, int id, int cashBox, const QStringList &data,
                              int workingDate, QString *error)
{
    if (!client.preparePeriod(QStringLiteral("سال مالي 1403"), 14030101, 14031229, error))
        return false;
    const QString nick = QStringLiteral("OP%1").arg(id);
    const QString password = QStringLiteral("PW%1").arg(id);
    if (!addOperator(client, id, cashBox)) {
        *error = QStringLiteral("operator %1 not added").arg(id);
        return false;
    }
    for (const QString &s : data) {
        if (!client.sql(s)) {
            *error = s;
            return false;
        }
    }
    if (!client.startServer(error, ClientFixture::Recorded))
        return false;
    if (client.login(nick, password) != id) {
        *error = nick + QStringLiteral(" not logged in");
        return false;
    }
    QVariantList loaded{QString(), 0};
    if (client.dm().call(QStringLiteral("LoadHesabNo"), loaded).toInt() != cashBox ||
        loaded.value(1).toInt() != 2) {
        *error = QStringLiteral("cash box %1/2 not loaded").arg(cashBox);
        return false;
    }
    korvalis::State.WorkingDate = workingDate;
    korvalis::State.ActiveStorageNo = 1;
    return true;
}

// Operator `id` ("OP<id>"/"PW<id>", cash box 1006/2) put on access level 2,
// named `levelName` and without the items `forbidden`, and logged in on
// `other`, a connection of its own to the test's server.
inline void loginRestricted(ClientFixture &client, korvalis::WireClient &other, int id,
                            const QString &levelName, const QString &forbidden)
{
    const QString nick = QStringLiteral("OP%1").arg(id);
    const QString password = QStringLiteral("PW%1").arg(id);
    QVERIFY(client.sql(QStringLiteral("INSERT OR REPLACE INTO AccessLevel (AccessLevel, AccessName, Access1, "
                                      "Access2) VALUES (2, ?, ?, '')"),
                       {levelName, forbidden}));
    QVERIFY(
        client.sql(QStringLiteral("INSERT OR REPLACE INTO Operators (UserID, NicName, Password, AccessLevel, "
                                  "LastStorage, LastHesab, LastTafzili) VALUES (?, ?, ?, 2, 1, 1006, 2)"),
                   {id, nick, korvalis::GetPassword1(nick, password)}));
    QCOMPARE(client.loginOther(other, nick, password), id);
}

} // namespace testing
