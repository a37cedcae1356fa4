#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

namespace korvalis {

class ClientDataSet;

using StatementParams = QList<QPair<QString, QVariant>>;

// A dataset of the window's own over a catalogue statement (command-text
// provider DSP1 of the data module's connection), not yet open.
std::unique_ptr<ClientDataSet> statementDataSet(const QString &name, const QString &statement,
                                                QObject *parent = nullptr);

// Runs a read statement and answers the first column of its first row;
// invalid when it returns no row.
QVariant statementValue(const QString &statement, const StatementParams &params = {});

// The item's name and model apart (a code or barcode typed where a name is
// looked up); false, both left as they were, when no item has the number.
bool itemNameAndModel(int itemId, QString &name, QString &model);

// Runs a write statement; the number of rows it changed.
int statementExec(const QString &statement, const StatementParams &params);

} // namespace korvalis
