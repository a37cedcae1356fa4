/*
 * Lets the operator pick which temporary invoice the caller opens next. Choose stores the mode and
 * the caller's number, runs the dialog modally, closes the list and answers OpenFactNum. On show,
 * the list's command is switched to the sales or purchase statement and opened. Confirm sets
 * OpenFactNum to the chosen row's number negated, "new" sets it to the next free number, and Exit
 * leaves it unchanged.
 */
#include "client/trade/invoices/fmform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/trade/invoices/tempinvoices.h"
#include "client/trade/tradedata.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_fmform1.h"

namespace korvalis {

TFMForm1::TFMForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::FMForm1>())
{
    ui->setupUi(this);
    m_list = statementDataSet(QStringLiteral("FMList"), QStringLiteral("showDetail"));
    m_grid = new GridBinding(ui->DBGrid1, m_list.get(), {}, this);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFMForm1::BitBtn2Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFMForm1::BitBtn5Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFMForm1::BitBtn3Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TFMForm1::BitBtn2Click);
    for (QWidget *w : {static_cast<QWidget *>(ui->DBGrid1), static_cast<QWidget *>(ui->BitBtn2),
                       static_cast<QWidget *>(ui->BitBtn5), static_cast<QWidget *>(ui->BitBtn3)})
        setEnterMovesFocus(w);
}

TFMForm1::~TFMForm1()
{
    // The grid's binding goes before the dataset it shows.
    delete m_grid;
}

int TFMForm1::Choose(bool buyMode, int openFactNum)
{
    BuyMode = buyMode;
    OpenFactNum = openFactNum;
    exec();
    // Closed after every choice, so the next show reads the list again.
    m_list->Close();
    return OpenFactNum;
}

int TFMForm1::nextmfactor() const
{
    return korvalis::nextmfactor(BuyMode);
}

void TFMForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    showDetail();
    ui->DBGrid1->setFocus();
}

void TFMForm1::showDetail()
{
    m_list->Close();
    m_list->setCommandText(BuyMode ? QStringLiteral("showDetailBuy") : QStringLiteral("showDetail"));
    m_list->Open();
    TMB::SetGridColumnWidths(ui->DBGrid1);
}

void TFMForm1::BitBtn2Click()
{
    if (m_list->Active() && !m_list->IsEmpty())
        OpenFactNum = -m_list->Fields().at(0)->AsInteger();
    accept();
}

void TFMForm1::BitBtn5Click()
{
    OpenFactNum = nextmfactor();
    accept();
}

void TFMForm1::BitBtn3Click()
{
    reject();
}

} // namespace korvalis
