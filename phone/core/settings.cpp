/*
 * Reads and writes the telephone program's settings in the platform Registry. InitRegValues fills
 * a Settings from the SoundPath, Modem and Other keys, and each settings window writes its own
 * group back with saveSoundPaths, saveModem or saveOther. Flags pass through readFlag and
 * writeFlag as the integers 0 and 1. The file also reads the numbered SIP line keys and, under
 * Info, the last login name, the backup flag and the first supervisor's password.
 */
#include "phone/core/settings.h"

#include "phone/core/utility.h"

namespace teldrum {

using korvalis::Registry;

namespace {

// Booleans are kept as the integers 0 and 1.
bool readFlag(const Registry &r, const QString &key, const QString &name)
{
    // Any nonzero integer reads as true, and a missing value takes the default 0, so it reads as
    // false.
    return r.readInteger(key, name, 0) != 0;
}

bool writeFlag(Registry &r, const QString &key, const QString &name, bool value)
{
    return r.writeInteger(key, name, value ? 1 : 0);
}

} // namespace

Settings InitRegValues(Registry &registry)
{
    Settings s;
    registry.createKey(Keys::SoundPath);
    s.Greeting = registry.readString(Keys::SoundPath, QStringLiteral("Greeting"));
    s.Help = registry.readString(Keys::SoundPath, QStringLiteral("Help"));
    s.OutOfService = registry.readString(Keys::SoundPath, QStringLiteral("OutOfService"));
    s.Services = registry.readString(Keys::SoundPath, QStringLiteral("Services"));
    s.About = registry.readString(Keys::SoundPath, QStringLiteral("About"));
    // Only Greeting and Help have default files; OutOfService, Services and About stay empty when
    // unset.
    if (s.Greeting.isEmpty())
        s.Greeting = kDefaultGreeting;
    if (s.Help.isEmpty())
        s.Help = kDefaultHelp;

    registry.createKey(Keys::Modem);
    bool haveDevice = false;
    // haveDevice tells whether an MNo1 value exists, and that presence, not the value, decides
    // whether M1Enable and RingCount are read.
    s.MNo1 = registry.readInteger(Keys::Modem, QStringLiteral("MNo1"), 0, &haveDevice);
    if (haveDevice) {
        s.M1Enable = readFlag(registry, Keys::Modem, QStringLiteral("M1Enable"));
        bool haveRings = false;
        const QString rings =
            registry.readString(Keys::Modem, QStringLiteral("RingCount"), QString(), &haveRings);
        // A stored ring count goes through StrToInt1 and back to text, so RingCount holds the
        // decimal form of the number StrToInt1 gives. A missing or empty value leaves RingCount
        // empty.
        if (haveRings && !rings.isEmpty())
            s.RingCount = QString::number(StrToInt1(rings));
    } else {
        // Without an MNo1 value the device is set to 0, so M1Enable and RingCount keep their
        // defaults of off and empty.
        s.MNo1 = 0;
    }

    registry.createKey(Keys::Other);
    s.StartUp = readFlag(registry, Keys::Other, QStringLiteral("StartUp"));
    s.Operator = readFlag(registry, Keys::Other, QStringLiteral("Operator"));
    s.Price = readFlag(registry, Keys::Other, QStringLiteral("Price"));
    s.Mojudi = readFlag(registry, Keys::Other, QStringLiteral("Mojudi"));
    s.SMandeh = readFlag(registry, Keys::Other, QStringLiteral("SMandeh"));
    return s;
}

bool saveSoundPaths(Registry &registry, const Settings &s)
{
    // && stops at the first failed write, so a false result can leave the earlier values already
    // written.
    return registry.writeString(Keys::SoundPath, QStringLiteral("Greeting"), s.Greeting) &&
           registry.writeString(Keys::SoundPath, QStringLiteral("Help"), s.Help) &&
           registry.writeString(Keys::SoundPath, QStringLiteral("OutOfService"), s.OutOfService) &&
           registry.writeString(Keys::SoundPath, QStringLiteral("Services"), s.Services) &&
           registry.writeString(Keys::SoundPath, QStringLiteral("About"), s.About);
}

bool saveModem(Registry &registry, const Settings &s)
{
    return registry.writeInteger(Keys::Modem, QStringLiteral("MNo1"), s.MNo1) &&
           writeFlag(registry, Keys::Modem, QStringLiteral("M1Enable"), s.M1Enable) &&
           registry.writeString(Keys::Modem, QStringLiteral("RingCount"), s.RingCount);
}

bool saveOther(Registry &registry, const Settings &s)
{
    return writeFlag(registry, Keys::Other, QStringLiteral("StartUp"), s.StartUp) &&
           writeFlag(registry, Keys::Other, QStringLiteral("Price"), s.Price) &&
           writeFlag(registry, Keys::Other, QStringLiteral("Mojudi"), s.Mojudi) &&
           writeFlag(registry, Keys::Other, QStringLiteral("SMandeh"), s.SMandeh);
}

QString Keys::sipLine(int number)
{
    return QStringLiteral("Teldrum\\SipLine%1").arg(number);
}

QList<korvalis::SipAccount> readSipLines(const Registry &registry)
{
    QList<korvalis::SipAccount> lines;
    // The scan stops at the first missing key: with SipLine1, SipLine2 and SipLine4 present, only
    // two lines are read.
    for (int n = 1; registry.keyExists(Keys::sipLine(n)); ++n) {
        const QString key = Keys::sipLine(n);
        korvalis::SipAccount a;
        a.name = registry.readString(key, QStringLiteral("Name"));
        // Server, user and local address are trimmed of blanks; the name and password are kept
        // exactly as stored.
        a.server = registry.readString(key, QStringLiteral("Server")).trimmed();
        a.user = registry.readString(key, QStringLiteral("User")).trimmed();
        a.password = registry.readString(key, QStringLiteral("Password"));
        a.localAddress = registry.readString(key, QStringLiteral("LocalAddress")).trimmed();
        const int port = registry.readInteger(key, QStringLiteral("LocalPort"), 5060);
        // A port outside 1 to 65535, such as 0 or 70000, falls back to 5060, so the cast to
        // quint16 never wraps.
        a.localPort = quint16(port > 0 && port < 65536 ? port : 5060);
        lines << a;
    }
    return lines;
}

QString lastUserName(const Registry &registry)
{
    return registry.readString(Keys::Info, QStringLiteral("UserName"));
}

bool saveLastUserName(Registry &registry, const QString &name)
{
    return registry.writeString(Keys::Info, QStringLiteral("UserName"), name);
}

bool IsInBackUp(const Registry &registry)
{
    // The value goes through readFlag, so any nonzero integer means the program works on backup
    // data.
    return readFlag(registry, Keys::Info, QStringLiteral("BackUp"));
}

QString firstAdminPassword(const Registry &registry)
{
    return registry.readString(Keys::Info, QStringLiteral("FirstAdminPassword"));
}

} // namespace teldrum
