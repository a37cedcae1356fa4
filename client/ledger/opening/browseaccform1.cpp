/*
 * Lists the financial periods in DM1->info and lets the operator make one active or default. The
 * grid binding PeriodRows colours each row by comparing its ODBC file name with the active and
 * default names that readMarks fetches from the server. showEvent reloads the list and those
 * names. BitBtn1Click sets the active period and closes; BitBtn4Click sets the default and reloads
 * in place. done closes DM1->info, so the next showing reopens it.
 */
#include "client/ledger/opening/browseaccform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "ui_browseaccform1.h"

#include <QColor>

namespace korvalis {

namespace {

// The field naming a period's file; it is the value compared for colouring and sent to the server.
const QString kOdbc = QStringLiteral("ODBC");

// The period list with the active and the default period coloured.
class PeriodRows : public GridBinding
{
public:
    PeriodRows(QTableView *grid, ClientDataSet *list, const TBrowseAccForm1 &form)
        : GridBinding(grid, list, {{"Info", u"عنوان دوره", 300}}, nullptr), m_form(form)
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the background role is changed; every other role falls through to the plain
        // binding.
        if (role == Qt::BackgroundRole) {
            ClientDataSet *list = dataSet();
            // A list without an ODBC field gives -1, and its rows keep the plain colour.
            const int column = list->FindField(kOdbc) ? list->Fields().indexOf(list->FindField(kOdbc)) : -1;
            if (column >= 0) {
                const QString file =
                    list->data(list->index(index.row(), int(column)), Qt::EditRole).toString();
                // The default is tested first, so a period that is both active and default takes
                // the default colour; empty file names never match either mark.
                if (!file.isEmpty() && file == m_form.defaultPeriod())
                    return QColor(0xC1, 0xC1, 0xFF); // $FFC1C1
                if (!file.isEmpty() && file == m_form.activePeriod())
                    return QColor(0xFF, 0xCA, 0xFF); // $FFCAFF
            }
        }
        return GridBinding::data(index, role);
    }

private:
    // The form is only referenced; the binding is parented to it, so the binding never outlives
    // it.
    const TBrowseAccForm1 &m_form;
};

} // namespace

TBrowseAccForm1::TBrowseAccForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::BrowseAccForm1>())
{
    ui->setupUi(this);
    ui->DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_binding = new PeriodRows(ui->DBGrid1, DM1->info, *this);
    // Parenting to the form ties the binding's lifetime to the window's.
    m_binding->setParent(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TBrowseAccForm1::BitBtn1Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TBrowseAccForm1::BitBtn4Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // "ايجاد دوره مالي جديد..." has no action here: the form keeps it disabled.
}

TBrowseAccForm1::~TBrowseAccForm1() = default;

void TBrowseAccForm1::readMarks()
{
    // Both names are cached so data() can compare rows without a server call for each one.
    m_active = DM1->call(u"GetActiveAcc", {}).toString();
    m_default = DM1->call(u"GetDefaultAcc", {}).toString();
}

void TBrowseAccForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    try {
        // The server reloads the period information before the list is reopened, so the list shows
        // the current files.
        DM1->call(u"LoadInfo", {});
        DM1->info->Close();
        DM1->info->Open();
        readMarks();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        // Any failure is logged and reported with CannotSave, and the grid still redraws with
        // whatever marks were read.
        ClientCreateError(ClientMessage::CannotSave);
    }
    // The colours depend on the cached marks rather than the data, so the model signals no change
    // and the viewport is redrawn explicitly.
    ui->DBGrid1->viewport()->update();
    ui->DBGrid1->setFocus();
}

QString TBrowseAccForm1::chosen() const
{
    ClientDataSet *list = DM1->info;
    // Empty when the list is closed or has no rows, which both buttons treat as nothing chosen.
    return list->Active() && !list->IsEmpty() ? list->FieldByName(kOdbc).AsString() : QString();
}

void TBrowseAccForm1::BitBtn1Click()
{
    const QString file = chosen();
    if (file.isEmpty())
        return;
    // When the active period cannot be set, the form stays open.
    if (!saveGuarded([&] { DM1->call(u"SetActiveAcc", {{u"S", file}}); }))
        return;
    DM1->info->Close();
    accept();
}

void TBrowseAccForm1::BitBtn4Click()
{
    const QString file = chosen();
    if (file.isEmpty())
        return;
    saveGuarded([&] {
        DM1->call(u"SetDefaultAcc", {{u"S", file}});
        // The row number is kept across the reopen, so the selection returns to the same position:
        // the third period chosen gives RecNo 3, the reopen goes back to the first row, and
        // setRecNo(3) restores it.
        const int row = DM1->info->RecNo();
        DM1->info->Close();
        DM1->info->Open();
        DM1->info->setRecNo(row);
        readMarks();
    });
    // The redraw sits outside the guarded block, so the grid repaints with the newly read marks.
    ui->DBGrid1->viewport()->update();
}

void TBrowseAccForm1::done(int result)
{
    DM1->info->Close();
    TBaseForm::done(result);
}

} // namespace korvalis
