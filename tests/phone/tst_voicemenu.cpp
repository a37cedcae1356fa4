// The voice menu on the simulated line: whole calls, each checked by the
// prompt lists handed to the player, the answer and hang-up and the call
// log; and the balance lookups while the server posts into the same period.

#include "common/core/home.h"
#include "common/core/spoken.h"
#include "phone/core/ackmenu.h"
#include "phone/core/dm1.h"
#include "phone/core/settings.h"
#include "platform/core/datasources.h"
#include "platform/core/line/linewave.h"
#include "platform/core/line/simline.h"
#ifdef KORVALIS_HAVE_SIP
#include "platform/sip/sipline.h"
#endif
#include "tests/support/serverfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

using namespace korvalis;
using namespace korvalis::test;
using namespace teldrum;

namespace {

// A tenth of a second of silence, 8 kHz 16-bit mono.
void writeSilence(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    // 1600 bytes of samples is a tenth of a second at 8000 samples a second of 2 bytes each: 8000
    // × 2 × 0.1 = 1600.
    const quint32 data = 1600;
    QByteArray w("RIFF");
    // Both lambdas append the value's bytes in the host's byte order. The WAV fields are
    // little-endian, so the header comes out right on a little-endian host.
    const auto u32 = [&](quint32 v) { w.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](quint16 v) { w.append(reinterpret_cast<const char *>(&v), 2); };
    // The RIFF size counts everything after its own field: the 44-byte header minus 8, plus the
    // data, so 36 + 1600 = 1636.
    u32(36 + data);
    w.append("WAVEfmt ");
    // The fmt chunk is 16 bytes long. Format 1 is plain PCM, and the next field is one channel.
    u32(16);
    u16(1);
    u16(1);
    // The byte rate is 8000 samples × 2 bytes = 16000, with a block align of 2 and 16 bits per
    // sample. These must agree with the data size above.
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    w.append("data");
    u32(data);
    // All-zero 16-bit samples are silence, so every prompt written here plays for its length and
    // is heard as nothing.
    w.append(QByteArray(data, '\0'));
    QFile f(path);
    // QVERIFY here only leaves this helper and marks the running test failed; the caller goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(w);
}

#ifdef KORVALIS_HAVE_SIP
// A tone of `ms` milliseconds and `quietMs` of silence after it, 8 kHz
// 16-bit mono: a prompt the caller of a SIP call can hear and measure.
void writeTone(const QString &path, int ms, int quietMs = 0)
{
    QByteArray data;
    // At 8 kHz there are 8 samples per millisecond, so a 300 ms tone has 2400 samples.
    for (int i = 0; i < 8 * ms; ++i) {
        // A 700 Hz sine at an amplitude of 8000 stays well inside the 16-bit range. The cast
        // through qint16 keeps the two's-complement bits for the byte split.
        const auto v = quint16(qint16(8000 * std::sin(2 * M_PI * 700 * i / 8000)));
        // The low byte goes first, so the samples are little-endian whatever the host order.
        data.append(char(v & 0xFF)).append(char(v >> 8));
    }
    // The trailing silence is 16 bytes per millisecond (8 samples × 2 bytes); 200 ms gives 3200
    // zero bytes.
    data.append(QByteArray(16 * quietMs, '\0'));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(lineWaveHeader(false, quint32(data.size())) + data);
}
#endif

// Writes each fixed prompt as Sound/<name>.Wav and each number word as Snd/<name>.wav. Every one
// is a tenth of a second of silence, so a call on the simulated line can play any of them.
void writePrompts()
{
    for (const char *n :
         {"Greeting1", "Menu",     "DisableOption", "CodKala", "EnterMoeen", "CodeKalaIs", "PriceIs",
          "RialIs",    "MojudiIs", "UnitIs",        "MoeenIs", "CreditIs",   "Bed",        "Bes",
          "Gardesh",   "Delay",    "wait1",         "beep",    "Bye",        "ring",       "About"})
        writeSilence(Home::path() + QStringLiteral("/Sound/%1.Wav").arg(QLatin1String(n)));
    // The number words are 0 to 19, each ten from 20 to 90 and each hundred from 100 to 900 in a
    // plain and a "_1" form, and the plain and "_1" forms of 1000, 1000000 and 1000000000. That
    // makes 20 + 16 + 18 + 6 = 60 files.
    QStringList snd;
    for (int i = 0; i <= 19; ++i)
        snd << QString::number(i);
    for (int i = 2; i <= 9; ++i)
        snd << QString::number(i * 10) << QStringLiteral("%1_1").arg(i * 10);
    for (int i = 1; i <= 9; ++i)
        snd << QString::number(i * 100) << QStringLiteral("%1_1").arg(i * 100);
    for (const char *s : {"1000", "1000000", "1000000000"})
        snd << QLatin1String(s) << QLatin1String(s) + QStringLiteral("_1");
    for (const QString &n : snd)
        writeSilence(Home::path() + QStringLiteral("/Snd/%1.wav").arg(n));
}

// The words of a prompt list as base names: ".\Snd\20_1.Wav;.\Snd\5.wav;" -> "20_1 5".
QString words(const QString &list)
{
    QStringList out;
    // Backslashes become slashes so QFileInfo on this platform sees the folder part.
    // completeBaseName drops only the last suffix: ".\Snd\20_1.Wav" → "./Snd/20_1.Wav" → "20_1".
    for (QString f : promptFiles(list)) {
        f.replace(u'\\', u'/');
        out << QFileInfo(f).completeBaseName();
    }
    return out.join(u' ');
}

// Puts PlayNum's list into the same space-separated base names that normalised() makes of the
// journal, so expected rows can be built from numbers.
QString num(qint64 v)
{
    return words(PlayNum(v));
}

// Same as num(), but for the list PlayPhone builds from a string of digits.
QString phone(const QString &digits)
{
    return words(PlayPhone(digits));
}

// "play" followed by the base names of the files handed to the player.
QString play(const QStringList &parts)
{
    return QStringLiteral("play ") + parts.join(u' ');
}

// Journal entries that begin with "play " hold full file paths, one per word; each is cut to its
// base name so the journal can be compared with lists built by play(). Every other entry (answer,
// stop, hang up, notes) is kept as it stands.
QStringList normalised(const QStringList &journal)
{
    QStringList out;
    for (const QString &e : journal) {
        if (!e.startsWith(QLatin1String("play "))) {
            out << e;
            continue;
        }
        QStringList names;
        // mid(5) skips "play ". Splitting on spaces relies on the played paths holding no spaces.
        for (const QString &f : e.mid(5).split(u' '))
            names << QFileInfo(f).completeBaseName();
        out << play(names);
    }
    return out;
}

// Thirty rounds of event processing let queued signals and zero-delay work run before the next
// script step or check.
void settle()
{
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

// Records each ring with its caller and each close. showing is true from ring() until closeCall(),
// or until the "op" step clears it before the menu is told the operator's answer.
class FakeDesk : public IOperatorDesk
{
public:
    bool isShowing() const override { return showing; }
    void ring(const QString &caller) override
    {
        showing = true;
        rang << caller;
    }
    void closeCall() override
    {
        showing = false;
        ++closed;
    }
    bool showing = false;
    QStringList rang;
    int closed = 0;
};

const QString kItem13 = QStringLiteral("6260001234567");

} // namespace

class TstVoiceMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void calls_data();
    void calls();
    void balancesWhileTheServerPosts();
    void theKeyRingHolds49Keys();
    void callOverSip_data();
    void callOverSip();
    void cleanupTestCase();

private:
    // Runs one statement on the server fixture's database; the rows it returns are not used here.
    void sql(const QString &statement) { m_fx.rows(statement); }

