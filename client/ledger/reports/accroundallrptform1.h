#pragma once

#include "client/parts/report/reportform.h"

class QRadioButton;

namespace korvalis {

class DateEdit;
struct JournalPrint;

// "وضعيت گردش حسابها", the journal: every voucher row of every account, in
// voucher order, for a date range or a range of voucher numbers, with the
// debit and credit totals and the balance on its own side. Made for one use.
class TAccRoundAllRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TAccRoundAllRptForm1(QWidget *parent = nullptr);
    ~TAccRoundAllRptForm1() override;

    QRadioButton *RadioButton1, *RadioButton2;
    DateEdit *Edit1, *Edit2;
    QLineEdit *Edit3, *Edit4;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6, *BitBtn7;
    JournalPrint journalPrint() const;

public slots:
    void BitBtn3Click(); // run
    void BitBtn1Click(); // print
    void BitBtn6Click(); // chart
    void modeChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int currentField(const char *field) const;
    int m_d1 = 0, m_d2 = 0, m_s1 = 0, m_s2 = 0;
};

} // namespace korvalis
