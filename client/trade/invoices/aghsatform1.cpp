/*
 * Runs an invoice's instalment-plan window: the amount to repay (Edit2) is split into a count
 * (Edit3) of instalments, each added through DM1 server calls into GhestDet, which DBGrid1 shows.
 * FormShow resets the fields, the numbering and the server list, and reloads a stored plan when
 * SavedFactNum is set. The focus filter proposes amounts as fields are entered and corrects them
 * as they are left. NextGhestNo follows the highest instalment added, and EditGhestNo is the
 * number the next add takes, which N2Click points back at an instalment taken out for editing.
 * BitBtn2Click checks the plan, enters its cheque instalments through the cheque window and
 * accepts.
 */
#include "client/trade/invoices/aghsatform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/instalmentplan.h"
#include "client/trade/invoices/invoiceform.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/registry.h"
#include "ui_aghsatform1.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <cmath>

namespace korvalis {

namespace {

const GridColumn kColumns[] = {
    {"GhestNo", u"شماره قسط", 70}, {"Cost1", u"مبلغ", 110}, {"Date11", u"تاريخ سررسيد", 95},
    {"Kind", u"نوع پرداخت", 75},   {"Descr", u"شرح", 170},
};

// The interest account is kept under this registry key and name, with kDefaultSoodMoien used when
// none can be read.
const QString kInfoKey = QStringLiteral("Korvalis\\Info");
const QString kSoodMoienName = QStringLiteral("AghsatSoodMoien");
constexpr int kDefaultSoodMoien = 1607;
const QColor kInfoBk(255, 255, 225); // the colour of the field being edited
const QString kCash = QStringLiteral("نقد");
const QString kCheque = QStringLiteral("چك");
const QString kNoInstalments = QStringLiteral("اقساط فاکتور وارد نشده است،");
const QString kFinalBelowAmount = QStringLiteral("مبلغ قابل پرداخت از مبلغ اقساط كمتر است،");

} // namespace

// Only wiring happens here; the data is loaded in FormShow on each programmatic show.
TAghsatForm1::TAghsatForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::AghsatForm1>())
{
    ui->setupUi(this);
    ui->ComboBox1->addItems({kCash, kCheque});
    takeFigure(ui->Edit3, figures::instalments);
    ui->Edit3->setLayoutDirection(Qt::LeftToRight);

    // The binding shows DM1->GhestDet with kColumns; reopen() closes and reopens that same data
    // set to show what the server holds.
    m_binding = new GridBinding(ui->DBGrid1, DM1->GhestDet, {std::begin(kColumns), std::end(kColumns)}, this);
    ui->DBGrid1->verticalHeader()->hide();

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("حذف"), this, &TAghsatForm1::N1Click);
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("ويرايش"), this, &TAghsatForm1::N2Click);
    N2->setObjectName(QStringLiteral("N2"));
    // N1Click and N2Click rerun PopupMenu1Popup themselves, so an action that is triggered while
    // disabled does nothing.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TAghsatForm1::PopupMenu1Popup);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(ui->DBGrid1->viewport()->mapToGlobal(at)); });

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAghsatForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TAghsatForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TAghsatForm1::BitBtn3Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TAghsatForm1::SpeedButton1Click);

    // The interest follows the two amounts as they are typed.
    const auto interest = [this] {
        ui->Label12->setText(IntToStr1(instalmentInterest(ui->Edit1->value(), ui->Edit2->value())));
    };
    connect(ui->Edit1, &QLineEdit::textChanged, this, interest);
    connect(ui->Edit2, &QLineEdit::textChanged, this, interest);
    // A count that is no whole number up to 100 stays as typed (refused as
    // typed, and on confirming), never replaced by one made of its digits
    // nor by 100.
    connect(ui->Edit3, &QLineEdit::textEdited, this, [this](const QString &typed) {
        if (readFigure(typed, figures::instalments))
            proposeEach();
    });
    // Each instalment's amount follows the amount to be repaid and the count
    // as the user changes them; entering it changes nothing once it holds
    // an amount.
    connect(ui->Edit2, &MoneyEdit::valueEdited, this, &TAghsatForm1::proposeEach);

    // These widgets go through eventFilter, which colours the focused one and runs enterField or
    // leaveField.
    for (QWidget *w : {static_cast<QWidget *>(ui->Edit2), static_cast<QWidget *>(ui->Edit3),
                       static_cast<QWidget *>(ui->Edit4), static_cast<QWidget *>(ui->Edit5),
                       static_cast<QWidget *>(ui->Edit6), static_cast<QWidget *>(ui->Edit7),
                       static_cast<QWidget *>(ui->Edit8), static_cast<QWidget *>(ui->ComboBox1)})
        w->installEventFilter(this);
    setEnterMovesFocus(true);
}