    // The server fixture owns the database file that each row starts afresh in init().
    VoucherFixture m_fx;
    // The data module every menu in these tests reads items, balances and the call log through. It
    // is reconnected where a test changes the data source.
    TDM1 m_dm;
};

void TstVoiceMenu::initTestCase()
{
    QString error;
    // The fixture starts before anything else so its database exists when the data module
    // connects.
    QVERIFY2(m_fx.start(1, &error), qPrintable(error));
    // Prompts are written once for all tests; callOverSip replaces three of them with tones and
    // writes them back as silence when it ends.
    writePrompts();
    QVERIFY2(m_dm.Connect(QString(), &error), qPrintable(error));
}

void TstVoiceMenu::cleanupTestCase()
{
    // The data module closes before the fixture stops, so no connection is left on a database that
    // is going away.
    m_dm.Close();
    m_fx.stop();
}

void TstVoiceMenu::init()
{
    // init runs before every test and every data row. Each starts on a fresh database whose data
    // source points at it, with an empty report, so the log checks see only that row's calls.
    QVERIFY(m_fx.freshDb());
    QVERIFY(DataSources().setDbq(DataSources::Veltraxon, m_fx.dbPath()));
    QVERIFY(m_dm.ClearReport(QStringLiteral("Report")));
    // Items: a 13-digit barcode; one whose barcode is the lower 32 bits of it
    // (it must not answer for the long one); one stored with leading zeros.
    sql("INSERT INTO Storage (ItemID, ItemName, SelPrice) VALUES (1, 'a', 25000), (2, 'b', 999), (3, 'c', "
        "1500)");
    // Item 1 answers to the 13-digit code, item 2 to the shorter one and item 3 to '00042'.
    sql("INSERT INTO BarCode (BarCode, ItemID) VALUES ('6260001234567', 1), ('2233884295', 2), ('00042', 3)");
    // Item 1's stock is 2.4 + 1.0 = 3.4, said as 3 in the first row. Item 2 has 7. Item 3 has no
    // rows and is said as 0.
    sql("INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 2.4), (1, 2, 1.0), (2, 1, 7)");
    // An item sold beyond its stock: 2 in one storage, -5 in another.
    sql("INSERT INTO Storage (ItemID, ItemName, SelPrice) VALUES (5, 'e', 800)");
    sql("INSERT INTO BarCode (BarCode, ItemID) VALUES ('555', 5)");
    // Item 5's stock is 2 + (-5) = -3. The expected prompt says 3 followed by "Bed".
    sql("INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (5, 1, 2), (5, 2, -5)");
    // Parties: 105 with four movements, 7 with one.
    sql("INSERT INTO Customers (CID, CName, MoienNo, Code) VALUES (2, 'x', 5001, '105'), (3, 'y', 5002, "
        "'7')");
    // The Date1 values order the movements. Vouchers 2 and 3 share a date, and 4 and 1 are older.
    sql("INSERT INTO Account (SanadNum, Date1) VALUES (1, 14050301), (2, 14050310), (3, 14050310), (4, "
        "14050305), "
        "(5, 14050302)");
    // Party 105 (5001) totals 1000 - 300 + 700 + 50 = 1450, said as 1450 "Bed". The expected list
    // names the three latest by Date1: voucher 3 (700), then 2 (-300), then 4 (50). Party 7 (5002)
    // has only -200: 200 "Bes", with 0 for the missing second and third.
    sql("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (1, 1, 5001, 1000), (2, 1, 5001, "
        "-300), "
        "(3, 1, 5001, 700), (4, 1, 5001, 50), (5, 1, 5002, -200)");
    // A party whose balance is the smallest 64-bit amount.
    sql("INSERT INTO Customers (CID, CName, MoienNo, Code) VALUES (4, 'w', 5003, '999')");
    // The smallest 64-bit value is passed as a bound value with the statement rather than written
    // into its text.
    m_fx.rows(
        QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (5, 2, 5003, ?)"),
        {std::numeric_limits<qint64>::min()});
}

