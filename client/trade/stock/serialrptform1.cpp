/*
 * Runs one of three serial reports into a grid and opens the purchase or sales invoice of the
 * current row. The radio buttons choose a search by purchase invoice, by sales invoice or by
 * serial, and only the matching edit is enabled. BitBtn2 sets the report statement's command text,
 * binds the value and reopens it. The context menu and BitBtn3 and BitBtn4 go through showInvoice,
 * which has the registered invoice report window show the invoice and then runs the report again.
 */
#include "client/trade/stock/serialrptform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/windowregistry.h"
#include "client/trade/tradedata.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_serialrptform1.h"

#include <QMenu>

namespace korvalis {

namespace {

const QList<GridColumn> kSerialColumns{
    {"Name1", u"نام جنس", 180},      {"Serial", u"شماره سريال", 120}, {"BuyFactNo", u"ش ف خريد", 70},
    {"BCName", u"نام فروشنده", 130}, {"SelFactNo", u"ش ف فروش", 70},  {"SCName", u"نام خريدار", 130},
};

} // namespace

TSerialRptForm1::TSerialRptForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::SerialRptForm1>())
{
    ui->setupUi(this);
    // The data set starts on SerialRptBuy; BitBtn2 sets the command text again before each run.
    m_report = statementDataSet(QStringLiteral("SerialRpt"), QStringLiteral("SerialRptBuy"));
    m_grid = new GridBinding(ui->DBGrid1, m_report.get(), kSerialColumns, this);
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("مشاهده فاکتور خريد"));
    N3 = PopupMenu1->addAction(QStringLiteral("مشاهده فاکتور فروش"));
    connect(N1, &QAction::triggered, this, &TSerialRptForm1::BitBtn3Click);
    connect(N3, &QAction::triggered, this, &TSerialRptForm1::BitBtn4Click);
    // A menu entry is enabled only on a row whose invoice number on that side is nonzero; the
    // position comes in viewport coordinates, so it is mapped through the viewport.
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const bool row = m_report->Active() && !m_report->IsEmpty();
        N1->setEnabled(row && m_report->FieldByName(QStringLiteral("BuyFactNo")).AsInteger() != 0);
        N3->setEnabled(row && m_report->FieldByName(QStringLiteral("SelFactNo")).AsInteger() != 0);
        PopupMenu1->popup(ui->DBGrid1->viewport()->mapToGlobal(at));
    });
    // toggled fires for the button being cleared as well as for the one being set; only the one
    // being set reacts, so RadioButton1Click runs once per change.
    for (QRadioButton *b : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioButton1Click();
        });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TSerialRptForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TSerialRptForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TSerialRptForm1::BitBtn4Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

TSerialRptForm1::~TSerialRptForm1()
{
    delete m_grid;
}

void TSerialRptForm1::RadioButton1Click()
{
    ui->Edit1->setEnabled(ui->RadioButton1->isChecked());
    ui->Edit2->setEnabled(ui->RadioButton2->isChecked());
    ui->Edit3->setEnabled(ui->RadioButton3->isChecked());
    // Focus moves on to the next child in tab order.
    focusNextChild();
}

// The invoice numbers are read as whole numbers (StrToInt1) and bound, as
// the serial is: whatever is typed stays a value.
void TSerialRptForm1::BitBtn2Click()
{
    // An invoice number that is no figure is refused where it stands.
    if (!ui->RadioButton3->isChecked() &&
        !TMB::ReadFigure(ui->RadioButton1->isChecked() ? ui->Edit1 : ui->Edit2, figures::whole))
        return;
    MB->WaitMessage1(1);
    // The guard closes the wait box on every exit from this method, including when Open throws.
    struct CloseWait
    {
        ~CloseWait() { MB->close(); }
    } closeWait;
    m_report->Close();
    // The serial is bound as typed; an invoice number goes through StrToInt1 after ReadFigure has
    // accepted it.
    if (ui->RadioButton3->isChecked()) {
        m_report->setCommandText(QStringLiteral("SerialRptSerial"));
        m_report->ParamByName(QStringLiteral("Serial")).setValue(ui->Edit3->text());
    } else {
        const bool buy = ui->RadioButton1->isChecked();
        m_report->setCommandText(buy ? QStringLiteral("SerialRptBuy") : QStringLiteral("SerialRptSel"));
        m_report->ParamByName(QStringLiteral("FactNum"))
            .setValue(StrToInt1((buy ? ui->Edit1 : ui->Edit2)->text()));
    }
    m_report->Open();
}

void TSerialRptForm1::showInvoice(const char *field, const QString &window)
{
    if (!m_report->Active() || m_report->IsEmpty())
        return;
    const int factNum = m_report->FieldByName(QString::fromLatin1(field)).AsInteger();
    // Zero means the row has no invoice on that side, so nothing opens.
    if (factNum == 0)
        return;
    // ShowFactor is invoked by name through the meta-object system on the window of that class.
    Windows().use(
        window, [factNum](QDialog &d) { QMetaObject::invokeMethod(&d, "ShowFactor", Q_ARG(int, factNum)); });
    // The report runs again afterwards; in the invoice modes the number is checked again first and
    // can stop the run.
    BitBtn2Click();
}

void TSerialRptForm1::BitBtn3Click()
{
    showInvoice("BuyFactNo", QStringLiteral("TBuyFactorRptForm1"));
}

void TSerialRptForm1::BitBtn4Click()
{
    showInvoice("SelFactNo", QStringLiteral("TSelFactorRptForm1"));
}

} // namespace korvalis
