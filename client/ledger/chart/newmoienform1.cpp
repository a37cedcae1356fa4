/*
 * Collects a group and a title for a new ledger account and has the server create it. Each showing
 * runs prepare, which reopens DM1->CollQuery1 with X set to "%" as the group lookup's list and
 * clears both edits; done closes that query again, so the two stay paired. Leaving the group
 * lookup puts the group's number pattern in Edit1. BitBtn1Click checks the title, asks for
 * confirmation, calls NewMoien, reports the returned number and runs prepare again for the next
 * account.
 */
#include "client/ledger/chart/newmoienform1.h"

#include "client/ledger/chart/chartguards.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/ui/tmb.h"
#include "ui_newmoienform1.h"

#include <QMenu>

namespace korvalis {

TNewMoienForm1::TNewMoienForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::NewMoienForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    TDBLookupComboBox *group = ui->DBLookupFrame11->DBLookupComboBox1;
    group->KeyField = QStringLiteral("Coll");
    group->ListField = QStringLiteral("CollName");
    // The frame calls this hook when its panel loses focus, which keeps the group code and Edit1's
    // number pattern in step with the chosen group.
    ui->DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TNewMoienForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    m_popup = new QMenu(this);
    connect(m_popup->addAction(QStringLiteral("شماره حساب جديد معين")), &QAction::triggered, this,
            [] { Windows().show(QStringLiteral("TCodeForm1")); });
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { m_popup->popup(QCursor::pos()); });
}

TNewMoienForm1::~TNewMoienForm1() = default;

void TNewMoienForm1::prepare()
{
    ClientDataSet *groups = DM1->CollQuery1;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = groups;
    groups->Close();
    // The parameter is set while the query is closed, so the following Open runs with it.
    groups->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    groups->Open();
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->DBLookupFrame11->setFocus();
}

void TNewMoienForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    prepare();
}

void TNewMoienForm1::done(int result)
{
    // Closes the list prepare opened, whatever the dialog's result.
    DM1->CollQuery1->Close();
    TBaseForm::done(result);
}

void TNewMoienForm1::DBLookupFrame11Exit()
{
    // The frame's own exit handling and DM1's code sync run first, so KeyValue is read after both;
    // a key of zero or less leaves Edit1 as it was.
    ui->DBLookupFrame11->Panel1Exit(ui->DBLookupFrame11->Panel1);
    DM1->SetCollCode(ui->DBLookupFrame11->Panel1);
    const qint64 coll = ui->DBLookupFrame11->DBLookupComboBox1->KeyValue().toLongLong();
    if (coll > 0)
        ui->Edit1->setText(moienNumberPattern(int(coll)));
}

void TNewMoienForm1::BitBtn1Click()
{
    // An unset KeyValue converts to 0; the && below then skips MoienNameExist, and newMoienCheck
    // gets false for the duplicate test and the group text to judge.
    const int coll = int(ui->DBLookupFrame11->DBLookupComboBox1->KeyValue().toLongLong());
    const QString title = ui->Edit2->text();
    const QString groupText = ui->DBLookupFrame11->Edit1->text();
    const CheckMessage check = newMoienCheck(coll > 0 && DM1->MoienNameExist(coll, title), groupText, title);
    if (check) {
        AnyCreateError(*check);
        ui->Edit2->setFocus();
        return;
    }
    // Declining the question returns with both fields kept.
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    int moien = 0;
    // moien is written only inside the guarded call; when the save fails the method returns before
    // any number is reported.
    if (!saveGuarded([&] {
            moien = DM1->call(u"NewMoien", {{u"Coll", coll}, {u"MoienDoc", title}}).toInt();
        }))
        return;
    ClientCreateError(ClientMessage::AccountNumber, QString::number(moien));
    // prepare clears the edits and reopens the group list, ready for the next account.
    prepare();
}

} // namespace korvalis
