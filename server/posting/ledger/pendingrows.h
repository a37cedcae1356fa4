#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvalis {

// One voucher row collected on the server before it is written.
struct PendingRow
{
    int SanadNum = -1; // -1 while the row waits for its voucher
    int RowNum = 0;
    int MoienNo = 0;
    int TafziliNo = 0;
    qint64 Cost = 0;
    QString Descr;
};

// The voucher rows a connection collects for the opening-balance windows
// (the cached table AccDetailCatch): opened empty, filled row by row, written
// as one voucher and closed. Nothing reaches the database until it is saved;
// the rows are dropped when it is opened again or closed, and with the
// connection.
class PendingVoucherRows
{
public:
    bool isOpen() const { return m_open; }

    // Opens it empty (rows not saved yet are dropped).
    void open()
    {
        m_rows.clear();
        m_open = true;
    }

    void close()
    {
        m_rows.clear();
        m_open = false;
    }

    void add(const PendingRow &row) { m_rows.append(row); }

    // Removes the first row with that key; false when there is none.
    bool remove(int sanadNum, int rowNum)
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).SanadNum == sanadNum && m_rows.at(i).RowNum == rowNum) {
                m_rows.removeAt(i);
                return true;
            }
        }
        return false;
    }

    const QList<PendingRow> &rows() const { return m_rows; }

private:
    bool m_open = false;
    QList<PendingRow> m_rows;
};

} // namespace korvalis
