/*
 * Edits options kept by the server: FormShow fetches them with three server calls, stores what it
 * read in m_read and fills the fields; BitBtn1Click sends the edited values together with m_read,
 * so the server can spot a value changed elsewhere since the read. The two percentage fields are
 * checked while typed and rounded to two decimals when focus leaves them. showEvent runs FormShow
 * on each show, so m_read is refreshed whenever the window appears.
 */
#include "client/admin/settings/otheroptionsform1.h"

#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "ui_otheroptionsform1.h"

#include <QEvent>
#include <cmath>

namespace korvalis {

namespace {

// Rounds half away from zero at the second decimal and prints exactly two: 7.126 becomes "7.13", 5
// becomes "5.00".
QString twoDecimals(double value)
{
    return QString::number(std::round(value * 100) / 100, 'f', 2);
}

} // namespace

TOtherOptionsForm1::TOtherOptionsForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::OtherOptionsForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    for (QLineEdit *edit : {ui->Edit1, ui->Edit2}) {
        // Each percentage is checked on every keystroke and also watched by eventFilter for the
        // loss of focus.
        connect(edit, &QLineEdit::textEdited, edit, [edit] { TMB::CheckFloat(edit); });
        edit->installEventFilter(this);
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TOtherOptionsForm1::BitBtn1Click);
}

TOtherOptionsForm1::~TOtherOptionsForm1() = default;

void TOtherOptionsForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TOtherOptionsForm1::FormShow()
{
    const CallResult info = DM1->call(u"GetOtherInfo", {});
    m_read.N1 = info.out<int>(u"N1");
    m_read.F1 = info.out<double>(u"F1");
    m_read.F2 = info.out<double>(u"F2");
    m_read.N2 = info.out<int>(u"N2");
    m_read.N3 = info.out<int>(u"N3");
    m_read.Vahed = DM1->call(u"GetVahed", {}).toString();
    m_read.A4 = DM1->call(u"IsPaperA4", {}).toBool();
    ui->SpinEdit1->setValue(m_read.N1);
    ui->Edit1->setText(twoDecimals(m_read.F1));
    ui->Edit2->setText(twoDecimals(m_read.F2));
    ui->SpinEdit2->setValue(m_read.N2);
    ui->SpinEdit3->setValue(m_read.N3);
    ui->Edit3->setText(m_read.Vahed);
    // Both radio buttons are set so the pair matches A4 whatever was checked before.
    ui->RadioButton1->setChecked(m_read.A4);
    ui->RadioButton2->setChecked(!m_read.A4);
    ui->SpinEdit1->setFocus();
}

// Leaving a percentage rounds it to two decimals.
bool TOtherOptionsForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == ui->Edit1 || watched == ui->Edit2)) {
        auto *edit = static_cast<QLineEdit *>(watched);
        // A text that is no figure is left as typed; BitBtn1Click refuses it later.
        if (const std::optional<Figure> value = readFigure(edit->text(), figures::signedFraction))
            edit->setText(twoDecimals(value->toDouble()));
    }
    return TBaseForm::eventFilter(watched, event);
}

void TOtherOptionsForm1::BitBtn1Click()
{
    // A percentage that is no figure is refused where it stands: nothing is
    // saved.
    const std::optional<Figure> buyRead = TMB::ReadFigure(ui->Edit1, figures::signedFraction);
    if (!buyRead)
        return;
    const std::optional<Figure> sellRead = TMB::ReadFigure(ui->Edit2, figures::signedFraction);
    if (!sellRead)
        return;
    const double buy = buyRead->toDouble();
    const double sell = sellRead->toDouble();
    // Each save carries what the window read: the server keeps another
    // operator's later change of a value left as read, and refuses one
    // this window changed too; the window then shows what is stored.
    const bool saved = saveGuarded([&] {
        // All three calls run inside one saveGuarded, and each pairs its new values with the Old
        // values from m_read.
        DM1->call(u"SetOtherInfo", {{u"N1", ui->SpinEdit1->value()},
                                    {u"F1", buy},
                                    {u"F2", sell},
                                    {u"N2", ui->SpinEdit2->value()},
                                    {u"N3", ui->SpinEdit3->value()},
                                    {u"OldN1", m_read.N1},
                                    {u"OldF1", m_read.F1},
                                    {u"OldF2", m_read.F2},
                                    {u"OldN2", m_read.N2},
                                    {u"OldN3", m_read.N3}});
        DM1->call(u"SetVahed", {{u"Vahed", ui->Edit3->text()}, {u"OldVahed", m_read.Vahed}});
        DM1->call(u"SetPaperA4", {{u"A4", ui->RadioButton1->isChecked()}, {u"OldA4", m_read.A4}});
    });
    if (!saved) {
        // FormShow reads again, which also replaces m_read, so pressing the button once more sends
        // against the values now stored.
        FormShow();
        return;
    }
    // The client's own paper setting follows only a save that succeeded.
    State.PaperIsA4 = ui->RadioButton1->isChecked();
    accept();
}

} // namespace korvalis
