// What the operator reads of a failure: the server's answer as it was told
// when it carries a catalogue's number (the catalogue's words, a file named
// by its name), no answer as message 101, and message 73 for everything
// else, whatever its letters: never a technical text of either side.

#include "client/shell/failuremessages.h"
#include "platform/core/wire/client.h"

#include <QCborArray>
#include <QCborMap>
#include <QTest>
#include <stdexcept>

using namespace korvalis;
using namespace Qt::StringLiterals;

class TstFailureMessages : public QObject
{
    Q_OBJECT
private slots:
    void shown_data()
    {
        QTest::addColumn<QString>("code"); // the error's code; empty: a failure of the client
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("catalogue"); // the catalogue of the message's number: num, win, srv
        QTest::addColumn<QString>("shown");
        const QString cannotDoIt = u"امكان انجام عمليات مورد نظر وجود ندارد."_s;
        const QString noAnswer = u"پاسخي از سرويس دهنده دريافت نگرديد."_s;
        QTest::newRow("the server's shared message stands, with the file it names")
            << "server" << u"امکان باز کردن فايل وجود ندارد: BKDB14050315_9_5_0.db"_s << "num"
            << u"امکان باز کردن فايل وجود ندارد: BKDB14050315_9_5_0.db"_s;
        QTest::newRow("a window's message of the server stands")
            << "server" << u"كالاي مورد نظر موجود است"_s << "win" << u"كالاي مورد نظر موجود است"_s;
        QTest::newRow("the server's own message stands")
            << "server" << u"وضعيت چك 50 توسط كاربر ديگري تغيير كرده است؛ وضعيت كنوني آن «وصول شده» است."_s
            << "srv" << u"وضعيت چك 50 توسط كاربر ديگري تغيير كرده است؛ وضعيت كنوني آن «وصول شده» است."_s;
        // A text without a catalogue's number is no message, whatever its
        // letters: a path under a Persian folder stays out.
        QTest::newRow("the server's text without a number")
            << "server"
            << u"Cannot open the database /home/u/حسابداري/DB/KORVALIS2.db: file is not a database"_s << ""
            << cannotDoIt;
        QTest::newRow("the client's own check of a call") << "args"
                                                          << "NewSelFactor has no parameter Foo"
                                                          << "" << cannotDoIt;
        QTest::newRow("a reply the client cannot read") << "proto"
                                                        << "Bad frame from the server: undecodable"
                                                        << "" << cannotDoIt;
        QTest::newRow("no answer in time") << "timeout"
                                           << "The server did not answer within 60 s"
                                           << "" << noAnswer;
        QTest::newRow("connection lost") << "connection"
                                         << "The connection to the server was lost"
                                         << "" << noAnswer;
        QTest::newRow("the client's own exception in Persian")
            << "" << u"تنظيمات در فايل «/home/u/حسابداري/a.ini» نوشته نشد."_s << "" << cannotDoIt;
        QTest::newRow("the client's own technical text")
            << ""
            << "Cannot write /home/u/John's Books/conf.ini and/or the key"
            << "" << cannotDoIt;
    }
    void shown()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, catalogue);
        if (code.isEmpty()) {
            QTEST(failureMessage(std::runtime_error(text.toStdString())), "shown");
            return;
        }
        QCborMap reply{{u"t"_s, u"err"_s}, {u"code"_s, code}, {u"msg"_s, text}};
        if (!catalogue.isEmpty())
            reply.insert(catalogue, 10);
        QTEST(failureMessage(ServerError(reply)), "shown");
        // A row of an apply is told the same way.
        if (code == u"server")
            QTEST(serverFailureMessage(ServerError(reply).failure()), "shown");
    }

    // The error frame's catalogue number and argument reach the window that
    // decides by them.
    void errorFrameCarriesTheCatalogueMessage()
    {
        const QCborMap reply{{u"t"_s, u"err"_s},    {u"id"_s, 4},   {u"code"_s, u"server"_s},
                             {u"msg"_s, u"پيام"_s}, {u"num"_s, 93}, {u"arg"_s, u"a.db"_s}};
        const ServerError e(reply);
        QCOMPARE(e.code(), u"server"_s);
        QCOMPARE(e.message(), u"پيام"_s);
        QCOMPARE(e.shared(), 93);
        QCOMPARE(e.window(), 0);
        QCOMPARE(e.argument(), u"a.db"_s);
        QCOMPARE(ServerError(QCborMap{{u"t"_s, u"err"_s}, {u"win"_s, 119}}).window(), 119);
        const ServerError own(QCborMap{{u"t"_s, u"err"_s},
                                       {u"srv"_s, 10},
                                       {u"arg"_s, u"50"_s},
                                       {u"args"_s, QCborArray{u"50"_s, u"وصول شده"_s}}});
        QCOMPARE(own.server(), 10);
        QCOMPARE(own.arguments(), (QStringList{u"50"_s, u"وصول شده"_s}));
        QVERIFY(own.catalogued());
    }
};

QTEST_GUILESS_MAIN(TstFailureMessages)
#include "tst_failuremessages.moc"
