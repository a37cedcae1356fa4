#pragma once

#include <QGroupBox>
#include <QList>
#include <functional>
#include <memory>

class QPushButton;

namespace Ui {
class TempInvoiceButtons;
}

namespace korvalis {

// The side panel of the sales and purchase windows, "ليست فاکتورهاي ثبت
// نشده": a button per temporary invoice of the operator that has a party
// name (Button1 to Button14, -1 first, each with the party as caption and
// the number as its tag), "کليه فاكتورهاي موقت" (the chooser) and "فاکتور
// موقت جديد". The host window says how it opens an invoice; the panel
// decides which one.
//
//     ui->GroupBox2->BuyMode = false;
//     ui->GroupBox2->OpenFactNum = [this] { return OpenFactNum; };
//     ui->GroupBox2->OpenInvoice = [this](int n) { OpenFactNum = n; Init(); };
//     ui->GroupBox2->ShowParty = [this](const QString &p) { ...Edit1->setText(p); ...setFocus(); };
class TTempInvoiceButtons : public QGroupBox
{
    Q_OBJECT
public:
    explicit TTempInvoiceButtons(QWidget *parent = nullptr);
    ~TTempInvoiceButtons() override;

    std::unique_ptr<Ui::TempInvoiceButtons> ui;
    // The fourteen buttons in order, Button1 first.
    QList<QPushButton *> Buttons;
    // False: sales temporary invoices; true: purchase ones.
    bool BuyMode = false;

    // The host's invoice number on screen (its OpenFactNum).
    std::function<int()> OpenFactNum;
    // The host opens temporary invoice n (OpenFactNum := n; Init).
    std::function<void(int n)> OpenInvoice;
    // The host's party edit takes a button's party name and the focus.
    std::function<void(const QString &party)> ShowParty;
    // "چاپ فاکتور موقت(پيش فاکتور)" and "قرض از ساير فاکتورها": the host's.
    std::function<void()> PrintPreInvoice, Borrow;

    // Rebuilds the buttons from the operator's temporary invoices.
    void ProcessPreFactor();
    // The number the host opens when it is shown: -1 when nobody holds an
    // unsaved invoice, else the next free number.
    int firstFactNum() const;
    // The host's cancel: asks client message 22; on Yes drops the operator's
    // rows of the invoice and opens a new one. True when cancelled.
    bool CancelInvoice();
    // Shows or hides the panel, the window 185 pixels wider or narrower.
    void SpeedButton4Click();

public slots:
    void Button1Click();      // every invoice button
    void SpeedButton1Click(); // a new temporary invoice
    void SpeedButton3Click(); // the chooser

private:
    void open(int n);
};

} // namespace korvalis
