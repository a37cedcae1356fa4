// The confirmation of TInvoiceForm (invoiceform.h): one run of the
// confirm button through the window's steps (ready, checks, each stop acted
// on, question, cheques, the party's cash account, the posting under the
// wait message), the received cheques it collects, and the print offered
// after a saved sale.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/invoiceform.h"
#include "common/core/errorlog.h"
#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <cmath>

namespace korvalis {

TInvoiceForm::PleaseWait::PleaseWait()
{
    if (MB)
        MB->WaitMessage(QStringLiteral("لطفا چند لحظه صبر كنيد"));
}

TInvoiceForm::PleaseWait::~PleaseWait()
{
    if (MB)
        MB->close();
}

// ---- received cheques --------------------------------------------------------

bool TInvoiceForm::collectReceivedCheques(const QString &name, int cid, qint64 amount)
{
    for (;;) {
        const double pending = DM1->call(u"CheckInSum", {}).toDouble();
        const qint64 due = chequeStillDue(amount, pending);
        if (due <= 0)
            return true;
        bool ok = false;
        const bool built = chequeWindow([&](QDialog &d) {
            QMetaObject::invokeMethod(&d, "NewDependentCheck", Q_RETURN_ARG(bool, ok), Q_ARG(QString, name),
                                      Q_ARG(int, cid), Q_ARG(qint64, due), Q_ARG(bool, true));
        });
        if (!built || !ok) {
            DM1->call(u"CancelCheckInUpdates", {});
            return false;
        }
    }
}

bool TInvoiceForm::chequeWindow(const std::function<void(QDialog &)> &use)
{
    return Windows().use(QStringLiteral("TCheckInForm1"), use);
}

void TInvoiceForm::restartChequesDue()
{
    if (Windows().isBuilt(QStringLiteral("TCheckInForm1")))
        chequeWindow([](QDialog &d) { QMetaObject::invokeMethod(&d, "SetTopCheck"); });
}

void TInvoiceForm::tellChequesDue()
{
    double due = 0;
    if (Windows().isBuilt(QStringLiteral("TCheckInForm1")))
        chequeWindow(
            [&](QDialog &d) { QMetaObject::invokeMethod(&d, "TopCheck", Q_RETURN_ARG(double, due)); });
    due = std::round(due * 10) / 10;
    if (due > 0)
        ClientCreateError(ClientMessage::ChequesDueIn, QString::number(due));
}

// ---- confirmation ------------------------------------------------------------

void TInvoiceForm::bindConfirm(const ConfirmControls &controls)
{
    m_confirm = controls;
}

int TInvoiceForm::typedNumber() const
{
    return m_confirm.number ? readNumber(m_confirm.number->text()).value_or(0) : 0;
}

void TInvoiceForm::confirmInvoice()
{
    // A figure refused as typed (an amount, a quantity) posts nothing.
    if (!figuresRead())
        return;
    if (!readyToConfirm())
        return;
    // The invoice's date is a day that exists, or nothing is asked or sent.
    if (m_confirm.date && !datesReal({m_confirm.date}))
        return;
    // A typed invoice number that is no figure is refused where it stands,
    // never sent as 0 or as the digits it happens to hold.
    if (m_confirm.number && !TMB::ReadNumber(m_confirm.number))
        return;
    if (m_confirm.receivedCheques)
        restartChequesDue();
    QPushButton *button = m_confirm.button;
    button->setEnabled(false);
    const auto enable = qScopeGuard([button] { button->setEnabled(true); });
    try {
        const ConfirmStop stop = firstStop();
        if (stop != ConfirmStop::None) {
            stopAt(stop);
            return;
        }
        if (!askSave() || !collectCheques())
            return;
        settleParty();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
        return;
    }
    const PleaseWait wait;
    // A failed posting keeps the rows and the fields for another attempt;
    // what the window holds pending is undone (undoPost).
    const bool saved = saveGuarded(
        [this] {
            if (m_confirm.receivedCheques)
                tellChequesDue();
            afterSave(post());
        },
        [this] { undoPost(); });
    if (!saved)
        saveFailed();
}

bool TInvoiceForm::readyToConfirm()
{
    if (m_confirm.totalsFirst && !TotalsVisited) {
        m_confirm.totalsFirst->setFocus();
        return false;
    }
    return true;
}

InvoiceConfirmEntry TInvoiceForm::confirmEntry() const
{
    InvoiceConfirmEntry e;
    e.CurFactNum = CurFactNum;
    e.TypedName = typedParty();
    e.PartyKnown = partyKnown();
    e.PartyCid = partyCid();
    e.Credit = m_totalEdits.value(TotalsField::Credit)->value();
    e.DateValid = m_confirm.date->date() != 0;
    e.TotalText = m_totalEdits.value(TotalsField::Total)->text();
    return e;
}

ConfirmStop TInvoiceForm::firstStop()
{
    ClientDataSet *parties = DM1->CustomerQuery1;
    if (!parties->Active()) {
        parties->ParamByName(QStringLiteral("X")).setValue(typedParty());
        parties->Open();
    }
    return firstFailingCheck(confirmEntry());
}

QWidget *TInvoiceForm::stopFocus(ConfirmStop stop) const
{
    switch (stop) {
    case ConfirmStop::NoRows:
        return L.item ? L.item->Edit1 : nullptr;
    case ConfirmStop::BadDate:
        return m_confirm.date;
    case ConfirmStop::NoParty:
    case ConfirmStop::OtherParty:
        return m_header.party ? m_header.party->Edit1 : nullptr;
    default:
        return nullptr;
    }
}

void TInvoiceForm::stopAt(ConfirmStop stop)
{
    QWidget *focus = stopFocus(stop);
    switch (stop) {
    case ConfirmStop::None:
        return;
    case ConfirmStop::NoRows:
    case ConfirmStop::NoNumber:
    case ConfirmStop::NoParty:
        focus->setFocus();
        ClientCreateError(ClientMessage::FillEverything);
        return;
    case ConfirmStop::BadDate:
        focus->setFocus();
        return;
    case ConfirmStop::OtherParty:
        if (MB)
            MB->CreateError(SharedMessage::OtherPartyName, QString());
        focus->setFocus();
        return;
    case ConfirmStop::NewParty: {
        const NewPartyOutcome outcome = askNewParty();
        m_confirm.button->setEnabled(true);
        // New figures are not saved unseen: the window stops on the final
        // amount they changed, and the user confirms again.
        MoneyEdit *finalEdit = m_totalEdits.value(TotalsField::Final);
        if (outcome == NewPartyOutcome::NewFigures && finalEdit)
            finalEdit->setFocus();
        else
            m_confirm.button->setFocus();
        if (outcome == NewPartyOutcome::Confirm)
            QMetaObject::invokeMethod(
                this, [this] { confirmInvoice(); }, Qt::QueuedConnection);
        return;
    }
    case ConfirmStop::Instalment:
        confirmInstalment();
        return;
    case ConfirmStop::ZeroTotal:
        ClientCreateError(ClientMessage::CannotSaveBecause, QStringLiteral("مبلغ کل فاکتور صفر مي باشد،"));
        return;
    case ConfirmStop::Returned:
        if (MB)
            MB->CreateError(SharedMessage::HasRow, QStringLiteral("سند مرجوعي"));
        return;
    }
}

TInvoiceForm::NewPartyOutcome TInvoiceForm::askNewParty()
{
    const InvoiceTotals typed = Totals;
    const double percentBefore = m_totalsOptions.discountPercent;
    BitBtn5Click();
    choosePartyAsTyped();
    // The amounts typed stand unless the party's group discount proposes
    // another final amount: then the final amount is the new proposal, the
    // cheques and cash typed stay as far as it covers them, the rest is on
    // credit.
    Totals = totalsForAddedParty(typed, percentBefore, m_totalsOptions.discountPercent);
    showTotals();
    if (!partyKnown())
        return NewPartyOutcome::Stop;
    return Totals == typed ? NewPartyOutcome::Confirm : NewPartyOutcome::NewFigures;
}

bool TInvoiceForm::askSave()
{
    return ClientCreateError(ClientMessage::SaveQuestion);
}

bool TInvoiceForm::collectCheques()
{
    return collectReceivedCheques(typedParty(), partyCid(), m_totalEdits.value(TotalsField::Cheque)->value());
}

void TInvoiceForm::settleParty()
{
    CTafzili = DM1->call(u"NaghdiOrAmaniCustomer",
                         {{u"CID", partyCid()}, {u"Naghdi", true}, {u"CTafziliNO", CTafzili}})
                   .out<int>(u"CTafziliNO");
}

void TInvoiceForm::offerInvoicePrint(int saved)
{
    if (!ClientCreateError(ClientMessage::PrintInvoiceQuestion, QString::number(saved)))
        return;
    if (!Windows().isBuilt(QStringLiteral("TPrintFactorForm1"))) {
        AddException(QStringLiteral("Invoice %1 not printed: %2")
                         .arg(saved)
                         .arg(catalogueEntry(SharedMessage::NotBuilt)->text(QString())));
        return;
    }
    try {
        Windows().use(QStringLiteral("TPrintFactorForm1"), [saved](QDialog &d) {
            if (!QMetaObject::invokeMethod(&d, "PrintFactor", Q_ARG(int, saved), Q_ARG(bool, false)))
                AddException(QStringLiteral("Invoice %1 not printed: the print window has no "
                                            "PrintFactor(int, bool)")
                                 .arg(saved));
        });
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}
} // namespace korvalis
