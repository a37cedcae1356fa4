#include "server/catalogue/catalogue.h"

#include <stdexcept>

namespace korvalis {

void StatementCatalogue::add(CatalogueStatement statement)
{
    const QString key = statement.name.toLower();
    if (m_byName.contains(key))
        throw std::invalid_argument(
            QStringLiteral("Statement %1 is in the catalogue twice").arg(statement.name).toStdString());
    m_byName.insert(key, std::move(statement));
}

const CatalogueStatement *StatementCatalogue::find(QStringView name) const
{
    const auto it = m_byName.constFind(name.toString().toLower());
    return it == m_byName.constEnd() ? nullptr : &*it;
}

QList<const CatalogueStatement *> StatementCatalogue::statements() const
{
    QList<const CatalogueStatement *> list;
    for (const CatalogueStatement &s : m_byName)
        list.append(&s);
    return list;
}

const StatementCatalogue &statementCatalogue()
{
    static const StatementCatalogue catalogue = [] {
        StatementCatalogue c;
        registerStartupStatements(c);
        return c;
    }();
    return catalogue;
}

} // namespace korvalis
