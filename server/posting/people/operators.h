#pragma once

#include <QString>

namespace korvalis {

class Posting;

// What the operators' own calls write about the operators, inside one
// posting's transaction: the caption of the window in use, messages left for
// another operator, passwords and the cash box last used. Each method throws
// a Refusal with the reason; the posting then rolls back.
class OperatorWriter
{
public:
    explicit OperatorWriter(Posting &posting);

    // The caption the session's operator works in (Operators.UseMessage).
    void SetUseMessage(const QString &text);

    // Leaves `message` dated `date1` for the operator whose user name is
    // `nicName` (letter case ignored), numbered after that operator's last
    // message, the session's operator as sender. False, writing nothing,
    // when there is no such operator.
    // Example: NewMessage("ali", 14050310, "سلام") writes (2, 4, 14050310, 1, "سلام")
    // when operator 2 has three messages.
    bool NewMessage(const QString &nicName, int date1, const QString &message);

    // Stores the hashed form of a password for operator `userId`; refuses an
    // operator that does not exist.
    void SetPassword(int userId, const QString &storedHash);

    // The cash box the session's operator used last (LastHesab, LastTafzili).
    void SetLastHesab(int moienNo, int tafziliNo);

private:
    Posting &m_posting;
};

} // namespace korvalis
