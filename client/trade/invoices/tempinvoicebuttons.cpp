/*
 * Side panel that lists the operator's temporary invoices as buttons and turns each click into a
 * call on the host window. ProcessPreFactor fills the fixed button list from tempInvoicesWithNames
 * and stores each invoice number in the button's "Tag" property, which Button1Click reads back.
 * The new-invoice, chooser and cancel actions each work out a number and pass it through open().
 * Every host callback may be left empty, so each one is checked before it is called.
 */
#include "client/trade/invoices/tempinvoicebuttons.h"

#include "client/shell/clientcatalogue.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/tempinvoices.h"
#include "ui_tempinvoicebuttons.h"

#include <QDialog>

namespace korvalis {

namespace {

constexpr int kPanelWidth = 185;

} // namespace

TTempInvoiceButtons::TTempInvoiceButtons(QWidget *parent)
    : QGroupBox(parent), ui(std::make_unique<Ui::TempInvoiceButtons>())
{
    ui->setupUi(this);
    // This order decides which invoice each button shows: the k-th invoice of the list goes to
    // Buttons[k].
    Buttons = {ui->Button1,  ui->Button2,  ui->Button3,  ui->Button4, ui->Button5,
               ui->Button6,  ui->Button7,  ui->Button8,  ui->Button9, ui->Button10,
               ui->Button11, ui->Button12, ui->Button13, ui->Button14};
    // All fourteen buttons share one slot, which tells them apart through sender() and the "Tag"
    // property.
    for (QPushButton *b : std::as_const(Buttons))
        connect(b, &QPushButton::clicked, this, &TTempInvoiceButtons::Button1Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TTempInvoiceButtons::SpeedButton1Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TTempInvoiceButtons::SpeedButton3Click);
    connect(ui->SpeedButton7, &QToolButton::clicked, this, [this] {
        if (PrintPreInvoice)
            PrintPreInvoice();
    });
    connect(ui->SpeedButton5, &QToolButton::clicked, this, [this] {
        if (Borrow)
            Borrow();
    });
}

TTempInvoiceButtons::~TTempInvoiceButtons() = default;

void TTempInvoiceButtons::ProcessPreFactor()
{
    // Hiding every button first means a shorter list leaves no stale buttons behind; with 16
    // invoices, only the first 14 get a button.
    for (QPushButton *b : std::as_const(Buttons))
        b->hide();
    const QList<TempInvoice> invoices = tempInvoicesWithNames(BuyMode);
    for (int k = 0; k < Buttons.size() && k < invoices.size(); ++k) {
        Buttons[k]->setText(invoices[k].CName);
        // Button1Click reads this number back to know which invoice to open.
        Buttons[k]->setProperty("Tag", invoices[k].FactNum);
        Buttons[k]->show();
    }
}

int TTempInvoiceButtons::firstFactNum() const
{
    const bool empty = BuyMode ? BuytrashEmpty() : seltrashEmpty();
    return empty ? -1 : nextmfactor(BuyMode);
}

void TTempInvoiceButtons::open(int n)
{
    if (OpenInvoice)
        OpenInvoice(n);
}

void TTempInvoiceButtons::Button1Click()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    // The party name comes from the caption, and ShowParty gets it only after the host has opened
    // the invoice.
    const QString party = button->text();
    open(button->property("Tag").toInt());
    if (ShowParty)
        ShowParty(party);
}

void TTempInvoiceButtons::SpeedButton1Click()
{
    open(nextmfactor(BuyMode));
}

void TTempInvoiceButtons::SpeedButton3Click()
{
    // The same n is passed in and receives Choose's result through Q_RETURN_ARG. The chooser
    // therefore starts at the invoice on screen, and n then holds the one the operator picked. If
    // the invocation fails, n still holds the current number, and that invoice is reopened.
    int n = OpenFactNum ? OpenFactNum() : 0;
    Windows().use(QStringLiteral("TFMForm1"), [&](QDialog &d) {
        QMetaObject::invokeMethod(&d, "Choose", Q_RETURN_ARG(int, n), Q_ARG(bool, BuyMode), Q_ARG(int, n));
    });
    open(n);
}

bool TTempInvoiceButtons::CancelInvoice()
{
    // If the answer is not Yes, nothing is dropped and false tells the host that the invoice
    // stays.
    if (!ClientCreateError(ClientMessage::DropInvoiceQuestion))
        return false;
    cancelTempInvoice(BuyMode, OpenFactNum ? OpenFactNum() : 0);
    // After the rows are dropped, a fresh temporary number is opened in their place.
    SpeedButton1Click();
    return true;
}

void TTempInvoiceButtons::SpeedButton4Click()
{
    QWidget *w = window();
    // The window grows or shrinks by the panel's width, for example from 800 to 985 pixels when
    // the panel is shown. When the panel is itself the window, only its visibility changes.
    const bool show = isHidden();
    setVisible(show);
    if (w != this)
        w->resize(w->width() + (show ? kPanelWidth : -kPanelWidth), w->height());
}

} // namespace korvalis