void TstVoiceMenu::calls_data()
{
    // Each letter in options turns one thing on for the row; the letters can be combined, as in
    // "PMBD".
    QTest::addColumn<QString>("options"); // P price, M stock, B balance, O operator, A about, F answer
                                          // fails, D no db, X the greeting and the word 5 missing
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("log");

    // These are the journal entries the rows are built from. Each prompt is written as play() with
    // base names, as normalised() turns the journal into.
    const QString answer = QStringLiteral("answer");
    const QString greet = play({"Greeting1"});
    const QString menu = play({"Menu"});
    const QString stop = QStringLiteral("stop");
    const QString bye = play({"Bye"});
    const QString hangUp = QStringLiteral("hang up");
    const QString codKala = play({"CodKala"});
    const QString moeen = play({"EnterMoeen"});
    const QString disabled = play({"DisableOption"});

    // Key 1 stops the menu and asks for a code. Each code ended by * stops that prompt and plays
    // the item's figures, and the next "done" ends them so the code prompt plays again. The log
    // rows are Code:Kind:CallerID, with kind 1 for item lookups.
    QTest::newRow("price with stock, next code, * to the menu, 0")
        << "PM"
        << "0912"
        << "done|keys 1|keys 6260001234567*|done|keys 2233884295*|keys *|keys 0|done"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       codKala,
                       stop,
                       play({"CodeKalaIs", num(6260001234567), "Delay", "PriceIs", num(25000), "RialIs",
                             "MojudiIs", num(3), "UnitIs"}),
                       codKala,
                       stop,
                       play({"CodeKalaIs", num(2233884295), "Delay", "PriceIs", num(999), "RialIs",
                             "MojudiIs", num(7), "UnitIs"}),
                       stop,
                       menu,
                       stop,
                       bye,
                       hangUp}
        << QStringList{"6260001234567:1:0912", "2233884295:1:0912"};

    // The code 4#2 is logged as typed, while the prompt says 42 with item 3's price of 1500. With
    // M on and key 2, stock comes before price.
    QTest::newRow("stock with price, leading zeros, # kept in the code, remote hang-up")
        << "PM"
        << "0912"
        << "done|keys 2|keys 4#2*|hangup"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       codKala,
                       stop,
                       play({"CodeKalaIs", num(42), "Delay", "MojudiIs", num(0), "UnitIs", "PriceIs",
                             num(1500), "RialIs"}),
                       stop,
                       "caller hangs up",
                       hangUp}
        << QStringList{"4#2:1:0912"};

    // Both orders of price and stock end the stock figure with "Bed" for item 5's -3.
    QTest::newRow("stock below zero: its size and the debtor's word, by stock and by price")
        << "PM"
        << "0912"
        << "done|keys 2|keys 555*|done|keys *|keys 1|keys 555*|hangup"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       codKala,
                       stop,
                       play({"CodeKalaIs", num(555), "Delay", "MojudiIs", num(3), "UnitIs", "Bed", "PriceIs",
                             num(800), "RialIs"}),
                       codKala,
                       stop,
                       menu,
                       stop,
                       codKala,
                       stop,
                       play({"CodeKalaIs", num(555), "Delay", "PriceIs", num(800), "RialIs", "MojudiIs",
                             num(3), "UnitIs", "Bed"}),
                       stop,
                       "caller hangs up",
                       hangUp}
        << QStringList{"555:1:0912", "555:1:0912"};

    // No caller id is logged as 13 dashes. An unknown code still says the code, and a price of 0.
    QTest::newRow("unknown item says 0; price without stock")
        << "P"
        << ""
        << "done|keys 1|keys 55*|done|keys *|keys 0|done"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       codKala,
                       stop,
                       play({"CodeKalaIs", num(55), "Delay", "PriceIs", num(0), "RialIs"}),
                       codKala,
                       stop,
                       menu,
                       stop,
                       bye,
                       hangUp}
        << QStringList{"55:1:-------------"};

    // Without Sound/Greeting1.Wav and Snd/5.wav: the menu follows at once,
    // and 25 is said as "twenty-and".
    QTest::newRow("a missing greeting and number word are skipped, not the list")
        << "PX"
        << "0912"
        << "keys 1|keys 25*|done|keys *|keys 0|done"
        << QStringList{answer,  menu, stop,
                       codKala, stop, play({"CodeKalaIs", "20_1", "Delay", "PriceIs", num(0), "RialIs"}),
                       codKala, stop, menu,
                       stop,    bye,  hangUp}
        << QStringList{"25:1:0912"};

    // The second party is typed as 0007 and logged as 0007, matched to Code '7'. Balance lookups
    // log kind 0.
    QTest::newRow("balance with last movements, then * back to the menu")
        << "B"
        << "021"
        << "done|keys 3|keys 105*|keys *|keys 3|keys 0007*|done|keys *|keys 0|done"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       moeen,
                       stop,
                       play({"MoeenIs", phone("105"), "Delay",   "CreditIs", num(1450), "Bed",   "Gardesh",
                             num(1),    "Delay",      num(700),  "Bed",      "Gardesh", num(2),  "Delay",
                             num(300),  "Bes",        "Gardesh", num(3),     "Delay",   num(50), "Bed"}),
                       stop,
                       menu,
                       stop,
                       moeen,
                       stop,
                       play({"MoeenIs", phone("0007"), "Delay",   "CreditIs", num(200),  "Bes",  "Gardesh",
                             num(1),    "Delay",       num(200),  "Bes",      "Gardesh", num(2), "Delay",
                             num(0),    "Bes",         "Gardesh", num(3),     "Delay",   num(0), "Bes"}),
                       moeen,
                       stop,
                       menu,
                       stop,
                       bye,
                       hangUp}
        << QStringList{"105:0:021", "0007:0:021"};

    // The magnitude of the smallest qint64, 9223372036854775808, is one more than the largest,
    // which ends in 7. Its last word is the single digit "7", so chopping one character and adding
    // '8' gives the expected words.
    QString smallest = num(std::numeric_limits<qint64>::max());
    smallest.chop(1);
    smallest += u'8';
    QTest::newRow("the smallest 64-bit balance is said in full")
        << "B"
        << "021"
        << "done|keys 3|keys 999*|hangup"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       moeen,
                       stop,
                       play({"MoeenIs", phone("999"), "Delay",   "CreditIs", smallest,  "Bes",  "Gardesh",
                             num(1),    "Delay",      smallest,  "Bes",      "Gardesh", num(2), "Delay",
                             num(0),    "Bes",        "Gardesh", num(3),     "Delay",   num(0), "Bes"}),
                       stop,
                       "caller hangs up",
                       hangUp}
        << QStringList{"999:0:021"};

    // A key pressed during the greeting stops it, and the menu is then stopped at once by the same
    // waiting key, giving greet, stop, menu, stop before the code prompt.
    QTest::newRow("a key during the greeting")
        << "P"
        << "0912"
        << "keys 1|hangup"
        << QStringList{answer, greet, stop, menu, stop, codKala, stop, "caller hangs up", hangUp}
        << QStringList{};

    // # and keys 1, 4 and 5 with their options off each play the disabled prompt. Without a stop
    // before it, the menu had already finished.
    QTest::newRow("# and options that are off give the disabled option")
        << ""
        << "0912"
        << "done|keys #|done|keys 1|keys 4|keys 5|done|keys 0|done"
        << QStringList{answer, greet,    menu, stop, disabled, menu,     stop, disabled, stop, menu,
                       stop,   disabled, stop, menu, stop,     disabled, menu, stop,     bye,  hangUp}
        << QStringList{};

    QTest::newRow("about") << "A"
                           << "0912"
                           << "done|keys 5|done|keys 0|done"
                           << QStringList{answer, greet, menu, stop, play({"About"}), menu, stop, bye, hangUp}
                           << QStringList{};

    // After the menu finishes, 15 ticks are not enough; the 16th plays the goodbye. The note in
    // the journal shows where the first 15 ended.
    QTest::newRow("idle goodbye 16 ticks after the menu ended")
        << ""
        << "0912"
        << "done|done|tick 15|note 15 ticks|tick 1|done"
        << QStringList{answer, greet, menu, "15 ticks", bye, hangUp} << QStringList{};

    // Thirty ticks while the menu is still playing bring no goodbye. Counting starts when it
    // finishes, so 16 more ticks are needed.
    QTest::newRow("idle goodbye waits while a prompt plays")
        << ""
        << "0912"
        << "done|tick 30|note still playing|done|tick 16|done"
        << QStringList{answer, greet, menu, "still playing", bye, hangUp} << QStringList{};

    // After a busy tone the next tick hangs up without a goodbye.
    QTest::newRow("busy tone at the next tick")
        << ""
        << "0912"
        << "done|busy|tick 1" << QStringList{answer, greet, menu, stop, hangUp} << QStringList{};

    QTest::newRow("remote hang-up during the greeting")
        << ""
        << "0912"
        << "hangup" << QStringList{answer, greet, stop, "caller hangs up", hangUp} << QStringList{};

    // With F the answer fails, no prompt plays, and the call ends only when the caller hangs up.
    QTest::newRow("answer failure") << "F"
                                    << "0912"
                                    << "hangup" << QStringList{"answer failed", "caller hangs up", "hang up"}
                                    << QStringList{};

    // With D the data source points at a missing file. Both lookups play the disabled prompt and
    // log nothing.
    QTest::newRow("a database error gives the disabled option, not 0")
        << "PMBD"
        << "0912"
        << "done|keys 1|keys 12*|done|keys *|keys 3|keys 105*|done|keys *|keys 0|done"
        << QStringList{answer, greet, menu, stop,     codKala, stop, disabled, codKala, stop, menu,
                       stop,   moeen, stop, disabled, moeen,   stop, menu,     stop,    bye,  hangUp}
        << QStringList{};

    // The recording's name is the key pressed during the beep (none here), "-", the caller id
    // without its space and dash, and the fixed clock's date and time without zero padding. It
    // ends on the 31st tick after it began.
    QTest::newRow("a recording ends 31 ticks after it began")
        << ""
        << "+98 912-555"
        << "done|keys 6|done|tick 30|note 30 ticks|tick 1|done"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       play({"beep"}),
                       "record Messages/-+98912555 2026-1-2 3-4-5 0.wav",
                       "30 ticks",
                       "stop recording",
                       bye,
                       hangUp}
        << QStringList{};

    // The 300-digit caller id is kept to its first 64 characters in the recording's name.
    const QString longCaller = QString(QStringLiteral("0912345678")).repeated(30);
    QTest::newRow("a caller id of 300 digits is shortened in the recording's name")
        << "" << longCaller << "done|keys 6|done|hangup"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       play({"beep"}),
                       "record Messages/-" + longCaller.left(64) + " 2026-1-2 3-4-5 0.wav",
                       "stop recording",
                       "caller hangs up",
                       hangUp}
        << QStringList{};

    // Key 9 during the beep stops it, starts the recording, and leads the recording's name.
    QTest::newRow("a key during the beep starts the recording and is in its name")
        << ""
        << "0912"
        << "done|keys 6|keys 9|hangup"
        << QStringList{answer,
                       greet,
                       menu,
                       stop,
                       play({"beep"}),
                       stop,
                       "record Messages/9-0912 2026-1-2 3-4-5 0.wav",
                       "stop recording",
                       "caller hangs up",
                       hangUp}
        << QStringList{};

    // Key 4 rings the desk and plays wait1. Key 5 and 40 ticks meanwhile leave the journal
    // unchanged, and answer 1 from the desk ends with a stop and hang-up without a goodbye.
    QTest::newRow("operator takes the call; keys meanwhile are not executed")
        << "O"
        << "0912"
        << "done|keys 4|keys 5|tick 40|op 1"
        << QStringList{answer, greet, menu, stop, play({"wait1"}), stop, hangUp} << QStringList{};

    // Answer 2 from the desk plays the goodbye and hangs up.
    QTest::newRow("operator refuses")
        << "O"
        << "0912"
        << "done|keys 4|done|op 2|done"
        << QStringList{answer, greet, menu, stop, play({"wait1"}), bye, hangUp} << QStringList{};

    QTest::newRow("caller hangs up while the operator rings")
        << "O"
        << "0912"
        << "done|keys 4|hangup"
        << QStringList{answer, greet, menu, stop, play({"wait1"}), stop, "caller hangs up", hangUp}
        << QStringList{};
}

