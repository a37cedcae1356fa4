#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class AghsatForm1;
}

namespace korvalis {

class GridBinding;

// "فروش اقساطي": the instalment plan of a sale, asked when an instalment
// sale is confirmed. The amount in instalments comes from the sales window;
// the operator types the amount to be repaid with interest, the number of
// instalments and each instalment (amount, due date, cash or cheque). Each
// instalment added waits in the connection's plan on the server until the
// sale is saved. Confirming the plan enters the cheque instalments as
// received cheques through the cheque window and closes with OK; the sales
// window then saves the sale with its plan.
//
//     TAghsatForm1 plan(this);
//     plan.CName = typedParty();
//     plan.CID = partyCid();
//     plan.FactNum = invoiceNumber;
//     plan.ui->Edit1->setText(ui->Edit10->text());
//     if (plan.exec() == QDialog::Accepted)
//         ...NewAghsatiSelFactor(..., plan.ui->Edit2->value(), ...);
class TAghsatForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TAghsatForm1(QWidget *parent = nullptr);
    ~TAghsatForm1() override;

    std::unique_ptr<Ui::AghsatForm1> ui;

    // Handed over by the sales window: the party as typed, its number and
    // the invoice number shown there.
    QString CName;
    int CID = 0;
    int FactNum = 0;
    // The saved instalment sale being corrected (0 for a new sale): the plan
    // window opens with its saved plan, entered again as the pending plan,
    // so that confirming it unchanged keeps it.
    int SavedFactNum = 0;
    // The interest ledger account ("AghsatSoodMoien" of "Korvalis\Info").
    int SoodMoien = 1607;
    // The number the next instalment added takes, and the number the
    // instalment being entered takes (an edited one keeps its own).
    int NextGhestNo = 1;
    int EditGhestNo = 1;
    QMenu *PopupMenu1 = nullptr; // N1 "حذف" (last instalment), N2 "ويرايش"
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;

    // Reads the interest account (1607 when it cannot be read) and shows
    // its name; writes it back.
    void LoadSoodMoien();
    void SaveSoodMoien();
    // The sum of the instalments entered, shown under the grid.
    void SetSum();
    qint64 sum() const;
    // The instalments entered so far.
    int entered() const;
    // The number of instalments typed (0 while the field holds no whole
    // number: confirming the plan refuses it then).
    int count() const;
    // True while an instalment taken out for editing is not added back.
    bool editing() const { return m_editing; }

public slots:
    void BitBtn1Click();      // add the instalment being entered
    void BitBtn2Click();      // confirm the plan: checks, cheques, OK
    void BitBtn3Click();      // cancel
    void SpeedButton1Click(); // choose the interest account
    void PopupMenu1Popup();
    void N1Click(); // delete the last instalment
    void N2Click(); // take an instalment out for editing

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // After an instalment is added: the next due date, the grid, the sum.
    void NewRow();
    void reopen();
    // The saved plan of SavedFactNum into the fields and the pending plan.
    void loadSavedPlan();
    // Each instalment's amount: the amount to be repaid over the count.
    void proposeEach();
    // The amount of the instalment coming up (the last one takes what is
    // left to repay).
    void proposeInstalment();
    void enterField(QWidget *w);
    void leaveField(QWidget *w);

    GridBinding *m_binding = nullptr;
    bool m_editing = false;
};

} // namespace korvalis
