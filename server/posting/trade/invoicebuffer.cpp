/*
 * Holds a connection's unsaved invoice rows and cheques in the session's pending buffers
 * (SelDetail, BuyDetail, CheckIn, CheckOut) and writes the pending cheques into a posting.
 * OpenInvoiceBuffer only changes what those buffers hold and show: each method reaches a buffer
 * through m_session.Buffers and works through the small helpers below, and nothing is written
 * until a posting runs. PendingChequeWriter is the writing side: inside a Posting it sums the
 * cheques in hand, applies the buffer's held changes under the voucher, and defers the buffer's
 * own commit until the posting commits.
 */
#include "server/posting/trade/invoicebuffer.h"

#include "server/posting/posting.h"
#include "server/providers/pendingbuffer.h"
#include "server/session/tkorvalis.h"

#include <QVariantMap>

namespace korvalis {

namespace {

const QString kSanadNum = QStringLiteral("SanadNum");
const QString kFactNum = QStringLiteral("FactNum");

// Closes the buffer (dropping what it holds), shows `column` = `value`,
// filtering on, and opens it.
void reopen(PendingBuffer &b, const QString &column, int value)
{
    // The filter is set while the buffer is closed, so the open that follows shows only rows
    // matching the new column and value.
    b.close();
    b.setFilter(column, value);
    b.setFiltered(true);
    b.open();
}

// The value of a column in a row the buffer showed.
QVariant cell(PeriodDb &db, PendingBuffer &b, const PendingBuffer::Row &row, QStringView column)
{
    // The column name is turned into a position with the buffer's columnIndex for db, and the
    // value at that position is read from the row.
    return row.values.value(b.columnIndex(db, column));
}

qint64 costSum(PeriodDb &db, PendingBuffer &b)
{
    // A closed buffer answers 0 and is not opened.
    if (!b.isOpen())
        return 0;
    // The filter is switched on first, so only the rows the filter shows are summed: after
    // ResetCheckIn, the cheques with SanadNum -1, for example 500 and 300, answering 800.
    b.setFiltered(true);
    qint64 sum = 0;
    for (const PendingBuffer::Row &row : b.rows(db))
        sum += cell(db, b, row, u"Cost").toLongLong();
    return sum;
}

void deleteRow(PeriodDb &db, PendingBuffer &b, int rowNum)
{
    if (!b.isOpen())
        return;
    // The search stops at the first row with that RowNum, so any later row with the same number
    // stays.
    for (const PendingBuffer::Row &row : b.rows(db)) {
        if (cell(db, b, row, u"RowNum").toInt() == rowNum) {
            b.remove(row);
            return;
        }
    }
}

QVariantMap rowValues(const InvoiceRow &row)
{
    // MidPrice is not set here; NewSelDet adds it for sales rows only. RejNum starts at 0 for
    // every new row, and a null Descr becomes an empty string, so no new row holds a null
    // description.
    return {{kFactNum, row.FactNum},
            {QStringLiteral("RowNum"), row.RowNum},
            {QStringLiteral("ItemID"), row.ItemID},
            {QStringLiteral("StorageNo"), row.StorageNo},
            {QStringLiteral("ItemNum"), row.ItemNum},
            {QStringLiteral("UnitPrice"), row.UnitPrice},
            {QStringLiteral("RejNum"), 0},
            {QStringLiteral("Descr"), row.Descr.isNull() ? QStringLiteral("") : row.Descr}};
}

} // namespace

OpenInvoiceBuffer::OpenInvoiceBuffer(TKorvalis &session) : m_session(session) {}

void OpenInvoiceBuffer::SetSelSaveTables(int factNum)
{
    // The sales buffer is reopened before the received cheques are reset, and both changes stay in
    // memory.
    reopen(m_session.Buffers.SelDetail, kFactNum, factNum);
    ResetCheckIn();
}

void OpenInvoiceBuffer::SetBuyTables(int factNum)
{
    reopen(m_session.Buffers.BuyDetail, kFactNum, factNum);
    ResetCheckOut();
}

void OpenInvoiceBuffer::NewSelDet(const InvoiceRow &row)
{
    PeriodDb &db = m_session.db();
    PendingBuffer &b = m_session.Buffers.SelDetail;
    b.open();
    // For example, a shown row with item 7, storage 1, unit price 1000 and quantity 2, followed by
    // a new row with the same values and quantity 3, ends as one row with quantity 5. The incoming
    // RowNum and MidPrice are dropped, and the existing row keeps its own.
    for (const PendingBuffer::Row &shown : b.rows(db)) {
        if (cell(db, b, shown, u"ItemID").toInt() == row.ItemID &&
            cell(db, b, shown, u"UnitPrice").toLongLong() == row.UnitPrice &&
            cell(db, b, shown, u"StorageNo").toInt() == row.StorageNo &&
            cell(db, b, shown, u"Descr").toString() == row.Descr) {
            b.setValue(db, shown, QStringLiteral("ItemNum"),
                       cell(db, b, shown, u"ItemNum").toDouble() + row.ItemNum);
            return;
        }
    }
    QVariantMap values = rowValues(row);
    // Only sales rows carry MidPrice.
    values.insert(QStringLiteral("MidPrice"), row.MidPrice);
    b.append(db, values);
}

void OpenInvoiceBuffer::NewBuyDet(const InvoiceRow &row)
{
    PendingBuffer &b = m_session.Buffers.BuyDetail;
    b.open();
    // Every call appends, so two identical purchase rows stay as two rows.
    b.append(m_session.db(), rowValues(row));
}

void OpenInvoiceBuffer::DelSelRow(int rowNum)
{
    deleteRow(m_session.db(), m_session.Buffers.SelDetail, rowNum);
}

void OpenInvoiceBuffer::DelBuyRow(int rowNum)
{
    deleteRow(m_session.db(), m_session.Buffers.BuyDetail, rowNum);
}

void OpenInvoiceBuffer::CloseSelFactor()
{
    // Closing the sales buffer also closes the received cheques, so cheques entered for the
    // unsaved sale are dropped with it.
    m_session.Buffers.SelDetail.close();
    m_session.Buffers.CheckIn.close();
}

void OpenInvoiceBuffer::CloseBuyFactor()
{
    m_session.Buffers.BuyDetail.close();
    m_session.Buffers.CheckOut.close();
}

void OpenInvoiceBuffer::ResetCheckIn()
{
    // -1 is the SanadNum that pending cheques carry until a posting writes them.
    reopen(m_session.Buffers.CheckIn, kSanadNum, -1);
}

void OpenInvoiceBuffer::ResetCheckOut()
{
    reopen(m_session.Buffers.CheckOut, kSanadNum, -1);
}

qint64 OpenInvoiceBuffer::CheckInAddRecord(const ReceivedCheque &cheque, int sanadNum)
{
    // State 0 is what PendingChequeWriter::write counts as in hand (State 0 or below).
    return m_session.Buffers.CheckIn.append(m_session.db(),
                                            {{QStringLiteral("CID"), cheque.CID},
                                             {QStringLiteral("BankName"), cheque.BankName},
                                             {QStringLiteral("CheckNum"), cheque.CheckNum},
                                             {QStringLiteral("ShobehName"), cheque.ShobehName},
                                             {QStringLiteral("AccNum"), cheque.AccNum},
                                             {QStringLiteral("Cost"), cheque.Cost},
                                             {QStringLiteral("PDate"), cheque.PDate},
                                             {QStringLiteral("PassDate"), cheque.PassDate},
                                             {QStringLiteral("Descr"), cheque.Descr},
                                             {QStringLiteral("State"), 0},
                                             {kSanadNum, sanadNum}});
}

qint64 OpenInvoiceBuffer::AddDependentCheckOut(const IssuedCheque &cheque)
{
    // Unlike CheckInAddRecord, the SanadNum comes from the cheque itself, not from an argument.
    return m_session.Buffers.CheckOut.append(m_session.db(), {{QStringLiteral("BankNo"), cheque.BankNo},
                                                              {QStringLiteral("Cost"), cheque.Cost},
                                                              {QStringLiteral("CheckNum"), cheque.CheckNum},
                                                              {QStringLiteral("PDate"), cheque.PDate},
                                                              {QStringLiteral("PassDate"), cheque.PassDate},
                                                              {QStringLiteral("Descr"), cheque.Descr},
                                                              {QStringLiteral("CMoien"), cheque.CMoien},
                                                              {QStringLiteral("CTafzili"), cheque.CTafzili},
                                                              {QStringLiteral("State"), 0},
                                                              {kSanadNum, cheque.SanadNum}});
}

qint64 OpenInvoiceBuffer::CheckInSum()
{
    return costSum(m_session.db(), m_session.Buffers.CheckIn);
}

qint64 OpenInvoiceBuffer::CheckOutSum()
{
    return costSum(m_session.db(), m_session.Buffers.CheckOut);
}

void OpenInvoiceBuffer::CancelCheckInUpdates()
{
    // Only an open buffer has changes to drop.
    if (m_session.Buffers.CheckIn.isOpen())
        m_session.Buffers.CheckIn.cancelUpdates();
}

void OpenInvoiceBuffer::CancelCheckOutUpdates()
{
    if (m_session.Buffers.CheckOut.isOpen())
        m_session.Buffers.CheckOut.cancelUpdates();
}

void OpenInvoiceBuffer::SetCheckInFilter(int sanadNum)
{
    // Reopening drops any change the buffer held before showing the cheques of that voucher.
    reopen(m_session.Buffers.CheckIn, kSanadNum, sanadNum);
}

void OpenInvoiceBuffer::SetCheckOutFilter(int sanadNum)
{
    reopen(m_session.Buffers.CheckOut, kSanadNum, sanadNum);
}

// ---- PendingChequeWriter --------------------------------------------------------

PendingChequeWriter::PendingChequeWriter(Posting &posting) : m_posting(posting) {}

qint64 PendingChequeWriter::SetCheckInValues(int sanadNum)
{
    return write(m_posting.session().Buffers.CheckIn, sanadNum);
}

qint64 PendingChequeWriter::SetCheckOutValues(int sanadNum)
{
    return write(m_posting.session().Buffers.CheckOut, sanadNum);
}

qint64 PendingChequeWriter::write(PendingBuffer &buffer, int sanadNum)
{
    // A closed buffer gets no updates applied and no afterCommit step, so a document without
    // pending cheques posts nothing here.
    if (!buffer.isOpen())
        return 0;
    PeriodDb &db = m_posting.db();
    qint64 inHand = 0;
    // The sum runs over the buffer's pending rows, not over the filtered ones. Cheques of 200
    // (State -1) and 400 (State 0) give 600.
    for (const PendingBuffer::Row &row : buffer.pendingRows(db)) {
        if (cell(db, buffer, row, u"State").toInt() <= 0)
            inHand += cell(db, buffer, row, u"Cost").toLongLong();
    }
    // The held changes are written under sanadNum inside the posting's transaction. The buffer
    // keeps them until commit, so a rollback leaves the cheques pending.
    buffer.applyUpdates(db, sanadNum);
    // The lambda keeps a reference to the session's buffer, which must still exist when the
    // posting commits.
    m_posting.afterCommit([&buffer] { buffer.commitUpdates(); });
    return inHand;
}

} // namespace korvalis