void TstVoiceMenu::calls()
{
    QFETCH(QString, options);
    QFETCH(QString, caller);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, log);

    // D points the data source at a file that does not exist. The reconnect below makes the data
    // module take up whichever source is now set.
    if (options.contains(u'D'))
        QVERIFY(
            DataSources().setDbq(DataSources::Veltraxon, Home::path() + QStringLiteral("/DB/missing.db")));
    m_dm.Close();
    QString error;
    QVERIFY2(m_dm.Connect(QString(), &error), qPrintable(error));
    const QStringList hidden{Home::path() + QStringLiteral("/Sound/Greeting1.Wav"),
                             Home::path() + QStringLiteral("/Snd/5.wav")};
    // The destructor puts hidden files back even when a QVERIFY returns early, so later rows find
    // Greeting1 and 5 again.
    struct Restore
    {
        QStringList files;
        ~Restore()
        {
            for (const QString &f : files)
                QFile::rename(f + QStringLiteral(".away"), f);
        }
    } restore;
    if (options.contains(u'X')) {
        for (const QString &f : hidden)
            QVERIFY(QFile::rename(f, f + QStringLiteral(".away")));
        restore.files = hidden;
    }

    // Each option letter switches one menu branch on. M1Enable and the greeting are on in every
    // row.
    Settings settings;
    settings.Greeting = kDefaultGreeting;
    settings.M1Enable = true;
    settings.Price = options.contains(u'P');
    settings.Mojudi = options.contains(u'M');
    settings.SMandeh = options.contains(u'B');
    settings.Operator = options.contains(u'O');
    if (options.contains(u'A'))
        settings.About = QStringLiteral(".\\Sound\\About.Wav");
    // The ticks counter goes to the menu, and the tick step raises it by one before each CheckIdle
    // call.
    qint64 ticks = 0;
    const int today = 14050320;

    SimLine line(SimLine::standardDevices());
    line.setJournalRoot(Home::path());
    // With F the line refuses to answer with this code and text. The menu is expected to emit
    // lineError exactly once.
    if (options.contains(u'F'))
        line.setAnswerFailure(0x80000048u, QStringLiteral("operation unavailable"));
    QVERIFY(line.open(0));
    TAckMenu menu(m_dm, line, settings, ticks, today);
    FakeDesk desk;
    menu.setOperatorDesk(&desk);
    // A fixed clock makes the recording names in the expected lists predictable.
    menu.setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
    QSignalSpy lineErrors(&menu, &TAckMenu::lineError);
    QSignalSpy problems(&menu, &TAckMenu::problem);

    QVERIFY(line.offerCall(caller));
    settle();
    // Steps are verb and argument separated by |. Each step is followed by settle() so the menu's
    // reaction is in the journal before the next step.
    for (const QString &step : script.split(u'|', Qt::SkipEmptyParts)) {
        const QString verb = step.section(u' ', 0, 0);
        const QString arg = step.section(u' ', 1);
        if (verb == QLatin1String("done")) {
            // finish() ends the prompt now playing and fails if none plays. This proves the
            // script's idea of what is playing matches the menu's.
            QVERIFY2(line.simPlayer().finish(), qPrintable(QStringLiteral("nothing plays at: ") + step));
        } else if (verb == QLatin1String("keys")) {
            line.pressKeys(arg);
        } else if (verb == QLatin1String("tick")) {
            for (int i = 0; i < arg.toInt(); ++i) {
                ++ticks;
                menu.CheckIdle();
                settle();
            }
        } else if (verb == QLatin1String("hangup")) {
            line.remoteHangUp();
        } else if (verb == QLatin1String("busy")) {
            line.signalBusy();
        } else if (verb == QLatin1String("op")) {
            // The op step requires the desk to be ringing. It clears showing as a real desk would
            // before passing the answer code to the menu.
            QVERIFY(desk.showing);
            desk.showing = false;
            menu.OperatorAnswered(arg.toInt());
        } else if (verb == QLatin1String("note")) {
            line.note(arg);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        settle();
    }

    // On a mismatch the whole normalised journal is printed first, since QCOMPARE on lists shows
    // only the first difference.
    if (normalised(line.journal()) != expected)
        qWarning().noquote() << normalised(line.journal()).join(QStringLiteral("\n"));
    QCOMPARE(normalised(line.journal()), expected);
    QStringList rows;
    // The range 0 to 99999999 takes in every eight-digit date, so the report holds all of this
    // row's rows.
    for (const ReportRow &r : m_dm.GetReport(0, 99999999))
        rows << QStringLiteral("%1:%2:%3").arg(r.Code).arg(int(r.Kind)).arg(r.CallerID);
    QCOMPARE(rows, log);
    for (const ReportRow &r : m_dm.GetReport(0, 99999999))
        QCOMPARE(r.Date1, today);

    // Every call has ended and left the line free.
    QCOMPARE(menu.State, -1);
    QCOMPARE(line.callState(), ILine::CallState::Idle);
    // Only a failed answer may emit lineError; any other line error in a row fails it.
    QCOMPARE(lineErrors.size(), options.contains(u'F') ? 1 : 0);
    if (options.contains(u'D'))
        QVERIFY(!problems.isEmpty());
    if (options.contains(u'X')) {
        QCOMPARE(problems.size(), 2); // each missing file said once
        QVERIFY2(problems.at(1).first().toString().contains(QLatin1String("Snd/5.wav")),
                 qPrintable(problems.at(1).first().toString()));
    }
    if (options.contains(u'O'))
        QCOMPARE(desk.rang, QStringList{caller});
    for (const QString &e : line.journal()) {
        if (e.startsWith(QLatin1String("record ")))
            QVERIFY2(QFileInfo(Home::path() + u'/' + e.mid(7)).size() > 44, qPrintable(e));
    }
}

