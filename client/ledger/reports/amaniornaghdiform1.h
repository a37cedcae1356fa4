#pragma once

#include "client/shell/baseform.h"

class QRadioButton;
class QPushButton;

namespace korvalis {

// The two-choice dialog: a caption, two radio buttons whose captions the
// caller gives, "تاييد" and "انصراف". Resident.
class TAmaniOrNaghdiForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TAmaniOrNaghdiForm1(QWidget *parent = nullptr);

    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // Shows the dialog with the first choice checked; true when confirmed.
    // The caller then reads which button is checked.
    Q_INVOKABLE bool SelectOne(const QString &caption, const QString &first, const QString &second);
};

} // namespace korvalis
