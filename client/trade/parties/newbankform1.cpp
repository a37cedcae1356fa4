/*
 * Builds the new-bank-account window: the bank-name list is filled with common names, the branch
 * code takes whole figures only, and Enter moves the focus on. Each showing empties the fields.
 * BitBtn1Click reads the figures and runs the shared new-bank checks, passing a server lookup for
 * an existing bank, branch and account number. It then asks for confirmation and sends NewBank
 * through saveGuarded, emptying the fields only when that reports success.
 */
#include "client/trade/parties/newbankform1.h"

#include "client/parts/banknames.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "common/ui/figureinput.h"
#include "ui_newbankform1.h"

namespace korvalis {

Tnewbankform1::Tnewbankform1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::newbankform1>())
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(commonBankNames());
    ui->ComboBox1->lineEdit()->setMaxLength(100);
    // The branch code is a whole number: "12-34" or "3/5" is refused as typed.
    takeFigure(ui->Edit2, figures::whole);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tnewbankform1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setEnterMovesFocus(true);
}

Tnewbankform1::~Tnewbankform1() = default;

BankEntry Tnewbankform1::entry() const
{
    return {ui->ComboBox1->currentText(), ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text(),
            ui->Edit4->text()};
}

void Tnewbankform1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    clearFields();
}

void Tnewbankform1::clearFields()
{
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->clearEditText();
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        e->clear();
    ui->ComboBox1->setFocus();
}

void Tnewbankform1::BitBtn1Click()
{
    if (!figuresRead())
        return;
    const BankEntry e = entry();
    const BankCheck failed = firstFailingNewBankCheck(e, [&] {
        return DM1->BankExist({.BankName = e.BankName, .SHobehName = e.ShobehName, .AccNum = e.AccNum});
    });
    if (failed) {
        ClientCreateError(*failed.message);
        // Indexed by BankField in its declared order. None maps to nullptr, so a failure without a
        // field moves no focus; for example ShobehNo focuses Edit2.
        QWidget *fields[] = {nullptr, ui->ComboBox1, ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4};
        if (QWidget *w = fields[int(failed.field)])
            w->setFocus();
        return;
    }
    // A false answer to the save question returns here and leaves the fields as typed.
    if (!ClientCreateError(ClientMessage::SaveBankQuestion, e.BankName))
        return;
    if (saveGuarded([&] {
            DM1->NewBank({.BankName = e.BankName,
                          .SHobehName = e.ShobehName,
                          .ShobehNo = branchNumber(e.ShobehNo),
                          .AccNum = e.AccNum,
                          .Addr = e.Addr});
        }))
        clearFields();
}

} // namespace korvalis