// The server posts vouchers with two rows on the party's account while the
// line asks for the party's balance again and again: every balance heard is
// one of a committed state (whole vouchers only) and never goes back.
void TstVoiceMenu::balancesWhileTheServerPosts()
{
    // Party 4242 is on account 1001, the account the poster thread's vouchers move. The data
    // module reconnects after the insert.
    sql("INSERT INTO Customers (CID, CName, MoienNo, Code) VALUES (9, 'z', 1001, '4242')");
    m_dm.Close();
    QString error;
    QVERIFY2(m_dm.Connect(QString(), &error), qPrintable(error));

    constexpr int kVouchers = 40;
    std::atomic<int> posted{0};
    std::atomic<bool> failed{false};
    // The poster uses its own login to the server and saves 40 vouchers. Each holds +150 and -50
    // on 1001 and -100 on 1701, so 1001 rises by 100 a voucher. A failure is kept in an atomic and
    // checked after join().
    std::thread poster([&] {
        auto c = m_fx.login(1);
        for (int i = 0; i < kVouchers; ++i) {
            const QVariant n = saveCatch(*c, {{1, 1001, 0, QStringLiteral("150"), QStringLiteral("a")},
                                              {2, 1001, 0, QStringLiteral("-50"), QStringLiteral("b")},
                                              {3, 1701, 0, QStringLiteral("-100"), QStringLiteral("c")}});
            // A voucher number of zero or less from saveCatch counts as a failed posting.
            if (n.toInt() <= 0)
                failed = true;
            ++posted;
        }
    });

    Settings settings;
    settings.Greeting = kDefaultGreeting;
    settings.M1Enable = true;
    settings.SMandeh = true;
    qint64 ticks = 0;
    const int today = 14050320;
    SimLine line(SimLine::standardDevices());
    line.setJournalRoot(Home::path());
    QVERIFY(line.open(0));
    TAckMenu menu(m_dm, line, settings, ticks, today);
    QVERIFY(line.offerCall(QStringLiteral("0912")));
    settle();
    // Key 3 enters the balance branch once. After each answer the party prompt plays again, so
    // each later "4242*" is a new lookup.
    line.pressKeys(QStringLiteral("3"));
    settle();

    // The words of every committed balance.
    QHash<QString, int> committed;
    // Committed balances are 0, 100, …, 4000. A reader that saw the +150 row of a voucher without
    // its -50 would hear 150 and fail the lookup below.
    for (int k = 0; k <= kVouchers; ++k)
        committed.insert(num(100 * k), k);

    int last = -1;
    int asked = 0;
    bool done = false;
    while (!done) {
        // done is read before the request, so one more lookup follows the last posting and must
        // hear 4000.
        done = posted == kVouchers; // one more after the last posting
        line.clearJournal();
        line.pressKeys(QStringLiteral("4242*"));
        settle();
        const QStringList j = normalised(line.journal());
        QVERIFY(!j.isEmpty());
        const QString heard = j.last();
        QVERIFY2(heard.startsWith(QLatin1String("play MoeenIs")), qPrintable(heard));
        // The figure runs from after "CreditIs " to the first " Bed" or " Bes". The number words
        // hold neither, so the earlier of the two marks its end.
        const qsizetype from = heard.indexOf(QLatin1String("CreditIs ")) + 9;
        qsizetype end = heard.indexOf(QLatin1String(" Bed"), from);
        const qsizetype bes = heard.indexOf(QLatin1String(" Bes"), from);
        if (end < 0 || (bes >= 0 && bes < end))
            end = bes;
        const QString figure = heard.mid(from, end - from);
        QVERIFY2(committed.contains(figure), qPrintable(QStringLiteral("not a committed balance: ") + heard));
        const int k = committed.value(figure);
        // Balances may repeat between postings but never fall back to an earlier voucher count.
        QVERIFY2(k >= last, "a balance went back");
        last = k;
        ++asked;
    }
    poster.join();
    QVERIFY(!failed);
    QCOMPARE(last, kVouchers);
    QVERIFY(asked > 1);
    // Each lookup logs one report row, so the row count equals the number of requests.
    QCOMPARE(m_dm.GetReport(0, 99999999).size(), asked);
}

