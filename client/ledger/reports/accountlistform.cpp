/*
 * Builds and drives the parts the turnover account lists share: the date-range row in the top
 * panel, the bottom button row with its connections, the default range, and reopening a list's
 * dataset on that range. A subclass must call addRange before addListButtons, because
 * addListButtons connects BitBtn3, which addRange creates. resetRange and openRange both use Edit1
 * and Edit2 from addRange. listRows copies a dataset into plain string rows for a printed layout.
 */
#include "client/ledger/reports/accountlistform.h"

#include "client/parts/edits/dateedit.h"
#include "client/shell/clientstate.h"

#include <QGridLayout>
#include <QPushButton>

namespace korvalis {

void TAccountListForm::addRange(int column)
{
    // Each date edit takes two grid columns, one for its label and one for the edit. With
    // addRange(2), the edits sit at columns 2 and 4, the button at 6, and column 7 stretches to
    // take the spare width.
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, column);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ :"), 0, column + 2);
    BitBtn3 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    topLayout()->addWidget(BitBtn3, 0, column + 4);
    topLayout()->setColumnStretch(column + 5, 1);
}

void TAccountListForm::addListButtons(const std::function<void()> &more)
{
    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("چاپ"));
    // An empty `more` is skipped, so the row is then just export, print and exit.
    if (more)
        more();
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));
    connect(BitBtn3, &QPushButton::clicked, this, &TAccountListForm::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TAccountListForm::BitBtn1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TAccountListForm::resetRange()
{
    Edit1->setDate(report::firstOfYear(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
}

void TAccountListForm::openRange(ClientDataSet *ds, const QList<std::pair<const char *, QVariant>> &params,
                                 const std::function<void()> &shown)
{
    int from = 0, to = 0;
    // On an invalid range the dataset is left untouched, so the rows of the last run stay on
    // screen.
    if (!readRange(Edit1, Edit2, from, to))
        return;
    Busy busy(this);
    // The dataset is closed before its parameters are written, so Open runs on the new values. D1
    // and D2 are written after `params`, so they win over any entry in `params` with the same
    // name.
    ds->Close();
    for (const auto &[name, value] : params)
        ds->ParamByName(QLatin1String(name)).setValue(value);
    ds->ParamByName(QStringLiteral("D1")).setValue(from);
    ds->ParamByName(QStringLiteral("D2")).setValue(to);
    ds->Open();
    shown();
}

QString TAccountListForm::turnoverHint()
{
    return QStringLiteral("به منظور مشاهده وضعيت گردش يك حساب، بر روي حساب مربوطه دو بار كليك نمائيد");
}

QList<QStringList> TAccountListForm::listRows(ClientDataSet *ds, const char *amount)
{
    QList<QStringList> rows;
    if (!ds->Active())
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << QStringList{ds->FieldByName(QStringLiteral("Moien")).AsString(),
                            ds->FieldByName(QStringLiteral("MoienName")).AsString(),
                            ds->FieldByName(QLatin1String(amount)).AsString()};
    // The walk leaves the cursor at Eof, so it is moved back to the first row.
    ds->First();
    return rows;
}

} // namespace korvalis
