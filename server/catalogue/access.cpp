// Statements of the access-level and hidden-accounts windows: every one
// is the administrator's. The level they work on is the parameter "Level":
// "A" would be the session's own level.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerAccessStatements(StatementCatalogue &c)
{
    // A level's name and forbidden-item codes (characters 1-200 and 201-400)
    // are written through its provider (ALDSP1), over the level as read.

    // Every ledger account with its state for a level: the text :D for an
    // account the level sees, "ندارد" for one hidden from it.
    c.add(adminRead("MoienAccessList",
                    "SELECT Moien AS \"کد\", MoienName AS \"عنوان\", :D AS \"دسترسي\" FROM Moien M "
                    "WHERE NOT (Moien IN (SELECT Moien FROM MoienAccess A "
                    "WHERE AccessLevel=:Level AND M.Moien=A.Moien)) "
                    "UNION ALL SELECT M.Moien, M.MoienName, 'ندارد' FROM Moien M, MoienAccess A "
                    "WHERE M.Moien=A.Moien AND A.AccessLevel=:Level",
                    {text("D"), integer("Level")}));
    // Hides an account from a level (hidden already: nothing changes) and
    // shows it again.
    c.add(adminWrite("HideMoien",
                     "INSERT OR IGNORE INTO MoienAccess (Moien, AccessLevel) VALUES (:Moien, :Level)",
                     {integer("Moien"), integer("Level")}));
    c.add(adminWrite("ShowMoien", "DELETE FROM MoienAccess WHERE Moien=:Moien AND AccessLevel=:Level",
                     {integer("Moien"), integer("Level")}));
}

} // namespace korvalis