TAghsatForm1::~TAghsatForm1() = default;

void TAghsatForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Only a show made by the program runs FormShow; a spontaneous show from the window system
    // keeps the plan as entered.
    if (!event->spontaneous())
        FormShow();
}

void TAghsatForm1::FormShow()
{
    // Loading and then saving writes the account back, so the default is stored when no value was.
    LoadSoodMoien();
    SaveSoodMoien();
    // The amounts through their own clear(): the program's write runs no rule.
    for (MoneyEdit *e : {ui->Edit2, ui->Edit4, ui->Edit7})
        e->clear();
    for (QLineEdit *e : {ui->Edit3, ui->Edit5, ui->Edit6, static_cast<QLineEdit *>(ui->Edit8)})
        e->clear();
    // Index -1 leaves the payment kind empty, so that enterField picks the first item when it is
    // entered.
    ui->ComboBox1->setCurrentIndex(-1);
    NextGhestNo = 1;
    EditGhestNo = 1;
    m_editing = false;
    try {
        // ClearAghsat empties the server-side list before any stored plan is reloaded into it, so
        // the numbering starts over.
        DM1->call(u"ClearAghsat", {});
        DM1->GhestDet->setIndexFieldNames(QStringLiteral("GhestNo"));
        // Only a positive SavedFactNum has a stored plan to reload.
        if (SavedFactNum > 0)
            loadSavedPlan();
        reopen();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    SetSum();
    // Edit1 is read-only and takes no focus: the typing starts after it.
    ui->Edit2->setFocus();
}

void TAghsatForm1::loadSavedPlan()
{
    // The master fields are read from the row the open leaves current, and the loop then copies
    // every row to the server list.
    ClientDataSet q(QStringLiteral("SavedPlan"));
    q.setRemoteServer(&DM1->DCom1);
    q.setProviderName(QStringLiteral("SavedPlanDSP1"));
    q.Params().CreateParam(FieldType::Integer, QStringLiteral("FactNum"), SavedFactNum);
    q.Open();
    // No stored rows leave the fields empty and the numbering at 1.
    if (q.IsEmpty())
        return;
    const auto field = [&q](const char *name) -> Field & { return q.FieldByName(QString::fromLatin1(name)); };
    ui->Edit2->setValue(field("FinCost").AsInt64());
    ui->Edit3->setText(QString::number(field("AghsatNum").AsInteger()));
    ui->Edit4->setValue(field("GhestCost").AsInt64());
    ui->Edit5->setText(field("MasterDescr").AsString());
    int last = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const int no = field("GhestNo").AsInteger();
        DM1->call(u"NewAghsatDet", {{u"GhestNo", no},
                                    {u"Cost", QString::number(field("Cost").AsInt64())},
                                    {u"Date1", field("Date1").AsInteger()},
                                    {u"Checked", field("Checked").AsBoolean()},
                                    {u"CheckNum", QString()},
                                    {u"Descr", field("Descr").AsString()},
                                    {u"SanadNum", 0}});
        last = std::max(last, no);
        // Edit8 ends up holding nextDueDate of the last row's due date.
        ui->Edit8->setDate(nextDueDate(field("Date1").AsInteger()));
    }
    // Numbering continues after the highest stored number: rows 1 to 6 give NextGhestNo 7.
    NextGhestNo = last + 1;
    EditGhestNo = NextGhestNo;
}

void TAghsatForm1::reopen()
{
    DM1->GhestDet->Close();
    DM1->GhestDet->Open();
}

// ---- the interest account ------------------------------------------------------------------

