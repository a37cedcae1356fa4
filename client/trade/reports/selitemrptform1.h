#pragma once

#include "client/parts/report/reportform.h"

class QGroupBox;
class QLabel;

namespace korvalis {

class DateEdit;
struct MainPrint;

// Sales per item: quantity, amount and gross profit of the sales of a date
// range ("ميزان فروش اجناس"), or the quantity and amount taken back from
// customers ("ميزان مرجوعي اجناس"). The opener sets the mode through the
// properties before showing it (setMode does it as the main menu does).
class TSelItemRptForm1 : public TReportForm
{
    Q_OBJECT
    Q_PROPERTY(QString SecondColumnField MEMBER SecondColumnField)
    Q_PROPERTY(QString ThirdColumnField MEMBER ThirdColumnField)
    Q_PROPERTY(bool FourthColumnVisible MEMBER FourthColumnVisible)
    Q_PROPERTY(bool ReturnsMode MEMBER ReturnsMode)
public:
    explicit TSelItemRptForm1(QWidget *parent = nullptr);
    ~TSelItemRptForm1() override;

    QString SecondColumnField = QStringLiteral("Sum11");
    QString ThirdColumnField = QStringLiteral("Price11");
    bool FourthColumnVisible = true;
    bool ReturnsMode = false;

    QGroupBox *GroupBox1;
    DateEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6;
    QLabel *Label3, *Label4, *Label5; // quantity, amount and profit sums

    // The caption, GroupBox1's title and the four properties of a mode.
    static void setMode(QDialog &w, bool returns);

    MainPrint mainPrint() const;

public slots:
    void BitBtn1Click(); // run
    void BitBtn3Click(); // print
    void BitBtn4Click(); // item groups
    void BitBtn5Click(); // chart

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void applyModeFilter();
    void setTotals();
    void showModeColumns();
};

} // namespace korvalis
