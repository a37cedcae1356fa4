#include "client/admin/access/moienaccessform1.h"

#include "client/admin/access/levellist.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "ui_moienaccessform1.h"

#include <QColor>
#include <QTableView>

namespace korvalis {

namespace {

const QString kList = QStringLiteral("MoienAccessList");
const QString kHidden = QStringLiteral("ندارد");
const QString kSeen = QStringLiteral("دارد");
// A row flipped back to visible shows this text (a trailing space: it is
// told apart from a row read as visible only by the eye).
const QString kSeenAgain = QStringLiteral("دارد ");
constexpr int kMarkColumn = 2;

} // namespace

// The accounts as the grid shows them, under the statement's own column
// names: a hidden account's row on light red.
class HiddenMarks : public GridBinding
{
public:
    HiddenMarks(QTableView *grid, ClientDataSet *accounts, QObject *parent)
        : GridBinding(grid, accounts, {{"کد", u"کد"}, {"عنوان", u"عنوان"}, {"دسترسي", u"دسترسي"}}, parent)
    {
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::BackgroundRole && dataSet()->Active() && dataSet()->FieldCount() > kMarkColumn &&
            GridBinding::data(index.siblingAtColumn(kMarkColumn), Qt::DisplayRole).toString() == kHidden)
            return QColor(255, 157, 157);
        return GridBinding::data(index, role);
    }
};

TMoienAccessForm1::TMoienAccessForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::MoienAccessForm1>())
{
    ui->setupUi(this);
    m_marks = new HiddenMarks(ui->DBGrid1, DM1->ClientDataSet2, this);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TMoienAccessForm1::BitBtn3Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TMoienAccessForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TMoienAccessForm1::DBGrid1DblClick);
    // Another level needs a new Show: the rows shown are those of the last.
    connect(ui->DBLookupComboBox1, &QComboBox::currentIndexChanged, this, &TMoienAccessForm1::closeGrid);
}

TMoienAccessForm1::~TMoienAccessForm1()
{
    if (DM1) {
        DM1->ClientDataSet2->Close();
        DM1->AL->Close();
    }
}

bool TMoienAccessForm1::event(QEvent *event)
{
    // Unlike the other windows, this one does not announce its caption.
    if (event->type() == QEvent::WindowActivate)
        return QDialog::event(event);
    return TBaseForm::event(event);
}

void TMoienAccessForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    closeGrid();
    fillLevelCombo(ui->DBLookupComboBox1, 2);
}

void TMoienAccessForm1::closeGrid()
{
    DM1->ClientDataSet2->Close();
}

void TMoienAccessForm1::BitBtn3Click()
{
    const QVariant level = ui->DBLookupComboBox1->currentData();
    if (!level.isValid())
        return;
    ClientDataSet *ds = DM1->ClientDataSet2;
    ds->Close();
    ds->setCommandText(kList);
    ds->ParamByName(QStringLiteral("Level")).setValue(level.toInt());
    ds->ParamByName(QStringLiteral("D")).setValue(kSeen);
    ds->Open();
    // The mark is the window's to flip (the server sends it as a computed,
    // read-only column).
    if (ds->FieldCount() > kMarkColumn)
        ds->Fields().at(kMarkColumn)->setReadOnly(false);
    m_level = level.toInt();
    TMB::SetGridColumnWidths(ui->DBGrid1);
}

void TMoienAccessForm1::DBGrid1DblClick(const QModelIndex &index)
{
    ClientDataSet *ds = DM1->ClientDataSet2;
    if (!index.isValid() || !ds->Active() || ds->CommandText() != kList || ds->FieldCount() <= kMarkColumn)
        return;
    ds->setRecNo(index.row() + 1);
    Field *mark = ds->Fields().at(kMarkColumn);
    const bool hidden = mark->AsString() == kHidden;
    ds->Edit();
    mark->setAsString(hidden ? kSeenAgain : kHidden);
    ds->Post();
    ui->DBGrid1->viewport()->update();
}

void TMoienAccessForm1::BitBtn1Click()
{
    ClientDataSet *grid = DM1->ClientDataSet2;
    if (!grid->Active() || grid->CommandText() != kList || grid->FieldCount() <= kMarkColumn)
        return;
    ClientDataSet *st = DM1->ClientDataSet1;
    const int keep = grid->RecNo();
    for (grid->First(); !grid->Eof(); grid->Next()) {
        const int moien = grid->Fields().at(0)->AsInteger();
        const bool hidden = grid->Fields().at(kMarkColumn)->AsString() == kHidden;
        st->Close();
        st->setCommandText(hidden ? QStringLiteral("HideMoien") : QStringLiteral("ShowMoien"));
        st->ParamByName(QStringLiteral("Moien")).setValue(moien);
        st->ParamByName(QStringLiteral("Level")).setValue(m_level);
        if (!hidden) {
            st->Execute();
            continue;
        }
        // A failed hiding is logged; the other accounts are still written.
        try {
            st->Execute();
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
    grid->setRecNo(keep);
}

} // namespace korvalis