void TAghsatForm1::LoadSoodMoien()
{
    bool ok = false;
    // A failed read falls back to the default, whatever readInteger returned.
    SoodMoien = Registry().readInteger(kInfoKey, kSoodMoienName, kDefaultSoodMoien, &ok);
    if (!ok)
        SoodMoien = kDefaultSoodMoien;
    QString name;
    try {
        // A failed name lookup is logged and leaves Label13 empty.
        DM1->GetMoienName(SoodMoien, name);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    ui->Label13->setText(name);
}

void TAghsatForm1::SaveSoodMoien()
{
    if (!Registry().writeInteger(kInfoKey, kSoodMoienName, SoodMoien))
        AddException(
            QStringLiteral("%1 of %2 not written to %3").arg(kSoodMoienName, kInfoKey, Registry().file()));
}

void TAghsatForm1::SpeedButton1Click()
{
    try {
        // If the selection throws, SoodMoien keeps its old value, which is still saved and shown.
        SoodMoien = DM1->SelectMoien(SoodMoien, 1, 0);
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    SaveSoodMoien();
    LoadSoodMoien();
    ui->Edit3->setFocus();
}

// ---- the fields ----------------------------------------------------------------------------

int TAghsatForm1::count() const
{
    // An unreadable count reads 0; "12" reads 12.
    const std::optional<Figure> typed = readFigure(ui->Edit3->text(), figures::instalments);
    return typed ? int(typed->whole) : 0;
}

void TAghsatForm1::proposeEach()
{
    // The proposed instalment amount is derived from the amount to repay and the count as they
    // stand now.
    ui->Edit4->setValue(instalmentAmount(ui->Edit2->value(), count()));
}

void TAghsatForm1::proposeInstalment()
{
    // The proposal weighs the current Edit7 value, each amount, the total, the count, the
    // instalments entered and their sum.
    ui->Edit7->setValue(proposedInstalment(ui->Edit7->value(), ui->Edit4->value(), ui->Edit2->value(),
                                           count(), entered(), sum()));
}

// A field entered empty takes what is proposed for it; one that holds an
// amount keeps it (the next instalment is proposed when it comes up).
void TAghsatForm1::enterField(QWidget *w)
{
    // Only an empty Edit4 gets a proposal; any text already in it, even 0, stays.
    if (w == ui->Edit4 && ui->Edit4->text().isEmpty())
        proposeEach();
    if (w == ui->Edit7) {
        // An Edit7 reading 0 (empty or a typed 0) gets the proposal for the next instalment.
        if (ui->Edit7->value() == 0)
            proposeInstalment();
        // Selected once the edit has taken the focus (and its text again).
        QTimer::singleShot(0, ui->Edit7, &QLineEdit::selectAll);
    }
    if (w == ui->ComboBox1) {
        // The popup opens after the focus event has finished, so the combo already holds the
        // focus.
        if (ui->ComboBox1->currentIndex() < 0)
            ui->ComboBox1->setCurrentIndex(0); // "نقد"
        QTimer::singleShot(0, ui->ComboBox1, &QComboBox::showPopup);
    }
}

void TAghsatForm1::leaveField(QWidget *w)
{
    if (w == ui->Edit2 && !ui->Edit2->text().isEmpty()) {
        // Edit2 is rewritten only when finalPriceLeft, taken against Edit1, gives another value,
        // and then each instalment is proposed again.
        const qint64 left = finalPriceLeft(ui->Edit1->value(), ui->Edit2->value());
        if (left != ui->Edit2->value()) {
            ui->Edit2->setValue(left);
            proposeEach();
        }
    }
    // An empty count or 0 reads 1, as the proposal already took it.
    if (w == ui->Edit3 && readFigure(ui->Edit3->text(), figures::instalments) &&
        instalmentCountLeft(count()) != count())
        ui->Edit3->setText(QString::number(instalmentCountLeft(count())));
}

bool TAghsatForm1::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        QPalette p = w->palette();
        // Leaving restores the application's default base colour, not whatever the widget held
        // before.
        p.setColor(QPalette::Base, in ? kInfoBk : QPalette().color(QPalette::Base));
        w->setPalette(p);
        if (in)
            enterField(w);
        else
            leaveField(w);
    }
    // No event is consumed here, so the base form's handling, such as Enter moving the focus,
    // still runs.
    return TBaseForm::eventFilter(watched, event);
}

// ---- the instalments -----------------------------------------------------------------------

int TAghsatForm1::entered() const
{
    // The number of instalments in GhestDet, or 0 while it is closed.
    return DM1->GhestDet->Active() ? DM1->GhestDet->RecordCount() : 0;
}

qint64 TAghsatForm1::sum() const
{
    ClientDataSet *d = DM1->GhestDet;
    qint64 total = 0;
    if (!d->Active())
        return 0;
    // The cursor walks every row and is put back afterwards so the grid keeps its current row;
    // each cost is rounded to a whole amount.
    const int current = d->RecNo();
    for (d->First(); !d->Eof(); d->Next())
        total += std::llround(d->FieldByName(QStringLiteral("Cost")).AsFloat());
    if (current >= 1 && current <= d->RecordCount())
        d->setRecNo(current);
    return total;
}

void TAghsatForm1::SetSum()
{
    ui->Label10->setText(QStringLiteral("مجموع:") + QLatin1Char(' ') + IntToStr1(sum()));
}

