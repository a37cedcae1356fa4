// The invoice windows' base, TInvoiceForm (invoiceform.h): its options, the
// party in the header, the totals panel and the events that tie them
// together. The entry line with the reference prices under its price is in
// invoiceform_line.cpp, the confirmation and its stops in
// invoiceform_confirm.cpp, the temporary invoice's rows in
// invoiceform_rows.cpp.

#include "client/trade/invoices/invoiceform.h"

#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/items/selectitem.h"
#include "client/shell/accessibleinputs.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <optional>

namespace korvalis {

namespace {

const QString kMiscParty = QStringLiteral("متفرقه");
const QColor kWarning(255, 0, 0);

void paint(QWidget *w, const QColor &base, const QColor &text = QColor())
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, base.isValid() ? base : QPalette().color(QPalette::Base));
    p.setColor(QPalette::Text, text.isValid() ? text : QPalette().color(QPalette::Text));
    w->setPalette(p);
}

bool checked(const char *entry)
{
    return MainForm && MainForm->itemChecked(QString::fromLatin1(entry));
}

ClientDataSet *parties()
{
    return DM1->CustomerQuery1;
}

bool onParty()
{
    return parties()->Active() && !parties()->IsEmpty();
}

// The money of saved invoice `factNum`: a purchase, else a sale (as an
// invoice, then as a pre-invoice), each read by its number and kind with a
// statement that answers that invoice or nothing; none when no invoice has
// the number.
std::optional<SavedSettlement> readSavedSettlement(bool purchase, int factNum)
{
    const QList<bool> kinds = purchase ? QList<bool>{false} : QList<bool>{false, true};
    for (const bool pre : kinds) {
        ClientDataSet q(QStringLiteral("SavedInvoice"));
        q.setRemoteServer(&DM1->DCom1);
        q.setProviderName(purchase ? QStringLiteral("SavedPurchaseDSP1") : QStringLiteral("SavedSaleDSP1"));
        ParamList &p = q.Params();
        p.CreateParam(FieldType::Integer, QStringLiteral("FactNum"), factNum);
        if (!purchase)
            p.CreateParam(FieldType::Boolean, QStringLiteral("Pre"), pre);
        q.Open();
        if (q.IsEmpty())
            continue;
        const auto amount = [&q](const char *name) {
            return q.FieldByName(QString::fromLatin1(name)).AsInt64();
        };
        return SavedSettlement{amount("OtherPrices"), amount("TotalPrice"), amount("NaghdPrice"),
                               amount("CheckPrice"), amount("Nesieh")};
    }
    return std::nullopt;
}

} // namespace

TInvoiceForm::TInvoiceForm(QWidget *parent) : TBaseForm(parent) {}

TInvoiceForm::~TInvoiceForm()
{
    // Deleting the child widgets below moves the focus and lets a money edit
    // reformat its text on leaving: neither the totals rules nor a window's
    // focus handler may run then, as this window is already gone.
    disconnect(qApp, nullptr, this, nullptr);
    for (MoneyEdit *edit : std::as_const(m_totalEdits))
        disconnect(edit, nullptr, this, nullptr);
}

QString TInvoiceForm::itemField(const char *name)
{
    ClientDataSet *q = DM1->ItemQuery2;
    if (!q->Active() || q->IsEmpty())
        return QString();
    return q->FieldByName(QString::fromLatin1(name)).AsString();
}

TInvoiceForm::Options TInvoiceForm::options() const
{
    if (readOptions)
        return readOptions();
    Options o;
    o.PriceDetail = checked("N169");
    o.LastSellPrice = checked("N257");
    o.SelIsNesie = checked("SelIsNesie");
    o.BuyIsNesie = checked("BuyIsNesie");
    o.Serial = checked("N150");
    o.RHStorage = checked("N245");
    o.Preview = checked("N238");
    o.BoldFont = checked("N230");
    return o;
}

// ---- party -----------------------------------------------------------------

void TInvoiceForm::bindHeader(const HeaderControls &controls)
{
    m_header = controls;
    TDBLookupComboBox *list = m_header.party->DBLookupComboBox1;
    list->ListSource = parties();
    list->KeyField = QStringLiteral("CID");
    list->ListField = QStringLiteral("CName");
    m_header.party->OnPanel1Exit = [this] {
        DBLookupFrame11Panel1Exit();
        DBLookupFrame11Exit();
    };
    // Entering the party: the miscellaneous party for an empty box.
    m_header.party->OnPanel1Enter = [this] {
        if (m_header.party->Edit1->text().isEmpty())
            m_header.party->Edit1->setText(kMiscParty);
    };
    m_header.newParty->hide();
    connect(m_header.newParty, &QPushButton::clicked, this, &TInvoiceForm::BitBtn5Click);
}

