/*
 * Item search dialog over the shared DM1->SearchItem dataset. BitBtn1Click sets the name, model
 * and figure parameters and reopens the query, and the TradeGrid shows its rows. Callers use
 * SearchItem or SearchItemID, which run the dialog modally, read the current row whatever the
 * dialog returned, and close the dataset. BitBtn3Click prints labels of the current row.
 */
#include "client/trade/items/searchitemform1.h"

#include "client/parts/items/selectitem.h"
#include "client/print/itemlabels.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/failuremessages.h"
#include "client/trade/items/itemsearch.h"
#include "client/trade/tradegrid.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_searchitemform1.h"

#include <QKeyEvent>
#include <algorithm>

namespace korvalis {

namespace {

// Field names must match the SearchItem dataset's columns, including the lowercase "barcode".
const QList<GridColumn> kColumns{
    {"ItemID", u"كد جنس", 60},  {"ItemName", u"نام جنس", 180},
    {"Model", u"مدل", 120},     {"SelPrice", u"قيمت", 100, ColumnFormat::Money},
    {"barcode", u"بارکد", 120},
};

} // namespace

TSearchItemForm1::TSearchItemForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::SearchItemForm1>())
{
    ui->setupUi(this);
    for (QLineEdit *edit : {ui->Edit1, ui->Edit2}) {
        // Name and model are typed in upper case, so the patterns reach the query in upper case.
        upperCaseInput(edit);
        setEnterMovesFocus(edit);
    }
    TMB::GroupAsTyped(ui->Edit3);
    // The grid is bound to the shared dataset; rows appear once BitBtn1Click opens it.
    m_grid = new TradeGrid(ui->DBGrid1, DM1->SearchItem, kColumns);
    ui->DBGrid1->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSearchItemForm1::BitBtn1Click);
    // Accepting by button, double click or Enter only ends exec; the caller then reads the current
    // row.
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TSearchItemForm1::BitBtn3Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
}

TSearchItemForm1::~TSearchItemForm1() = default;

void TSearchItemForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    ui->Edit1->setFocus();
}

// While the grid has the focus the exit button is the default one: Enter
// closes the window on the current row.
bool TSearchItemForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1) {
        if (event->type() == QEvent::FocusIn)
            ui->BitBtn2->setDefault(true);
        else if (event->type() == QEvent::FocusOut)
            ui->BitBtn2->setDefault(false);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter in the grid is consumed and accepts directly, whatever button is default.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                accept();
                return true;
            }
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void TSearchItemForm1::BitBtn1Click()
{
    // A stock bound that is no figure is refused where it stands.
    const std::optional<Figure> bound = TMB::ReadFigure(ui->Edit3, figures::amount);
    // No query is run while the figure is refused.
    if (!bound)
        return;
    ClientDataSet *result = DM1->SearchItem;
    // Closed before the parameters change, so Open runs the query again with them.
    result->Close();
    result->ParamByName(QStringLiteral("X")).setValue(itemNamePattern(ui->Edit1->text()));
    result->ParamByName(QStringLiteral("Y")).setValue(itemModelPattern(ui->Edit2->text()));
    result->ParamByName(QStringLiteral("z")).setValue(bound->wholeValue());
    result->Open();
    // Focus moves to the grid, so Enter takes the first result row.
    ui->DBGrid1->setFocus();
}

void TSearchItemForm1::runSearch(const std::function<void()> &read)
{
    // exec's result is ignored, so a cancelled dialog still reads whatever row is current.
    exec();
    try {
        read();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    // Closed after each call, so the next search starts without rows.
    DM1->SearchItem->Close();
}

void TSearchItemForm1::SearchItem(QString &Name, QString &Model)
{
    runSearch([&] {
        ClientDataSet *result = DM1->SearchItem;
        // Thrown to be logged by runSearch when nothing was searched or nothing matched.
        if (!result->Active() || result->IsEmpty())
            throw std::runtime_error("Item search: no result row to take");
        Name = result->FieldByName(QStringLiteral("ItemName")).AsString();
        Model = result->FieldByName(QStringLiteral("Model")).AsString();
    });
}

void TSearchItemForm1::SearchItemID(QString &ItemID)
{
    runSearch([&] {
        ClientDataSet *result = DM1->SearchItem;
        if (!result->Active() || result->IsEmpty())
            throw std::runtime_error("Item search: no result row to take");
        ItemID = QString::number(result->FieldByName(QStringLiteral("ItemID")).AsInteger());
    });
}

void TSearchItemForm1::BitBtn3Click()
{
    ClientDataSet *result = DM1->SearchItem;
    // Without a current row no prompt appears.
    if (!result->Active() || result->IsEmpty())
        return;
    // A count past 10,000 labels is refused in the prompt, never cut down.
    qint64 count = 10;
    if (!MB->ReadCompleteNumber(count, QStringLiteral("تعداد"), QStringLiteral(" تعداد باركد مورد نياز"), 0,
                                10000))
        return;
    // The label carries the item number and "name model" joined by one space.
    const ItemLabel label{QString::number(result->FieldByName(QStringLiteral("ItemID")).AsInteger()),
                          result->FieldByName(QStringLiteral("ItemName")).AsString() + QLatin1Char(' ') +
                              result->FieldByName(QStringLiteral("Model")).AsString()};
    // `count` copies of the same label.
    ItemLabels labels(QList<ItemLabel>(count, label));
    try {
        // A replaced LabelOutput wins; otherwise the printer, with a preview when
        // State.Print.preview asks for one.
        if (LabelOutput)
            LabelOutput()->print(labels);
        else
            PrinterOutput(State.Print.preview, false, this).print(labels);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        MB->ShowMessage(failureMessage(e));
    }
}

} // namespace korvalis
