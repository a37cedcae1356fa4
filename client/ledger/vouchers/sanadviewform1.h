#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QMenu;

namespace Ui {
class SanadViewForm1;
}

namespace korvalis {

// The voucher viewer "مشاهده اسناد حسابداري": the vouchers of a date range, or
// the one voucher another window asks for (SanadView), each with its rows
// and totals. The administrator deletes, corrects and reverses manual
// vouchers from its pop-up menu; a document's voucher is refused with
// shared message 16 before anything reaches the server. Resident.
class GridBinding;

class TSanadViewForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSanadViewForm1(QWidget *parent = nullptr);
    ~TSanadViewForm1() override;

    std::unique_ptr<Ui::SanadViewForm1> ui;

    // Shows voucher `number`; when the viewer is open already it switches to
    // it, else it shows modally.
    Q_INVOKABLE void SanadView(int number);

    QMenu *PopupMenu1 = nullptr;

public slots:
    void BitBtn5Click(); // list the range
    void Panel2Click();  // the totals of the rows shown
    void DeleteSanadClick();
    void UpdateSanadClick();
    void ReverseSanadClick();
    void DBGrid2DblClick(); // the related invoice
    void BitBtn1Click();    // print every voucher listed
    void BitBtn4Click();    // print the current voucher

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    int currentSanad() const;
    // The origin of the current voucher; shared message 16 when it has one.
    bool refusedByOrigin(int sanad);
    void reopenRows();
    void alignTotals();
    // The vouchers listed (only that one when only > 0) with their rows.
    void printVouchers(int only);

    GridBinding *m_rows = nullptr;
    bool m_serving = false; // a SanadView call is being served
};

} // namespace korvalis
