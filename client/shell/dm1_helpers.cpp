// The data module's lookups of one value: each runs a statement of the
// server's catalogue by name on a scratch dataset, reads what it needs from
// the first row and closes the dataset again. An empty result reads 0 or an
// empty text.

#include "client/shell/dm1.h"

namespace korvalis {

namespace {

struct Param
{
    const char *name;
    QVariant value;
};

// Opens the statement on `ds` with its parameters; the caller reads the
// first row and the guard closes the dataset, also after a failure.
class OneRow
{
public:
    OneRow(ClientDataSet *ds, const char *name, std::initializer_list<Param> params = {}) : m_ds(ds)
    {
        m_ds->Close();
        m_ds->setCommandText(QString::fromLatin1(name));
        for (const Param &p : params)
            m_ds->ParamByName(QString::fromLatin1(p.name)).setValue(p.value);
        m_ds->Open();
    }
    ~OneRow() { m_ds->Close(); }
    OneRow(const OneRow &) = delete;
    OneRow &operator=(const OneRow &) = delete;

    bool empty() const { return m_ds->IsEmpty() || m_ds->FieldCount() == 0; }
    int integer(const QString &field) const { return empty() ? 0 : m_ds->FieldByName(field).AsInteger(); }
    int integer0() const { return empty() ? 0 : m_ds->Fields().at(0)->AsInteger(); }
    QString text0() const { return empty() ? QString() : m_ds->Fields().at(0)->AsString(); }

private:
    ClientDataSet *m_ds;
};

} // namespace

int TDM1::GetNextSanadNum()
{
    OneRow st(ClientDataSet1, "GetNextSanadNum");
    return st.integer0() + 1;
}

void TDM1::GetBankInfo(QString &Info)
{
    OneRow st(ClientDataSet1, "GetBankInfo");
    Info = st.text0();
}

void TDM1::GetNextAcc(QString &Name)
{
    OneRow st(ClientDataSet1, "GetNextAcc");
    Name = st.text0();
}

void TDM1::getdateRange(int &StartDate, int &EndDate)
{
    OneRow st(ClientDataSet1, "getdateRange");
    StartDate = st.integer(QStringLiteral("StartDate"));
    EndDate = st.integer(QStringLiteral("EndDate"));
}

void TDM1::GetTafziliName(int MoienNo, int TafziliNo, QString &Name)
{
    OneRow st(ClientDataSet3, "GetTafziliName", {{"MoienNo", MoienNo}, {"TafziliNo", TafziliNo}});
    Name = st.text0();
}

bool TDM1::InitComplete()
{
    Init->Close();
    Init->Open();
    const bool completed = !Init->IsEmpty() && Init->FieldByName(QStringLiteral("Completed")).AsBoolean();
    Init->Close();
    return completed;
}

} // namespace korvalis