// Keys wait in a ring of 50 slots, one always free: the 50th waiting key is
// dropped and does not count as the last key.
void TstVoiceMenu::theKeyRingHolds49Keys()
{
    Settings settings;
    qint64 ticks = 0;
    const int today = 0;
    SimLine line;
    TAckMenu menu(m_dm, line, settings, ticks, today); // idle: keys are only stored
    // i % 10 gives the digits 0 to 9 repeated, 49 keys in all, filling every usable slot.
    for (int i = 0; i < 49; ++i)
        menu.DigitReceived(QChar(u'0' + i % 10));
    // The 50th key has no free slot; it must be dropped, so the string read back holds no '*'.
    menu.DigitReceived(u'*');
    QString kept;
    while (menu.HasDigits())
        kept += menu.PopDigit();
    QCOMPARE(kept.size(), 49);
    QVERIFY(!kept.contains(u'*'));
    // Once the ring is empty, PopDigit returns a null QChar.
    QCOMPARE(menu.PopDigit(), QChar());
}

void TstVoiceMenu::callOverSip_data()
{
    QTest::addColumn<QString>("keys");
    // hangUpAfter is in milliseconds after the answer, and 0 means the program hangs up. heard is
    // the expected list of loud stretches in 20 ms frames.
    QTest::addColumn<int>("hangUpAfter"); // ms after the answer; 0: the program hangs up
    QTest::addColumn<QList<int>>("heard");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("message");

    // The greeting is 15 frames of 20 ms, the menu 20, the goodbye 25.
    QTest::newRow("a price and a balance, # and 0 goodbye")
        << "1|6260001234567*|*|3|105*|*|#|0" << 0 << QList<int>{15, 20, 20, 20, 20, 25}
        << QStringList{"6260001234567:1:09121234567", "105:0:09121234567"} << false;
    // The caller hangs up 4 seconds after the answer, having heard only the greeting and menu. Key
    // 6's recording must be the one file in Messages.
    QTest::newRow("a message through key 6, then the caller hangs up")
        << "6" << 4000 << QList<int>{15, 20} << QStringList{} << true;
}

