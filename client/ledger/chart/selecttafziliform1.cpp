/*
 * Shows detail accounts in DBGrid1 for picking one. The dataset is whatever ClientDataSet the
 * grid's model is when the window shows: the previous GridBinding is deleted and a new one built
 * over it with a code column and a title column, and the current cell goes to the first row's
 * code. The event filter turns one typed printable character into a partial, case-insensitive
 * Locate on TafziliCode. OK, the accept button and a double click all close with Accepted.
 */
#include "client/ledger/chart/selecttafziliform1.h"

#include "client/parts/grid/gridbinding.h"
#include "common/core/numbers.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_selecttafziliform1.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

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

ClientDataSet *TSelectTafziliForm1::accounts() const
{
    // Null until showEvent has built a binding, so each caller tests the result.
    return m_binding ? m_binding->dataSet() : nullptr;
}

// Code 100 pixels, title 150, the number hidden.
void TSelectTafziliForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    QTableView *grid = ui->DBGrid1;
    if (auto *ds = qobject_cast<ClientDataSet *>(grid->model())) {
        // Deleting first keeps one binding per showing; on the first showing m_binding is null and
        // delete does nothing.
        delete m_binding;
        m_binding = new GridBinding(grid, ds,
                                    {{"TafziliCode", u"کد", 100}, {"TafziliName", u"عنوان حساب", 150}}, this);
    }
    if (ClientDataSet *ds = accounts(); ds && !ds->IsEmpty())
        grid->setCurrentIndex(m_binding->index(0, std::max(0, m_binding->columnOf("TafziliCode"))));
    grid->setFocus();
}

bool TSelectTafziliForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        ClientDataSet *ds = accounts();
        // Keys with empty or non-printable text, such as arrows or Enter, fall through to the base
        // filter and reach the grid.
        if (ds && typed.size() == 1 && typed.at(0).isPrint()) {
            // The binding moves the grid to the record found; a Persian
            // digit finds the code as the Latin one does.
            ds->Locate(QStringLiteral("TafziliCode"), QString(latinDigit(typed.at(0))),
                       LocateOptions(LocateOption::PartialKey) | LocateOption::CaseInsensitive);
            // The key is consumed even when no code matches, so the grid never receives it.
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

} // namespace korvalis
