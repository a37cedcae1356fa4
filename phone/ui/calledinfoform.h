#pragma once

#include "phone/ui/phonedialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace teldrum {

class TDM1;

// "اطلاعات تماس ها": the call log between two dates, its printing and its
// emptying.
class TCalledInfoForm : public PhoneDialog
{
    Q_OBJECT
public:
    explicit TCalledInfoForm(TDM1 &dm, QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;     // from
    QLineEdit *Edit2 = nullptr;     // to
    QPushButton *BitBtn1 = nullptr; // "جستجو"
    QPushButton *BitBtn2 = nullptr; // "انصراف"
    QPushButton *BitBtn3 = nullptr; // "چاپ"
    QPushButton *BitBtn4 = nullptr; // "تخليه اطلاعات"
    QTableWidget *DBGrid1 = nullptr;
    QLabel *Label4 = nullptr;

public slots:
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();

private:
    TDM1 &m_dm;
};

} // namespace teldrum
