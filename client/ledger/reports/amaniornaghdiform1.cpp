/*
 * A reusable two-choice dialog with two stacked radio buttons above a default confirm button and a
 * cancel button. SelectOne relabels the radios with the caller's texts, checks the first one and
 * runs the dialog modally. It returns whether the dialog was accepted. The caller then reads
 * RadioButton1 or RadioButton2 to learn which choice was made.
 */
#include "client/ledger/reports/amaniornaghdiform1.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvalis {

TAmaniOrNaghdiForm1::TAmaniOrNaghdiForm1(QWidget *parent) : TBaseForm(parent)
{
    setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(this);
    RadioButton1 = new QRadioButton(QStringLiteral("نقدي"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("اماني"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    auto *buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("تاييد"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("انصراف"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    // The two buttons end SelectOne's exec() with Accepted or Rejected.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TAmaniOrNaghdiForm1::SelectOne(const QString &caption, const QString &first, const QString &second)
{
    setWindowTitle(caption);
    RadioButton1->setText(first);
    RadioButton2->setText(second);
    // Checking the first choice on every call means each run starts from it, whatever was left
    // checked by a previous run.
    RadioButton1->setChecked(true);
    RadioButton1->setFocus();
    return exec() == QDialog::Accepted;
}

} // namespace korvalis
