#pragma once

// What the tests of the pre-invoice windows share: the period of 1403 with
// the working date 1403/08/21, operator 5 logged in with the cash box
// 1006/2 (a ledger account of group 10 with detail account 2), vouchers up
// to 66 and sales invoices up to 35 (35 an ordinary sale to party 37 in
// voucher 66), no sales percentage of other amounts, party 37 "كريمي" on
// ledger 1112, goods 230 (cost 5,600, item group 3, 15 in storage 1) and a
// service 415 booked on 6204; the server program recorded at the client's
// connection.

#include "client/shell/clientstate.h"
#include "common/core/password.h"
#include "tests/client/trade/invoicetesting.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QTest>

namespace testing {

class PreInvoiceFixture
{
public:
    static constexpr int kParty = 37;
    static constexpr int kGoods = 230;
    static constexpr int kService = 415;
    static constexpr int kOrdinarySale = 35;
    static constexpr int kLastVoucher = 66;
    static constexpr int kWorkingDate = 14030821;

    bool prepare(QString *error)
    {
        using namespace Qt::StringLiterals;
        const QStringList data{
            u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s,
            u"INSERT OR IGNORE INTO Coll (Coll, CollName, Kind, Code, CollCode, cvisible) "
            "VALUES (62, 'درآمد خدمات', 1, 62, '62', 1)"_s,
            u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
            "VALUES (1006, 10, 'صندوق فروش', '06', 1), (1112, 11, 'كريمي', '12', 1), "
            "(6204, 62, 'درآمد حمل', '04', 1)"_s,
            u"INSERT OR REPLACE INTO Tafzili (MoienNo, TafziliNo, TafziliName, Tvisible) "
            "VALUES (1006, 2, 'صندوق 2', 1)"_s,
            u"INSERT INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible, Address, TelNo) "
            "VALUES (37, 'كريمي', 1112, 0, '370', 1, 1, 'خيابان سه', '031')"_s,
            u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (66, 14030815, 1)"_s,
            u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
            "VALUES (66, 3, 1112, 0, 12000, ' ف فروش ش 35'), (66, 11, 5101, 3, -12000, ' ف فروش ش 35')"_s,
            u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice, Nesieh, Pre1, Descr) "
            "VALUES (35, 37, 'كريمي', 14030815, 66, 12000, 12000, 0, '')"_s,
            u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, Descr) "
            "VALUES (35, 1, 230, 1, 1, 12000, 5600, '')"_s,
            u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MinColl, MoienNo, TafziliNo, SVisible) VALUES "
            "(230, 'كابل', 'افشان', 'متر', 'حلقه', 6, 1, 5600, 9800, 9200, 12, 1502, 3, 1), "
            "(415, 'حمل و نقل', 'شهري', 'سرويس', 'سرويس', 1, 0, 0, 4500, 4500, 0, 6204, 0, 1)"_s,
            u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (230, 1, 15)"_s,
            u"INSERT OR IGNORE INTO StGroups (TafziliNo, GroupName) VALUES (3, 'كابل')"_s,
        };
        return preparePeriod1403(m_client, 5, 1006, data, kWorkingDate, error);
    }

    // The sales percentage of other amounts the server hands out (the `F2`
    // of GetOtherInfo), stored through the server's own setting over what
    // it reads now.
    void setOtherPercent(double percent)
    {
        using namespace Qt::StringLiterals;
        QVariantList read{0, 0.0, 0.0, 0, 0};
        m_client.dm().call(u"GetOtherInfo"_s, read);
        QVariantList args = read;
        args[2] = percent;
        args += read;
        m_client.dm().call(u"SetOtherInfo"_s, args);
    }

    QStringList callsOf(const QString &op)
    {
        QStringList out;
        for (const RecordedCall &c : m_client.proxy().calls(op))
            out << callText(c);
        return out;
    }
    // Every call since the log was last cleared, in the order sent.
    QStringList allCalls() { return callsOf(QString()); }
    QList<QVariantList> rows(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.records(statement, binds);
    }
    QVariant value(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.value(statement, binds);
    }

    ClientFixture m_client;
};

} // namespace testing