void TAghsatForm1::BitBtn1Click()
{
    // figuresRead and datesReal show their own messages when they refuse, and nothing more is
    // checked.
    if (!figuresRead() || !datesReal(this))
        return;
    // An add past the count is refused: with a count of 6 and 6 entered, the focus goes to
    // confirming.
    if (entered() >= count()) {
        ClientCreateError(ClientMessage::AllInstalmentsIn);
        ui->BitBtn2->setFocus();
        return;
    }
    if (ui->Edit7->value() == 0) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit7->setFocus();
        return;
    }
    // A due date of 0 counts as empty, and the focus goes to it without a message.
    if (ui->Edit8->date() == 0) {
        ui->Edit8->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveNamedQuestion, QString()))
        return;
    try {
        // The new row takes EditGhestNo: the edited instalment's number after N2Click, NextGhestNo
        // otherwise.
        DM1->call(u"NewAghsatDet", {{u"GhestNo", EditGhestNo},
                                    {u"Cost", QString::number(ui->Edit7->value())},
                                    {u"Date1", ui->Edit8->date()},
                                    {u"Checked", ui->ComboBox1->currentText() == kCheque},
                                    {u"CheckNum", QString()},
                                    {u"Descr", ui->Edit6->text()},
                                    {u"SanadNum", 0}});
        // Editing 3 of 6 drops NextGhestNo to 6; adding it back raises NextGhestNo to 7 and sets
        // EditGhestNo to 7.
        ++NextGhestNo;
        EditGhestNo = NextGhestNo;
        m_editing = false;
    } catch (const std::exception &e) {
        // A failure keeps the numbering and the editing state, so the same instalment can be tried
        // again.
        AddException(QString::fromUtf8(e.what()));
        ClientCreateError(ClientMessage::CannotSave);
        return;
    }
    NewRow();
}

