#pragma once

#include "platform/core/line/sipaccount.h"
#include "platform/core/registry.h"

#include <QList>
#include <QString>

namespace teldrum {

// Registry keys and values of the telephone program.
namespace Keys {
inline const QString SoundPath = QStringLiteral("Teldrum\\SoundPath");
inline const QString Modem = QStringLiteral("Teldrum\\Modem");
inline const QString Other = QStringLiteral("Teldrum\\Other");
inline const QString Info = QStringLiteral("Teldrum\\Info");
// One key per SIP line: "Teldrum\SipLine1", "Teldrum\SipLine2", ...
QString sipLine(int number);
} // namespace Keys

// The default prompts of an empty greeting and help value.
inline const QString kDefaultGreeting = QStringLiteral(".\\Sound\\Greeting1.Wav");
inline const QString kDefaultHelp = QStringLiteral(".\\Sound\\Greeting2.Wav");

// The settings the main window keeps in memory under their registry names.
// The settings windows write the registry and this copy at once.
struct Settings
{
    // "Teldrum\SoundPath"
    QString Greeting;
    QString Help;
    QString OutOfService;
    QString Services;
    QString About;
    // "Teldrum\Modem"
    int MNo1 = 0;
    bool M1Enable = false;
    QString RingCount; // one digit, or empty when never set
    // "Teldrum\Other"
    bool StartUp = false;
    bool Operator = false;
    bool Price = false;
    bool Mojudi = false;
    bool SMandeh = false;
};

// Reads the settings, creating each key when it is missing. A missing value
// reads as its default: empty texts (the greeting and help prompts then take
// their default files), device 0, every option off; without an MNo1 value
// M1Enable and RingCount are left unread.
Settings InitRegValues(korvalis::Registry &registry);

// Writers of each settings window; false when the registry cannot be written.
bool saveSoundPaths(korvalis::Registry &registry, const Settings &settings);
bool saveModem(korvalis::Registry &registry, const Settings &settings);
bool saveOther(korvalis::Registry &registry, const Settings &settings);

// The SIP lines, in the order of their keys "Teldrum\SipLine1",
// "Teldrum\SipLine2", ... up to the first missing one. Values: Name, Server,
// User, Password, LocalAddress, LocalPort (default 5060). The device list of
// the modem window shows them in this order; MNo1 is an index into it.
QList<korvalis::SipAccount> readSipLines(const korvalis::Registry &registry);

// "Teldrum\Info": the last operator name that logged in.
QString lastUserName(const korvalis::Registry &registry);
bool saveLastUserName(korvalis::Registry &registry, const QString &name);

// "BackUp" under "Teldrum\Info": the program works on backup data. The
// program reads it and never writes it; false when missing or unreadable.
bool IsInBackUp(const korvalis::Registry &registry);

// The password of the first supervisor of a new database: the value
// "FirstAdminPassword" under "Teldrum\Info", empty when missing.
QString firstAdminPassword(const korvalis::Registry &registry);

} // namespace teldrum
