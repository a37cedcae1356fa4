#pragma once

#include <Qt>

namespace korvalis {

// Header data roles of a dataset model (ClientDataSet), read by the grid
// helpers: the field name behind a column, when it differs from the column
// title (the field's display label), and whether the field is computed on the
// client (a calculated field) rather than delivered by the server.
constexpr int kFieldNameRole = Qt::UserRole + 1;
constexpr int kFieldCalculatedRole = Qt::UserRole + 2;

} // namespace korvalis
