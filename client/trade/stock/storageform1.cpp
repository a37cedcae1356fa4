/*
 * Shows the storage desk, a window over the StorageDayMovements statement shown in a sortable
 * grid. Each show builds the button column once and reopens the movements for the working date. It
 * then sizes the columns and refreshes the active-storage label. Print hands the grid to the
 * general print form, and closing the window closes the dataset.
 */
#include "client/trade/stock/storageform1.h"

#include "client/parts/menubuttoncolumn.h"
#include "client/print/generalprintform1.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/trade/stock/stockrules.h"
#include "client/trade/tradedata.h"
#include "client/trade/tradegrid.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_storageform1.h"

#include <QHeaderView>

namespace korvalis {

namespace {

// The column widths of the movements: storage, item, quantity, description.
constexpr int kWidths[] = {70, 120, 50, 150};

// The desk's buttons; the new-storage command has no window and no menu
// entry, so its button stays disabled.
const QList<MenuButton> &deskButtons()
{
    static const QList<MenuButton> buttons{
        {QStringLiteral("N15"), QStringLiteral("اجناس جديد")},
        {QStringLiteral("N171"), QStringLiteral("گروه اجناس"), true},
        {QStringLiteral("N152"), QStringLiteral("معرفي خدمات")},
        {QStringLiteral("N16"), QStringLiteral("تغيير اطلاعات اجناس")},
        {QStringLiteral("N201"), QStringLiteral("تنطيم باركد")},
        {QStringLiteral("N117"), QStringLiteral("انبارجديد")},
        {QStringLiteral("N108"), QStringLiteral("گزارش انبار")},
        {QStringLiteral("N94"), QStringLiteral("موجودي اجناس")},
    };
    return buttons;
}

} // namespace

TStorageForm1::TStorageForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::storageform1>())
{
    ui->setupUi(this);
    // The dataset stays closed here; showEvent sets its date and opens it.
    m_movements =
        statementDataSet(QStringLiteral("StorageDayMovements"), QStringLiteral("StorageDayMovements"));
    // No column table: the statement names its columns in Persian.
    m_binding = new TradeGrid(ui->DBGrid1, m_movements.get(), {});
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TStorageForm1::BitBtn2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TStorageForm1::~TStorageForm1() = default;

void TStorageForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Buttons are built only while Panel1 has no child widgets, so a repeated show does not add a
    // second column.
    if (ui->Panel1->findChildren<QWidget *>().isEmpty())
        buildMenuButtonColumn(ui->Panel1, deskButtons());
    // Reopened on every show, so a changed working date takes effect.
    m_movements->Close();
    m_movements->ParamByName(QStringLiteral("Date1")).setValue(State.WorkingDate);
    m_movements->Open();
    sizeColumns();
    // Panel 3 of the main window supplies the storage name; with no main window the label ends in
    // an empty name.
    ui->Label1->setText(activeStorageLabel(MainForm ? MainForm->panelText(3) : QString()));
}

void TStorageForm1::sizeColumns()
{
    // The quantity column is narrower than the header's own minimum.
    ui->DBGrid1->horizontalHeader()->setMinimumSectionSize(40);
    // Only the first four columns get widths, and any further column keeps its default.
    for (int c = 0; c < int(std::size(kWidths)); ++c)
        ui->DBGrid1->setColumnWidth(c, kWidths[c]);
}

void TStorageForm1::BitBtn2Click()
{
    QString name;
    DM1->GetName(name);
    // The print settings are copied from State.Print at the moment of printing.
    const PrintOptions options = State.Print;
    TGeneralPrintForm1 printer(this);
    printer.CreateQuickRep(ui->DBGrid1, 10, options.columnLines, options.rowLines, QString(), QString(),
                           windowTitle(), name, QString(), options.preview);
}

void TStorageForm1::done(int result)
{
    // Closed on every close, since showEvent opens it again.
    m_movements->Close();
    TBaseForm::done(result);
}

} // namespace korvalis
