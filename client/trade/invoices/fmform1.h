#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class FMForm1;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;

// The temporary-invoice chooser ("تعين فاکتور موقت", resident): lists the
// operator's temporary sales (purchases in BuyMode) as positive numbers
// with their highest row numbers; Confirm or a double click opens the
// chosen one, "فاکتور موقت جديد" a new one, Exit (Escape) leaves the
// caller's invoice as it was. Confirming an empty list changes nothing.
//
//     Windows().use(u"TFMForm1"_s, [&](QDialog &d) {
//         QMetaObject::invokeMethod(&d, "Choose", Q_RETURN_ARG(int, open),
//                                   Q_ARG(bool, false), Q_ARG(int, open));
//     });
class TFMForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TFMForm1(QWidget *parent = nullptr);
    ~TFMForm1() override;

    std::unique_ptr<Ui::FMForm1> ui;
    // False: sales temporary invoices; true: purchase ones.
    bool BuyMode = false;
    // The number the caller opens next (its OpenFactNum).
    int OpenFactNum = 0;

    // Shows the chooser modally for the caller's OpenFactNum and answers
    // the number to open next.
    Q_INVOKABLE int Choose(bool buyMode, int openFactNum);
    // The next free temporary number of the mode.
    int nextmfactor() const;
    // Fills the grid with the operator's temporary invoices of the mode.
    void showDetail();

public slots:
    void BitBtn2Click(); // confirm (also a double click on the grid)
    void BitBtn5Click(); // a new temporary invoice
    void BitBtn3Click(); // exit

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<ClientDataSet> m_list;
    GridBinding *m_grid = nullptr;
};

} // namespace korvalis
