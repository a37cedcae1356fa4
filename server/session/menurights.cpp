#include "server/session/menurights.h"

#include "server/db/sqlrun.h"
#include "server/providers/providerservice.h"
#include "server/session/tkorvalis.h"

#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The items, with their menus: "اطلاعات" (N11, 0141) and "پشتيباني" (N133, 0200).
constexpr MenuItem kChartWindow{u"N149", 158, 141};  // chart of accounts: delete and renumber
constexpr MenuItem kPartiesWindow{u"N14", 143, 141}; // parties, whose ledger accounts it hides
constexpr MenuItem kViewBackup{u"N135", 203, 200};   // enters and leaves backup mode
constexpr MenuItem kMakeBackup{u"N134", 201, 200};   // writes a backup of the period

} // namespace

const QList<MenuRight> &menuRights()
{
    static const QList<MenuRight> table{
        {u"CollDel", {kChartWindow}},
        {u"MoienDel", {kChartWindow}},
        {u"apply:CollDSP1", {kChartWindow}},
        {u"apply:MoienDSP1", {kChartWindow, kPartiesWindow}},
        {u"apply:TafziliDSP1", {kChartWindow}},
        // Switching the server into or out of backup mode (a change of user
        // in the same mode needs no item).
        {u"GotoBackUp", {kViewBackup}},
        // A backup copy of the whole period.
        {u"BackUpAcc", {kMakeBackup}},
    };
    return table;
}

QList<int> forbiddenMenuCodes(const QString &codes)
{
    QList<int> out;
    for (qsizetype i = 0; i + 4 <= codes.size(); i += 4) {
        bool ok = false;
        const int code = codes.mid(i, 4).trimmed().toInt(&ok);
        if (ok && code > 0)
            out.append(code);
    }
    return out;
}

void checkMenuRight(TKorvalis &s, QStringView name)
{
    const MenuRight *right = nullptr;
    for (const MenuRight &r : menuRights()) {
        if (name.compare(QStringView(r.name), Qt::CaseInsensitive) == 0) {
            right = &r;
            break;
        }
    }
    if (!right)
        return;
    const QVariant codes = queryValue(
        s.db(),
        uR"(SELECT COALESCE("Access1", '') || COALESCE("Access2", '') FROM "AccessLevel" WHERE "AccessLevel" = ?)"_s,
        {operatorAccessLevel(s)});
    const QList<int> forbidden = forbiddenMenuCodes(codes.toString());
    for (const MenuItem &item : right->anyOf) {
        if (!forbidden.contains(item.code) && !forbidden.contains(item.parentCode))
            return;
    }
    const QString shown = name.startsWith(u"apply:") ? name.mid(6).toString() : name.toString();
    throw std::runtime_error(QStringLiteral("Access denied: %1 needs the menu item %2")
                                 .arg(shown, QString::fromUtf16(right->anyOf.first().name))
                                 .toStdString());
}

} // namespace korvalis
