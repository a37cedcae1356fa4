// What the operator reads of a failure: the server's answer as it was told
// (the catalogue's words, a file named by its name), no answer as message
// 101, and never a technical English text of either side.

#include "client/shell/failuremessages.h"
#include "platform/core/wire/client.h"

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
        QTest::addColumn<QString>("shown");
        const QString cannotDoIt = u"امكان انجام عمليات مورد نظر وجود ندارد."_s;
        const QString noAnswer = u"پاسخي از سرويس دهنده دريافت نگرديد."_s;
        QTest::newRow("the server's answer stands, with the file it names")
            << "server" << u"امکان باز کردن فايل وجود ندارد: BKDB14050315_9_5_0.db"_s
            << u"امکان باز کردن فايل وجود ندارد: BKDB14050315_9_5_0.db"_s;
        QTest::newRow("the client's own check of a call")
            << "args"
            << "NewSelFactor has no parameter Foo" << cannotDoIt;
        QTest::newRow("a reply the client cannot read")
            << "proto"
            << "Bad frame from the server: undecodable" << cannotDoIt;
        QTest::newRow("no answer in time") << "timeout"
                                           << "The server did not answer within 60 s" << noAnswer;
        QTest::newRow("connection lost") << "connection"
                                         << "The connection to the server was lost" << noAnswer;
        QTest::newRow("the client's own Persian")
            << "" << u"تنظيمات در فايل «a.ini» نوشته نشد."_s << u"تنظيمات در فايل «a.ini» نوشته نشد."_s;
        QTest::newRow("the client's own technical text")
            << ""
            << "Cannot write /home/u/John's Books/conf.ini and/or the key" << cannotDoIt;
    }
    void shown()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        if (code.isEmpty())
            QTEST(failureMessage(std::runtime_error(text.toStdString())), "shown");
        else
            QTEST(failureMessage(ServerError(code, text)), "shown");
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
    }
};

QTEST_GUILESS_MAIN(TstFailureMessages)
#include "tst_failuremessages.moc"