void TAghsatForm1::NewRow()
{
    // The next due date steps on from the date just used.
    ui->Edit8->setDate(nextDueDate(ui->Edit8->date()));
    try {
        reopen();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    SetSum();
    // The next instalment is proposed while some are missing; otherwise the focus goes to
    // confirming.
    if (entered() < count()) {
        proposeInstalment();
        ui->Edit7->setFocus();
    } else {
        ui->BitBtn2->setFocus();
    }
}

void TAghsatForm1::PopupMenu1Popup()
{
    // One instalment out for editing at a time: while it is not added back,
    // neither a deletion nor a second edit would keep the numbers whole.
    ClientDataSet *d = DM1->GhestDet;
    const bool any = d->Active() && !d->IsEmpty() && !m_editing;
    // Only the highest-numbered instalment (NextGhestNo - 1) may be deleted, keeping the numbers
    // contiguous: with 1 to 5, only 5.
    N1->setEnabled(any && d->FieldByName(QStringLiteral("GhestNo")).AsInteger() == NextGhestNo - 1);
    N2->setEnabled(any);
}

void TAghsatForm1::N1Click()
{
    PopupMenu1Popup();
    if (!N1->isEnabled())
        return;
    try {
        DM1->call(u"DelGhest",
                  {{u"GhestNo", DM1->GhestDet->FieldByName(QStringLiteral("GhestNo")).AsInteger()}});
        reopen();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
        return;
    }
    // The deleted number becomes the next one to add.
    --NextGhestNo;
    EditGhestNo = NextGhestNo;
    SetSum();
    proposeInstalment();
    ui->Edit7->setFocus();
}

void TAghsatForm1::N2Click()
{
    PopupMenu1Popup();
    if (!N2->isEnabled())
        return;
    ClientDataSet *d = DM1->GhestDet;
    // The row's values are read before DelGhest and the reopen, which lose the row.
    const int no = d->FieldByName(QStringLiteral("GhestNo")).AsInteger();
    const qint64 cost = std::llround(d->FieldByName(QStringLiteral("Cost")).AsFloat());
    const int due = d->FieldByName(QStringLiteral("Date1")).AsInteger();
    const bool cheque = d->FieldByName(QStringLiteral("Checked")).AsBoolean();
    const QString descr = d->FieldByName(QStringLiteral("Descr")).AsString();
    try {
        DM1->call(u"DelGhest", {{u"GhestNo", no}});
        reopen();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
        return;
    }
    // The next add reuses this number; NextGhestNo drops by one while it is out, and m_editing
    // keeps both menu items off until BitBtn1Click adds it back.
    EditGhestNo = no;
    --NextGhestNo;
    m_editing = true;
    ui->Edit7->setValue(cost);
    ui->Edit8->setDate(due);
    ui->ComboBox1->setCurrentIndex(cheque ? 1 : 0);
    ui->Edit6->setText(descr);
    SetSum();
    ui->Edit7->setFocus();
}

// ---- confirming ----------------------------------------------------------------------------

void TAghsatForm1::BitBtn2Click()
{
    // A count that is no whole number up to 100, or an amount that is none,
    // is refused where it stands.
    if (!figuresRead())
        return;
    TInvoiceForm::restartChequesDue();
    SetSum();
    // A plan without instalments would leave the amount in instalments owed
    // by nobody.
    if (entered() == 0) {
        ClientCreateError(ClientMessage::CannotSaveBecause, kNoInstalments);
        ui->Edit3->setFocus();
        return;
    }
    if (entered() < count()) {
        ClientCreateError(ClientMessage::InstalmentsMissing);
        ui->Edit7->setFocus();
        return;
    }
    // The instalments must add up exactly to the amount to repay: three of 333 against 1000 are
    // refused.
    if (sum() != ui->Edit2->value()) {
        if (MB)
            MB->CreateError(SharedMessage::PlanSumDiffers, QString());
        ui->Edit2->setFocus();
        return;
    }
    // An amount to repay below the invoice amount in Edit1 is refused.
    if (ui->Edit2->value() < ui->Edit1->value()) {
        ClientCreateError(ClientMessage::CannotSaveBecause, kFinalBelowAmount);
        ui->Edit2->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SavePlanQuestion))
        return;

    // The cheque instalments as received cheques of the sale, each with its
    // due date and "بابت قسط N فM", the amount fixed.
    bool entering = true;
    try {
        struct Planned
        {
            int no;
            qint64 cost;
            int due;
            bool cheque;
        };
        // The plan is copied out of GhestDet before any cheque window call, and the loop then runs
        // on the copy.
        QList<Planned> plan;
        ClientDataSet *d = DM1->GhestDet;
        for (d->First(); !d->Eof(); d->Next())
            plan.append({d->FieldByName(QStringLiteral("GhestNo")).AsInteger(),
                         std::llround(d->FieldByName(QStringLiteral("Cost")).AsFloat()),
                         d->FieldByName(QStringLiteral("Date1")).AsInteger(),
                         d->FieldByName(QStringLiteral("Checked")).AsBoolean()});
        // InitForm runs once on the cheque window before any instalment is entered.
        TInvoiceForm::chequeWindow([](QDialog &w) { QMetaObject::invokeMethod(&w, "InitForm"); });
        for (const Planned &p : plan) {
            // Instalment 2 of invoice 345 gets "بابت قسط 2 ف345".
            const QString descr = QStringLiteral("بابت قسط ") + QString::number(p.no) + QStringLiteral(" ف") +
                                  QString::number(FactNum);
            bool ok = false;
            const bool built = TInvoiceForm::chequeWindow([&](QDialog &w) {
                // Every instalment sets the due date and text, but only a cheque instalment
                // creates a cheque, whose answer lands in ok.
                QMetaObject::invokeMethod(&w, "SetDueDateAndDescr", Q_ARG(int, p.due), Q_ARG(QString, descr));
                if (p.cheque)
                    QMetaObject::invokeMethod(&w, "NewDependentCheck", Q_RETURN_ARG(bool, ok),
                                              Q_ARG(QString, CName), Q_ARG(int, CID), Q_ARG(qint64, p.cost),
                                              Q_ARG(bool, false));
            });
            // A cheque that could not be built or was refused stops the loop; cash instalments
            // never stop it.
            if (p.cheque && (!built || !ok)) {
                entering = false;
                break;
            }
        }
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
        entering = false;
    }
    if (!entering) {
        try {
            // On any failure, CancelCheckInUpdates runs on the server and the window stays open.
            DM1->call(u"CancelCheckInUpdates", {});
        } catch (const std::exception &e) {
            KorvalisApplication::handleException(e);
        }
        return;
    }

    double due = 0;
    TInvoiceForm::chequeWindow(
        [&](QDialog &w) { QMetaObject::invokeMethod(&w, "TopCheck", Q_RETURN_ARG(double, due)); });
    // TopCheck's answer is rounded to one decimal, so 2.46 becomes 2.5, and it is shown only when
    // positive.
    due = std::round(due * 10) / 10;
    if (due > 0)
        ClientCreateError(ClientMessage::ChequesDueIn, QString::number(due));
    // The window is accepted only after every cheque instalment has been entered.
    accept();
}

void TAghsatForm1::BitBtn3Click()
{
    // Cancelling leaves the server-side list as it stands; FormShow clears it on the next showing.
    reject();
}

} // namespace korvalis
