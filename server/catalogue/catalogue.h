#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace korvalis {

// A statement the client runs by name through the command-text providers
// DSP1, DSP2 and DSP3: the client sends the name and named parameters, never
// SQL text.
struct CatalogueStatement
{
    enum class Kind
    {
        Read, // returns rows (fetch); checked read-only before it runs
        Write // changes rows (exec); runs in a write transaction
    };

    QString name;
    QString sql; // SQLite SQL with named parameters ":Name"
    Kind kind = Kind::Read;
    bool administratorOnly = false; // runs only for an operator of the administrators' level
    bool beforeLogin = false;       // served before the login: start-up needs it
};

// The statements by name (letter case ignored). Built once, before the
// first session, and read by every session thread.
class StatementCatalogue
{
public:
    // Adds a statement; throws std::invalid_argument for a name already taken.
    void add(CatalogueStatement statement);

    const CatalogueStatement *find(QStringView name) const;
    QList<const CatalogueStatement *> statements() const;

private:
    QHash<QString, CatalogueStatement> m_byName; // by lower-case name
};

const StatementCatalogue &statementCatalogue();

// Each area adds the statements its windows run.
void registerStartupStatements(
    StatementCatalogue &catalogue); // the connection, the login and the main window's start

} // namespace korvalis
