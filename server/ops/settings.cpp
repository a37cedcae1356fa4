// Settings the server keeps for the client's options window under
// "Korvalis\Other", and the connection's active cash box.

#include "platform/core/registry.h"
#include "server/db/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace korvalis {

namespace {

// Setters create "Korvalis\Other" when it is missing, so that a value is
// never silently dropped.
Registry otherKey()
{
    Registry reg;
    if (!reg.keyExists(ServerKeys::Other))
        reg.createKey(ServerKeys::Other);
    return reg;
}

void exec(QSqlQuery &q)
{
    execOrThrow(q);
}

// A value that cannot be stored fails the call instead of being lost.
void stored(const Registry &reg, bool ok)
{
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("Cannot store the setting in %1").arg(reg.file()).toStdString());
}

// Answers an empty string when no Moien row matches, including for a moien of 0.
QString moienName(TKorvalis &s, int moien)
{
    QSqlQuery q(s.db().database());
    q.prepare(QStringLiteral("SELECT \"MoienName\" FROM \"Moien\" WHERE \"Moien\" = ?"));
    q.addBindValue(moien);
    exec(q);
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

// Each handler reads its inputs and writes its outputs by position (0, 1, …) rather than by name.
void registerSettingsOps(Dispatcher &d)
{
    d.setHandler(u"GetVahed", [](TKorvalis &, CallArgs &c) {
        c.setResult(Registry().readString(ServerKeys::Other, QStringLiteral("Vahed")));
    });
    d.setHandler(u"SetVahed", [](TKorvalis &, CallArgs &c) {
        Registry reg = otherKey();
        // Argument 0 is written as given; a failed write throws through stored().
        stored(reg, reg.writeString(ServerKeys::Other, QStringLiteral("Vahed"), c.toText(0)));
    });

    d.setHandler(u"GetOtherInfo", [](TKorvalis &, CallArgs &c) {
        // Outputs 0 to 2 get their defaults (6, 0, 0) before anything is read, so a missing key
        // still answers them; outputs 3 and 4 keep what the caller passed unless N2 and N3 are
        // read.
        c.set(0, 6);
        c.set(1, 0.0);
        c.set(2, 0.0);
        const Registry reg;
        if (!reg.keyExists(ServerKeys::Other))
            return;
        // Read in order; the first missing or unreadable value ends the
        // reading and the outputs not read keep what they had.
        bool ok = false;
        const int n1 = reg.readInteger(ServerKeys::Other, QStringLiteral("N1"), 0, &ok);
        if (!ok)
            return;
        c.set(0, n1);
        // F1 and F2 are stored as text and land in outputs 1 and 2.
        for (int i : {1, 2}) {
            const QString text = reg.readString(ServerKeys::Other, QStringLiteral("F%1").arg(i), {}, &ok);
            const double f = text.trimmed().toDouble(&ok);
            if (!ok)
                return;
            c.set(i, f);
        }
        for (int i : {2, 3}) {
            const int n = reg.readInteger(ServerKeys::Other, QStringLiteral("N%1").arg(i), 0, &ok);
            if (!ok)
                return;
            // N2 and N3 land one slot past their digit: N2 in output 3, N3 in output 4.
            c.set(i + 1, n);
        }
    });

    d.setHandler(u"SetOtherInfo", [](TKorvalis &, CallArgs &c) {
        Registry reg = otherKey();
        // The writes run in order and && stops at the first failure: values written before it stay
        // stored, the rest are not written, and the call fails.
        stored(reg, reg.writeInteger(ServerKeys::Other, QStringLiteral("N1"), c.toInt(0)) &&
                        reg.writeString(ServerKeys::Other, QStringLiteral("F1"), QString::number(c.toDouble(1), 'g', 17)) &&
                        reg.writeString(ServerKeys::Other, QStringLiteral("F2"), QString::number(c.toDouble(2), 'g', 17)) &&
                        reg.writeInteger(ServerKeys::Other, QStringLiteral("N2"), c.toInt(3)) &&
                        reg.writeInteger(ServerKeys::Other, QStringLiteral("N3"), c.toInt(4)));
    });

    d.setHandler(u"IsPaperA4", [](TKorvalis &, CallArgs &c) {
        c.setResult(Registry().readBool(ServerKeys::Other, QStringLiteral("A4"), false));
    });
    d.setHandler(u"SetPaperA4", [](TKorvalis &, CallArgs &c) {
        Registry reg = otherKey();
        stored(reg, reg.writeBool(ServerKeys::Other, QStringLiteral("A4"), c.toBool(0)));
    });

    d.setHandler(u"SetHesabNo", [](TKorvalis &s, CallArgs &c) {
        // The session's cash box changes before the update runs, so it holds the new values even
        // when the update throws.
        s.CashMoien = c.toInt(0);
        s.CashTafzili = c.toInt(1);
        QSqlQuery q(s.db().database());
        q.prepare(QStringLiteral("UPDATE \"Operators\" SET \"LastHesab\" = ?, \"LastTafzili\" = ? WHERE \"UserID\" = ?"));
        q.addBindValue(s.CashMoien);
        q.addBindValue(s.CashTafzili);
        // The row is chosen by the session's current UserID; an id with no Operators row changes
        // nothing.
        q.addBindValue(s.UserID);
        exec(q);
    });

    d.setHandler(u"LoadHesabNo", [](TKorvalis &s, CallArgs &c) {
        QSqlQuery q(s.db().database());
        q.prepare(QStringLiteral("SELECT \"LastHesab\", \"LastTafzili\" FROM \"Operators\" WHERE \"UserID\" = ?"));
        q.addBindValue(s.UserID);
        exec(q);
        if (q.next()) {
            // A stored LastHesab of 0 leaves the session's cash moien as it was, while LastTafzili
            // is taken even when it is 0.
            if (q.value(0).toInt() != 0)
                s.CashMoien = q.value(0).toInt();
            s.CashTafzili = q.value(1).toInt();
        }
        // The query is finished before moienName runs its own query on the same connection.
        q.finish();
        // Output 1 gets the tafzili, output 0 the moien's name, and the result is the moien
        // number.
        c.set(1, s.CashTafzili);
        c.set(0, moienName(s, s.CashMoien));
        c.setResult(s.CashMoien);
    });
}

} // namespace korvalis