// Real calls on a SIP line over the loopback interface: sipcaller presses
// the keys as RFC 4733 events with pauses between them. The greeting, the
// menu and the goodbye are tones of their own lengths, every other prompt
// silence, so the stretches of sound the caller hears tell which prompts
// reached it, whole and in order; the caller's own voice is a tone, which a
// recorded message must hold.
void TstVoiceMenu::callOverSip()
{
#ifndef KORVALIS_HAVE_SIP
    QSKIP("built without libre (Debian libre-dev): no SIP line; run scripts/setup");
#else
    QFETCH(QString, keys);
    QFETCH(int, hangUpAfter);
    QFETCH(QList<int>, heard);
    QFETCH(QStringList, log);
    QFETCH(bool, message);

    const QString sound = Home::path() + QStringLiteral("/Sound/");
    // The greeting's own silence keeps it apart from the menu that follows.
    writeTone(sound + QStringLiteral("Greeting1.Wav"), 300, 200);
    writeTone(sound + QStringLiteral("Menu.Wav"), 400);
    writeTone(sound + QStringLiteral("Bye.Wav"), 500);
    // The three prompts go back to silence when this row ends, as the calls rows expect.
    const auto restore = qScopeGuard([&] {
        for (const char *n : {"Greeting1", "Menu", "Bye"})
            writeSilence(sound + QLatin1String(n) + QStringLiteral(".Wav"));
    });
    QDir messages(Home::path() + QStringLiteral("/Messages"));
    // Messages is emptied so the file count below belongs only to this row.
    messages.removeRecursively();

    Settings settings;
    settings.Greeting = kDefaultGreeting;
    settings.M1Enable = true;
    settings.Price = true;
    settings.SMandeh = true;
    qint64 ticks = 0;
    const int today = 14050320;

    // A free port is found by a probe and then taken by the line; another
    // test running meanwhile may take it first, so a few ports are tried.
    std::unique_ptr<SipLine> opened;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        QUdpSocket probe;
        // Binding port 0 lets the system choose a free port. The probe closes before the line
        // opens so the line can bind that same port.
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        SipAccount account;
        account.localAddress = QStringLiteral("127.0.0.1");
        account.localPort = probe.localPort();
        probe.close();
        opened = std::make_unique<SipLine>(QList<SipAccount>{account});
        opened->setRingInterval(100);
        if (!opened->open(0)) {
            qInfo("%s", qPrintable(opened->lastErrorText()));
            opened.reset();
        }
    }
    // All five tries failing leaves opened empty, and each failure's text has been logged.
    QVERIFY2(opened, "no free port for the SIP line after five tries");
    SipLine &line = *opened;
    TAckMenu menu(m_dm, line, settings, ticks, today);
    FakeDesk desk;
    menu.setOperatorDesk(&desk);
    // Any line fault during the call fails the test at the end. The disconnected spy shows when
    // the call is over.
    QSignalSpy faults(&line, &ILine::lineFault);
    QSignalSpy ends(&line, &ILine::disconnected);

    QProcess caller;
    // The target uses the port the line really opened. The --from number is the caller id the log
    // rows must show.
    QStringList args{QStringLiteral("--target"),
                     QStringLiteral("sip:teldrum@127.0.0.1:%1").arg(line.accounts().value(0).localPort),
                     QStringLiteral("--from"),
                     QStringLiteral("09121234567"),
                     QStringLiteral("--key-delay"),
                     QStringLiteral("1500"),
                     QStringLiteral("--key-length"),
                     QStringLiteral("60"),
                     QStringLiteral("--key-gap"),
                     QStringLiteral("2500"),
                     QStringLiteral("--keys"),
                     keys,
                     QStringLiteral("--timeout"),
                     QStringLiteral("60000")};
    if (hangUpAfter > 0)
        args << QStringLiteral("--hangup-after") << QString::number(hangUpAfter);
    caller.start(QStringLiteral(SIPCALLER_PATH), args);
    QVERIFY2(caller.waitForStarted(), qPrintable(caller.errorString()));
    // The menu runs on this event loop while the call goes on.
    QTRY_VERIFY_WITH_TIMEOUT(caller.state() == QProcess::NotRunning, 60000);
    // The line must report the call's end within 5 s of the caller exiting.
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 5000);
    QMap<QString, QString> report;
    // Each output line of the caller is a key and a value split at the first space; lines without
    // a space are skipped.
    for (const QByteArray &l : caller.readAllStandardOutput().split('\n'))
        if (l.contains(' '))
            report.insert(QString::fromLatin1(l.left(l.indexOf(' '))),
                          QString::fromLatin1(l.mid(l.indexOf(' ') + 1)));

    QCOMPARE(report.value(QStringLiteral("established")), QStringLiteral("1"));
    // Either the goodbye hung up, or the caller did.
    QCOMPARE(report.value(QStringLiteral("bye-received")),
             hangUpAfter ? QStringLiteral("0") : QStringLiteral("1"));
    const QStringList runs = report.value(QStringLiteral("loud-runs")).split(u',');
    const QString shown = QStringLiteral("stretches of sound: ") + runs.join(u',');
    // The count of loud stretches must match exactly. Each length may differ from the expected
    // frames by at most 2 (40 ms).
    QVERIFY2(runs.size() == heard.size(), qPrintable(shown));
    for (int i = 0; i < runs.size(); ++i)
        QVERIFY2(std::abs(runs[i].toInt() - heard[i]) <= 2, qPrintable(shown));

    QStringList rows;
    for (const ReportRow &r : m_dm.GetReport(0, 99999999))
        rows << QStringLiteral("%1:%2:%3").arg(r.Code).arg(int(r.Kind)).arg(r.CallerID);
    QCOMPARE(rows, log);

    const QFileInfoList recorded = messages.entryInfoList(QDir::Files);
    QCOMPARE(recorded.size(), message ? 1 : 0);
    if (message) {
        // 16-bit PCM, 8 kHz, mono, about two seconds of the caller's tone.
        QFile f(recorded.first().filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray w = f.readAll();
        QVERIFY(w.size() > 44);
        // Header offsets: format at 20 (1 is PCM), channels at 22, rate at 24, bits per sample at
        // 34 and data size at 40. The data size must equal every byte after the 44-byte header.
        QCOMPARE(qFromLittleEndian<quint16>(w.constData() + 20), quint16(1));
        QCOMPARE(qFromLittleEndian<quint16>(w.constData() + 22), quint16(1));
        QCOMPARE(qFromLittleEndian<quint32>(w.constData() + 24), quint32(8000));
        QCOMPARE(qFromLittleEndian<quint16>(w.constData() + 34), quint16(16));
        const qint64 samples = (w.size() - 44) / 2;
        QCOMPARE(qint64(qFromLittleEndian<quint32>(w.constData() + 40)), samples * 2);
        // Between 8000 and 32000 samples is one to four seconds at 8 kHz.
        QVERIFY2(samples > 8000 && samples < 4 * 8000, qPrintable(QString::number(samples)));
        double level = 0;
        for (qint64 i = 0; i < samples; ++i)
            level += std::abs(qint16(qFromLittleEndian<quint16>(w.constData() + 44 + 2 * i)));
        // The mean absolute sample above 1000 shows the caller's tone was recorded, not silence.
        QVERIFY2(level / double(samples) > 1000, qPrintable(QString::number(level / double(samples))));
    }
    // The program is idle and the line free for the next call.
    QCOMPARE(menu.State, -1);
    QCOMPARE(line.callState(), ILine::CallState::Idle);
    QVERIFY(!line.recorder().isRecording());
    QVERIFY2(faults.isEmpty(), faults.isEmpty() ? "" : qPrintable(faults.first().first().toString()));
#endif
}

QTEST_GUILESS_MAIN(TstVoiceMenu)
#include "tst_voicemenu.moc"
