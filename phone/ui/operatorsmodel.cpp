/*
 * Presents the operators read from TDM1 as a read-only table of five columns and maps a UserID
 * back to its row. reload refills the table and m_rows in the same order, so an index into m_rows
 * from rowOf is also the table's row, as long as the rows keep that order.
 */
#include "phone/ui/operatorsmodel.h"

#include "platform/core/dataset/fieldroles.h"

namespace teldrum {

namespace {

struct Column
{
    const char *field;
    const char16_t *title;
};

// The columns in display order. reload builds each row's items in this same order, so the two
// lists must change together.
const Column kColumns[] = {
    {"UserId", u"كد"},
    {"LastName", u"نام خانوادگي"},
    {"FirstName", u"نام"},
    {"AccessLevel", u"سطح دسترسي"},
    {"NicName", u"نام اپراتوري"},
};

} // namespace

OperatorsModel::OperatorsModel(QObject *parent) : QStandardItemModel(0, int(std::size(kColumns)), parent)
{
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        setHeaderData(c, Qt::Horizontal, QString::fromUtf16(kColumns[c].title));
        // Besides the displayed title, each header carries its field name under kFieldNameRole.
        setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kColumns[c].field), korvalis::kFieldNameRole);
    }
}

bool OperatorsModel::reload(const TDM1 &dm)
{
    // The old rows are removed first, so the previous operators are never left standing beside the
    // new read.
    removeRows(0, rowCount());
    QString error;
    m_rows = dm.operators(&error);
    for (const Operator &op : m_rows) {
        QList<QStandardItem *> items;
        for (const QVariant &v : {QVariant(op.UserID), QVariant(op.LastName), QVariant(op.FirstName),
                                  QVariant(op.AccessLevel), QVariant(op.NicName)}) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::DisplayRole);
            item->setEditable(false);
            items << item;
        }
        appendRow(items);
    }
    // Success is judged only by whether operators filled in an error text.
    return error.isEmpty();
}

int OperatorsModel::rowOf(int userId) const
{
    // A linear search; when UserIDs repeat, the first matching row wins.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).UserID == userId)
            return i;
    }
    return -1;
}

} // namespace teldrum
