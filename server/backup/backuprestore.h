#pragma once

#include <QString>

namespace korvalis {

class TKorvalis;

// Backups and restores of a period, as the operations BackUpAcc and
// RestoreAcc run them. Each refuses (server/db/refusals/refusal.h) with the reason the
// operator reads; the copies themselves are written by periodbackup.h.

// A backup of the period file `source` into the folder `folder` as the
// operator named it (created when missing, one level only) under a name the
// server makes; answers the backup's full path. The copy is a snapshot of
// the last committed state, taken while others go on posting, and carries
// its name only once it is whole and checked. A folder whose disk has no
// room is named in the refusal.
QString backUpPeriod(const QString &source, const QString &folder);

// What a restore answers: the safety copy's path (empty when nothing was
// written), or what the operator is to agree to first (`asRead`, with the
// `question` in the server's words); and whether the administrator's
// (operator 1's) password changed with the backup and is now empty.
struct RestoreAnswer
{
    QString safetyCopy;
    QString asRead;
    QString question;
    bool adminPasswordChanged = false;
    bool adminPasswordEmpty = false;
};

// Restores the session's period from the backup file `backup`. Refused
// while another session has the period open, and for a backup of another
// period. A backup of this very period from before its title or dates were
// corrected is restored only once the operator agreed: without `agreed`
// naming what was agreed (as the previous call answered it) nothing is
// written, and the answer says what to agree to and what to ask. A safety
// copy of the period goes first into the backup's folder ("AccRestored" +
// date + time); then the session's connection is checkpointed and closed
// and the backup comes in through a temporary file renamed over the period
// file (nobody counts as connected in it, writeCheckedCopy). The session
// stays logged in until the client's change of user (GotoBackUp, Login).
RestoreAnswer restorePeriod(TKorvalis &session, const QString &backup, const QString &agreed);

} // namespace korvalis
