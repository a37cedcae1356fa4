/*
 * Shows the terms of use in a dialog. Its accept button closes the dialog only once the check box
 * is ticked; every cancel path (button, Escape, close box) goes through reject, which ends the
 * application first.
 */
#include "client/shell/termsform1.h"

#include "client/shell/application.h"
#include "common/ui/tmb.h"
#include "ui_termsform1.h"

namespace korvalis {

QString termsOfUseText()
{
    // The empty string makes a blank line between the heading and the numbered terms.
    return QStringList{
        QStringLiteral("شرايط استفاده از نرم افزار"),
        QString(),
        QStringLiteral(
            "1- اين نرم افزار براي نگهداري حسابها، خريد و فروش و موجودي انبار يک کسب و کار تهيه شده است."),
        QStringLiteral("2- مسئوليت درستي اطلاعاتي که وارد مي شود و نگهداري نسخه هاي پشتيبان از آن با استفاده "
                       "کننده است."),
        QStringLiteral("3- پيش از شروع کار، تاريخ شروع و پايان دوره مالي و عنوان آن را بازبيني نمائيد."),
        QStringLiteral("4- هر کاربر با نام اپراتوري و کلمه عبور خود وارد شود و کلمه عبور خود را در اختيار "
                       "ديگران قرار ندهد."),
        QStringLiteral(
            "5- به طور منظم از اطلاعات نسخه پشتيبان تهيه نمائيد و آن را در محلي جداگانه نگهداري کنيد."),
        QStringLiteral("6- استفاده از نرم افزار به معناي پذيرش کليه مفاد فوق است."),
    }
        .join(QLatin1Char('\n'));
}

TTermsForm1::TTermsForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::TermsForm1>())
{
    ui->setupUi(this);
    ui->Memo1->setPlainText(termsOfUseText());
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TTermsForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TTermsForm1::BitBtn2Click);
    ui->CheckBox1->setFocus();
}

TTermsForm1::~TTermsForm1() = default;

void TTermsForm1::BitBtn1Click()
{
    // While unticked the dialog stays open; the message shows only when MB exists.
    if (ui->CheckBox1->isChecked())
        accept();
    else if (MB)
        MB->ShowMessage(QStringLiteral("لطفا ابتدا پذيرش مفاد فوق را تاييد نمائيد"));
}

void TTermsForm1::BitBtn2Click()
{
    // Goes through the overridden reject, so cancelling ends the program.
    reject();
}

// Escape and the window's close button are "انصراف": terms not accepted end
// the program.
void TTermsForm1::reject()
{
    // The application is told to terminate before the dialog itself closes.
    TerminateApplication();
    TBaseForm::reject();
}

} // namespace korvalis
