/*
 * Shows and prints the control log of one cheque. The constructor binds a private ClientDataSet to
 * the server's CheckIO command through DSP1. FormShow reloads the log with the CheckIO and CheckID
 * properties, so both must be set before the form is shown. BitBtn5Click prints the grid as it
 * stands, with the business name and the cheque number in the heading.
 */
#include "client/ledger/cheques/showcheckctrl.h"

#include "client/print/generalprintform1.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "ui_showcheckctrl.h"

namespace korvalis {

ReportOutput *TShowCheckCtrl::TestOutput = nullptr;

TShowCheckCtrl::TShowCheckCtrl(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::ShowCheckCtrl>())
{
    ui->setupUi(this);
    // As a child of the form, the dataset is destroyed with it.
    m_log = new ClientDataSet(QStringLiteral("CheckCtrlLog"), this);
    m_log->setRemoteServer(&DM1->DCom1);
    m_log->setProviderName(QStringLiteral("DSP1"));
    m_log->setCommandText(QStringLiteral("CheckIO"));
    ui->DBGrid1->setModel(m_log);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TShowCheckCtrl::BitBtn5Click);
}

TShowCheckCtrl::~TShowCheckCtrl() = default;

void TShowCheckCtrl::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TShowCheckCtrl::FormShow()
{
    // Closing first makes the new parameter values take effect on the following Open.
    m_log->Close();
    // The flag is sent as 1 for a received cheque and 0 for an issued one.
    m_log->ParamByName(QStringLiteral("CheckIO")).setValue(CheckIO ? 1 : 0);
    m_log->ParamByName(QStringLiteral("CheckID")).setValue(CheckID);
    // A failed open is only logged; the grid stays empty and its column widths are still set.
    try {
        m_log->Open();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    TMB::SetGridColumnWidths(ui->DBGrid1);
}

void TShowCheckCtrl::BitBtn5Click()
{
    QString business;
    DM1->GetName(business);
    TGeneralPrintForm1 printer(this);
    printer.AskFontSize = false;
    printer.Output = TestOutput;
    // The heading carries the window title and the cheque number; column lines, row lines and
    // preview come from the session's print settings.
    printer.CreateQuickRep(ui->DBGrid1, 10, State.Print.columnLines, State.Print.rowLines, QString(),
                           QString(), business, windowTitle(), QStringLiteral("چك شماره ") + CheckNum,
                           State.Print.preview);
}

} // namespace korvalis
