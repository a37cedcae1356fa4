#include "client/ledger/chart/selectmoienform1.h"

#include "client/ledger/chart/chartguards.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/ui/tmb.h"
#include "ui_selectmoienform1.h"

#include <QFocusEvent>

namespace korvalis {

TSelectMoienForm1::TSelectMoienForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::SelectMoienForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    TDBLookupComboBox *group = ui->DBLookupFrame12->DBLookupComboBox1;
    group->KeyField = QStringLiteral("Coll");
    group->ListField = QStringLiteral("CollName");
    TDBLookupComboBox *ledger = ui->DBLookupFrame11->DBLookupComboBox1;
    ledger->KeyField = QStringLiteral("Moien");
    ledger->ListField = QStringLiteral("MoienName");
    ui->DBLookupFrame12->OnPanel1Exit = [this] {
        ui->DBLookupFrame12->Panel1Exit(ui->DBLookupFrame12->Panel1);
        DM1->SetCollCode(ui->DBLookupFrame12->Panel1);
    };
    ui->DBLookupFrame11->OnPanel1Exit = [this] {
        ui->DBLookupFrame11->Panel1Exit(ui->DBLookupFrame11->Panel1);
        DM1->SetMoienCode(ui->DBLookupFrame11->Panel1,
                          int(ui->DBLookupFrame12->DBLookupComboBox1->KeyValue().toLongLong()));
    };
    ui->DBLookupFrame11->Edit1->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] {
        Windows().show(QStringLiteral("TNewMoienForm1"));
        ui->DBLookupFrame11->setFocus();
    });
}

TSelectMoienForm1::~TSelectMoienForm1() = default;

void TSelectMoienForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    ui->BitBtn3->setEnabled(MainForm && MainForm->itemOffered(QStringLiteral("N49")));
    ui->DBLookupFrame12->DBLookupComboBox1->ListSource = DM1->CollQuery1;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->MoienQuery2;
    ui->DBLookupFrame12->Edit1->setText(QStringLiteral("سود فروش و تخفيف"));
    ui->DBLookupFrame12->setFocus();
}

bool TSelectMoienForm1::DBLookupFrame11Enter()
{
    ClientDataSet *groups = DM1->CollQuery1;
    const qint64 coll = ui->DBLookupFrame12->DBLookupComboBox1->KeyValue().toLongLong();
    const bool found = groups->Active() && groups->Locate(QStringLiteral("Coll"), coll);
    if (!found ||
        !pickerGroupAllowed(groups->FieldByName(QStringLiteral("Kind")).AsInteger(), Kind1, Kind2)) {
        ui->DBLookupFrame12->setFocus();
        MB->ShowMessage(QStringLiteral("امكان انتخاب اين حساب كل  وجود ندارد."));
        return false;
    }
    ClientDataSet *ledgers = DM1->MoienQuery2;
    ledgers->Close();
    ledgers->ParamByName(QStringLiteral("Coll")).setValue(coll);
    ledgers->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    ledgers->Open();
    return true;
}

bool TSelectMoienForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBLookupFrame11->Edit1 && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        DBLookupFrame11Enter();
    return TBaseForm::eventFilter(watched, event);
}

} // namespace korvalis