QString TInvoiceForm::typedParty() const
{
    return m_header.party->Edit1->text();
}

bool TInvoiceForm::partyKnown() const
{
    return onParty() && parties()->FieldByName(QStringLiteral("CName")).AsString() == typedParty();
}

int TInvoiceForm::partyCid() const
{
    return onParty() ? parties()->FieldByName(QStringLiteral("CID")).AsInteger() : 1;
}

QString TInvoiceForm::partyName() const
{
    return onParty() ? parties()->FieldByName(QStringLiteral("CName")).AsString() : typedParty();
}

void TInvoiceForm::DBLookupFrame11Panel1Exit()
{
    TDBLookupFrame1 *frame = m_header.party;
    QString name;
    try {
        if (!frame->Edit1->text().isEmpty())
            DM1->GetCustomerName(frame->Edit1->text(), name);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    if (!name.isEmpty()) {
        frame->Edit1->setText(name);
        frame->Edit1Enter(frame->Edit1);
    }
    frame->Panel1Exit(frame->Panel1);
    if (partyCid() == 1 || !onParty()) {
        m_header.details->clear();
        return;
    }
    const auto f = [](const char *n) { return parties()->FieldByName(QString::fromLatin1(n)).AsString(); };
    m_header.details->setText(f("CID") + u':' + f("CName") + u'-' + f("Address") + u' ' + f("TelNo"));
}

void TInvoiceForm::DBLookupFrame11Exit()
{
    ClientDataSet *q = parties();
    if (!onParty()) {
        // An unknown name: the sale goes to the miscellaneous party, the
        // typed name kept.
        q->Close();
        q->ParamByName(QStringLiteral("X")).setValue(kMiscParty);
        q->Open();
    }
    const bool known = partyKnown();
    qint64 balance = 0;
    if (known)
        balance = DM1->CustomerCharge(partyCid());
    m_header.balance->setVisible(known);
    m_header.newParty->setVisible(!known);
    m_header.balance->setText(balanceText(balance));
    const qint64 limit = onParty() ? q->FieldByName(QStringLiteral("ValidateNo")).AsInt64() : 0;
    // Over the credit limit: white on red; otherwise the usual colours (a
    // red left by the previous party does not stay).
    if (limit < balance)
        paint(m_header.balance, kWarning, Qt::white);
    else
        paint(m_header.balance, QColor(192, 220, 192));
    // The final amount is proposed again only where this party's group
    // proposes another one: passing through the party, or choosing one of
    // the same group, leaves the figures as they stand.
    double percent = m_totalsOptions.discountPercent;
    try {
        percent = groupDiscount();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    if (percent != m_totalsOptions.discountPercent)
        setTotals(TotalsField::Total, Totals.Total);
}

void TInvoiceForm::BitBtn5Click()
{
    const QString typed = typedParty();
    Windows().show(QStringLiteral("Tnewcustomerform1"), [&typed](QDialog &w) {
        if (auto *name = w.findChild<QLineEdit *>(QStringLiteral("Edit2")))
            name->setText(typed);
    });
    m_header.party->Edit1->setFocus();
}

// ---- totals ------------------------------------------------------------------

double TInvoiceForm::DarsadTakhfif() const
{
    const QVariant p = statementValue(QStringLiteral("DarsadTakhfif"), {{QStringLiteral("CID"), partyCid()}});
    return p.isValid() ? p.toDouble() : 0;
}

void TInvoiceForm::bindTotals(const QHash<TotalsField, MoneyEdit *> &edits, QLabel *adjustmentLabel)
{
    m_totalEdits = edits;
    m_adjustmentLabel = adjustmentLabel;
    // The label takes "اضافه وجه:" as well as "تخفيف:" without clipping.
    if (adjustmentLabel)
        adjustmentLabel->setMinimumWidth(
            adjustmentLabel->fontMetrics().horizontalAdvance(QStringLiteral("اضافه وجه:")) + 6);
    // The rules run on what the user changes; a field entered or left, and
    // the figures the rules show, run none.
    for (auto it = edits.constBegin(); it != edits.constEnd(); ++it) {
        const TotalsField field = it.key();
        connect(it.value(), &MoneyEdit::valueEdited, this,
                [this, field](qint64 value) { setTotals(field, value); });
    }
}

void TInvoiceForm::setTotals(TotalsField field, qint64 value)
{
    if (field == TotalsField::RowsTotal || field == TotalsField::Other || field == TotalsField::Total) {
        try {
            m_totalsOptions.discountPercent = groupDiscount();
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
    m_totalsOptions.creditByDefault = creditByDefault();
    // The total is never typed: setting it runs its rules again (the
    // party's group discount proposed anew).
    setTotalsField(Totals, field, value, m_totalsOptions);
    showTotals();
}

void TInvoiceForm::showTotals(bool overTyped)
{
    for (auto it = m_totalEdits.constBegin(); it != m_totalEdits.constEnd(); ++it) {
        const qint64 v = totalsField(Totals, it.key());
        MoneyEdit *edit = it.value();
        if (!overTyped && !edit->figure())
            continue;
        if (edit->hasFocus() ? edit->value() != v : edit->text() != IntToStr1(v))
            edit->setValue(v);
    }
    // The field is heard as the caption it shows.
    if (m_adjustmentLabel)
        setCaption(m_adjustmentLabel, Totals.adjustmentLabel());
}

void TInvoiceForm::clearTotals()
{
    Totals = InvoiceTotals{};
    for (MoneyEdit *edit : std::as_const(m_totalEdits))
        edit->clear();
}

bool TInvoiceForm::showSavedTotals(bool purchase, int factNum)
{
    const std::optional<SavedSettlement> saved = readSavedSettlement(purchase, factNum);
    if (!saved)
        return false;
    // The party's own group, so that passing through the party keeps the
    // figures; the rows changed propose them anew.
    m_totalsOptions.discountPercent = groupDiscount();
    m_totalsOptions.creditByDefault = creditByDefault();
    Totals = savedInvoiceTotals(RowsTotal, *saved);
    showTotals(true);
    return true;
}

void TInvoiceForm::choosePartyAsTyped()
{
    TDBLookupFrame1 *frame = m_header.party;
    frame->Edit1Enter(frame->Edit1);
    DBLookupFrame11Panel1Exit();
    DBLookupFrame11Exit();
}

QList<NamedArg> TInvoiceForm::totalsArgs(qint64 other) const
{
    const auto amount = [&](TotalsField field) { return m_totalEdits.value(field)->value(); };
    return {{u"TotalPrice", QString::number(amount(TotalsField::Final))},
            {u"OtherPrices", QString::number(other)},
            {u"NaghdPrice", QString::number(amount(TotalsField::Cash))},
            {u"CheckPrice", QString::number(amount(TotalsField::Cheque))},
            {u"Nesie", QString::number(amount(TotalsField::Credit))},
            {u"Takhfif", QString::number(amount(TotalsField::Total) - amount(TotalsField::Final))}};
}

void TInvoiceForm::bindTotalsByName(bool withOther)
{
    static const std::pair<TotalsField, const char *> kEdits[] = {
        {TotalsField::Other, "Edit12"},     {TotalsField::Total, "Edit6"}, {TotalsField::Final, "Edit7"},
        {TotalsField::Adjustment, "Edit8"}, {TotalsField::Cash, "Edit9"},  {TotalsField::Cheque, "Edit10"},
        {TotalsField::Credit, "Edit11"}};
    QHash<TotalsField, MoneyEdit *> edits;
    for (const auto &[field, name] : kEdits) {
        if (withOther || field != TotalsField::Other)
            edits.insert(field, findChild<MoneyEdit *>(QString::fromLatin1(name)));
    }
    bindTotals(edits, findChild<QLabel *>(QStringLiteral("Label11")));
}

bool TInvoiceForm::redirectLineFocus(QObject *watched, QEvent *event)
{
    if (!L.item || event->type() != QEvent::FocusIn)
        return false;
    if (watched == L.model->Edit1 && L.item->Edit1->text().isEmpty() &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason) {
        m_totalEdits.value(TotalsField::Other)->setFocus();
        return true;
    }
    return false;
}

void TInvoiceForm::followTotalsPass(QWidget *old, QWidget *now, QWidget *panel, QWidget *first,
                                    QWidget *confirm, const std::function<void(bool fromOutside)> &entered)
{
    const bool wasIn = old && panel->isAncestorOf(old);
    if (now && panel->isAncestorOf(now)) {
        entered(!wasIn);
    } else if (now == confirm) {
        if (!TotalsVisited)
            first->setFocus();
    } else if (wasIn && now && isAncestorOf(now)) {
        TotalsVisited = false;
    }
}

// ---- events ------------------------------------------------------------------

bool TInvoiceForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_temp.grid) {
        if (watched == m_temp.grid && type == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            DBGrid1DeleteRow();
            return true;
        }
        if (redirectLineFocus(watched, event))
            return false;
    }
    if (m_line && lineEvent(watched, event))
        return true;
    return TBaseForm::eventFilter(watched, event);
}

} // namespace korvalis
