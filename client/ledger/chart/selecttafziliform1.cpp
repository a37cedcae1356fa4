#include "client/ledger/chart/selecttafziliform1.h"

#include "platform/core/dataset/clientdataset.h"
#include "ui_selecttafziliform1.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace korvalis {

TSelectTafziliForm1::TSelectTafziliForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::SelectTafziliForm1>())
{
    ui->setupUi(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
    ui->DBGrid1->installEventFilter(this);
}

TSelectTafziliForm1::~TSelectTafziliForm1() = default;

// Code 100 pixels, title 150, the number hidden.
void TSelectTafziliForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    QTableView *grid = ui->DBGrid1;
    if (auto *ds = qobject_cast<ClientDataSet *>(grid->model())) {
        const int code = int(ds->Fields().indexOf(ds->FindField(QStringLiteral("TafziliCode"))));
        const int title = int(ds->Fields().indexOf(ds->FindField(QStringLiteral("TafziliName"))));
        const int number = int(ds->Fields().indexOf(ds->FindField(QStringLiteral("TafziliNo"))));
        if (code >= 0)
            grid->setColumnWidth(code, 100);
        if (title >= 0)
            grid->setColumnWidth(title, 150);
        if (number >= 0)
            grid->setColumnHidden(number, true);
        if (!ds->IsEmpty())
            grid->setCurrentIndex(ds->index(0, code >= 0 ? code : 0));
    }
    grid->setFocus();
}

bool TSelectTafziliForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        auto *ds = qobject_cast<ClientDataSet *>(ui->DBGrid1->model());
        if (ds && typed.size() == 1 && typed.at(0).isPrint()) {
            if (ds->Locate(QStringLiteral("TafziliCode"), typed,
                           LocateOptions(LocateOption::PartialKey) | LocateOption::CaseInsensitive))
                ui->DBGrid1->setCurrentIndex(
                    ds->index(ds->RecNo() - 1, ui->DBGrid1->currentIndex().column()));
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

} // namespace korvalis
