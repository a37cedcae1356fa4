// What the operator reads of a failure: the server's refusals in the
// catalogue's words, never its English, and no path of the machine.

#include "client/shell/failuremessages.h"
#include "platform/core/wire/client.h"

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
        QTest::addColumn<QString>("code"); // the server's error code; empty: a failure of the client
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString noNextPeriod =
            u"امکان شناسائي دوره مالي بعد وجود ندارد.\r\r\nلطفا از وجوددوره مالي جديد اطمينان حاصل کنيد."_s;
        const QString cannotDoIt = u"امكان انجام عمليات مورد نظر وجود ندارد."_s;
        QTest::newRow("no next period named")
            << "server"
            << "The period /home/a/DB/KORVALIS1.db names no next period (info.NextAcc is empty)"
            << noNextPeriod;
        QTest::newRow("next period file missing")
            << "server"
            << "KORVALIS2.db is not a period file of /home/a/DB: the file does not exist" << noNextPeriod;
        QTest::newRow("other English of the server")
            << "server"
            << "Item 7 of /srv/k/DB/KORVALIS1.db has no mean cost (MidP)" << cannotDoIt;
        QTest::newRow("a refusal in Persian stands")
            << "server"
            << "سطح دسترسي شما اجازه مشاهده اطلاعات مورد نظر را نمي دهد"
            << "سطح دسترسي شما اجازه مشاهده اطلاعات مورد نظر را نمي دهد";
        QTest::newRow("no answer in time")
            << "timeout"
            << "The server did not answer within 60 s" << u"پاسخي از سرويس دهنده دريافت نگرديد."_s;
        QTest::newRow("client: path cut to its file")
            << ""
            << "Cannot write /home/a/.local/share/korvalis/Korvalis Setting.Ini"
            << "Cannot write Korvalis Setting.Ini";
        QTest::newRow("client: a path with blanks loses all its folders")
            << ""
            << "Cannot open /home/u/My Books/DB/KORVALIS2.db: disk I/O error"
            << "Cannot open KORVALIS2.db: disk I/O error";
        QTest::newRow("client: a quoted path ends at its quote")
            << ""
            << "Cannot read \"/home/u/My Books/Korvalis Setting.Ini\" now"
            << "Cannot read \"Korvalis Setting.Ini\" now";
        QTest::newRow("client: two paths in one text")
            << ""
            << "Cannot copy /home/u/My Books/BK/a b.db to /mnt/usb disk/c.db"
            << "Cannot copy a b.db to c.db";
        QTest::newRow("English of the server with Persian folders")
            << "server" << u"Cannot open /home/u/دفاتر من/DB/KORVALIS2.db: disk I/O error"_s << cannotDoIt;
        QTest::newRow("a Persian refusal loses the Persian folders of its path")
            << "server" << u"فايل /home/u/دفاتر من/DB/KORVALIS2.db پيدا نشد"_s
            << u"فايل KORVALIS2.db پيدا نشد"_s;
        QTest::newRow("client: dates and slashes in words stay") << ""
                                                                 << "1403/01/01 چک/بانک a / b"
                                                                 << "1403/01/01 چک/بانک a / b";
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
};

QTEST_GUILESS_MAIN(TstFailureMessages)
#include "tst_failuremessages.moc"
