/*
 * Edits the modem settings kept in memory and in the registry. The constructor fills the device
 * list from the line. Each show copies the current settings into the controls. Checking the box,
 * or changing the device while it is checked, test-opens the device through CheckBox1Click. OK
 * copies the controls back, saves them and accepts.
 */
#include "phone/ui/modemsettingform.h"

#include "common/ui/tmb.h"
#include "phone/core/messages.h"
#include "phone/core/settings.h"
#include "phone/ui/catalogue.h"
#include "platform/core/line/line.h"
#include "ui_modemsettingform.h"

namespace teldrum {

using korvalis::ILine;

TModemSettingForm::TModemSettingForm(ILine &line, korvalis::Registry &registry, Settings &settings,
                                     QWidget *parent)
    : PhoneDialog(parent), ui(std::make_unique<Ui::ModemSettingForm>()), m_line(line), m_registry(registry),
      m_settings(settings)
{
    ui->setupUi(this);
    // The keys of the window's controls reach the controls first here, so
    // Enter does nothing special.
    setEnterMovesFocus(false);
    FillModemList();
    connect(ui->CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CheckBox1Click();
    });
    connect(ui->ModemBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (ui->CheckBox1->isChecked())
            CheckBox1Click();
    });
    connect(ui->RingEdit1, &QLineEdit::textChanged, this, [this] {
        // The blocker keeps CheckNum's own edits to the field from firing textChanged again.
        const QSignalBlocker block(ui->RingEdit1);
        ui->RingEdit1->selectAll();
        korvalis::TMB::CheckNum(ui->RingEdit1);
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TModemSettingForm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TModemSettingForm::reject);
}

TModemSettingForm::~TModemSettingForm() = default;

QString TModemSettingForm::noVoiceText()
{
    return QStringLiteral("دستگاه شما يك مودم جهت تبادل اطلاعات است و قابليت صوتي ندارد.\r\r\n"
                          "اين دستگاه قادر به برقراري تماس نمي باشد");
}

void TModemSettingForm::FillModemList()
{
    const QSignalBlocker block(ui->ModemBox1);
    ui->ModemBox1->clear();
    const QStringList names = m_line.deviceNames();
    // With no devices, the list and the box are disabled and unchecked; showEvent then leaves the
    // box unchecked.
    if (names.isEmpty()) {
        ui->ModemBox1->setEnabled(false);
        ui->CheckBox1->setChecked(false);
        ui->CheckBox1->setEnabled(false);
        return;
    }
    ui->ModemBox1->addItems(names);
    ui->ModemBox1->setCurrentIndex(0);
}

void TModemSettingForm::showEvent(QShowEvent *event)
{
    // A stored index outside the list (for example 3 when there are two devices) keeps the first
    // device. The blocker stops this from starting a test open.
    if (m_settings.MNo1 >= 0 && m_settings.MNo1 < ui->ModemBox1->count()) {
        const QSignalBlocker block(ui->ModemBox1);
        ui->ModemBox1->setCurrentIndex(m_settings.MNo1);
    }
    // A disabled box stays unchecked whatever M1Enable says.
    if (ui->CheckBox1->isEnabled())
        ui->CheckBox1->setChecked(m_settings.M1Enable);
    ui->RingEdit1->setText(m_settings.RingCount);
    ui->ModemBox1->setFocus();
    PhoneDialog::showEvent(event);
}

// Tries the chosen device: a device that does not open clears the box (a
// data-only modem checked by a click on the box says why first). The device
// is closed again in every case.
void TModemSettingForm::CheckBox1Click()
{
    if (!m_line.open(ui->ModemBox1->currentIndex())) {
        if (ui->CheckBox1->hasFocus() && m_line.lastError() == ILine::OpenError::NoVoice)
            korvalis::MB->ShowMessage(noVoiceText());
        ui->CheckBox1->setChecked(false);
    }
    m_line.close();
}

void TModemSettingForm::BitBtn1Click()
{
    // qMax turns the empty list's index of -1 into device 0.
    m_settings.MNo1 = qMax(0, ui->ModemBox1->currentIndex());
    m_settings.M1Enable = ui->CheckBox1->isChecked();
    m_settings.RingCount = ui->RingEdit1->text();
    // A failed save still accepts, because the settings in memory already hold the new values.
    if (!saveModem(m_registry, m_settings))
        CreateError(Msg::CannotSave);
    accept();
}

} // namespace teldrum
