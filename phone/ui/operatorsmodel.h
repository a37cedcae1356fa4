#pragma once

#include "phone/core/dm1.h"

#include <QStandardItemModel>

namespace teldrum {

// The operators as the operator windows' grids show them: UserId "كد",
// LastName "نام خانوادگي", FirstName "نام", AccessLevel "سطح دسترسي",
// NicName "نام اپراتوري".
class OperatorsModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit OperatorsModel(QObject *parent = nullptr);

    // Reads the operators again; false (the grid then empty) on failure.
    bool reload(const TDM1 &dm);
    const QList<Operator> &rows() const { return m_rows; }
    // The row of an operator, -1 when absent.
    int rowOf(int userId) const;

private:
    QList<Operator> m_rows;
};

} // namespace teldrum
