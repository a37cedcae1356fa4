#pragma once

#include "client/parts/report/reportform.h"

class QRadioButton;

namespace korvalis {

class DateEdit;

// "حواله هاي وارده و صادره": the money transfers out or in between two
// dates with their total; printed, charted by month, exported; a transfer
// is deleted (with its voucher) or corrected in its own window from the
// grid's pop-up menu.
class THavalehRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit THavalehRptForm1(QWidget *parent = nullptr);
    ~THavalehRptForm1() override;

    DateEdit *Edit1, *Edit2;
    QRadioButton *RadioButton1, *RadioButton2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5;
    QAction *Delete, *Correct;

public slots:
    void BitBtn1Click(); // "مشاهده"
    void BitBtn2Click(); // "چاپ"
    void BitBtn3Click(); // "نمودار"
    // A click on a column title: the list ordered by date, amount or name.
    void titleClicked(int section);
    void DeleteClick();
    void CorrectClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void reopen();
    int m_highlighted = 0;
};

} // namespace korvalis
