#include "client/ledger/chart/newtafziliform1.h"

#include "client/ledger/chart/chartguards.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/ui/tmb.h"
#include "ui_newtafziliform1.h"

#include <QFocusEvent>

namespace korvalis {

TNewTafziliForm1::TNewTafziliForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::NewTafziliForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    m_details = new ClientDataSet(QStringLiteral("TafziliOfMoien"), this);
    m_details->setRemoteServer(&DM1->DCom1);
    m_details->setProviderName(QStringLiteral("DSP1"));
    new GridBinding(ui->DBGrid1, m_details, {{"TafziliName", u"عنوان حساب"}, {"TafziliCode", u"کد"}}, this);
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
        FillGrid();
    };
    connect(ui->DBLookupFrame11->Edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty() && !ui->DBLookupFrame11->DBLookupComboBox1->ListVisible())
            FillGrid();
    });
    ui->DBLookupFrame11->Edit1->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TNewTafziliForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TNewTafziliForm1::~TNewTafziliForm1() = default;

void TNewTafziliForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    ui->DBLookupFrame12->DBLookupComboBox1->ListSource = DM1->CollQuery1;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->MoienQuery2;
    DM1->CollQuery1->Close();
    DM1->CollQuery1->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    DM1->CollQuery1->Open();
    ui->DBLookupFrame12->setFocus();
    ui->Edit1->clear();
}

void TNewTafziliForm1::done(int result)
{
    m_details->Close();
    DM1->CollQuery1->Close();
    DM1->MoienQuery2->Close();
    TBaseForm::done(result);
}

bool TNewTafziliForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBLookupFrame11->Edit1 && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        DBLookupFrame11Enter();
    return TBaseForm::eventFilter(watched, event);
}

void TNewTafziliForm1::DBLookupFrame11Enter()
{
    ClientDataSet *ledgers = DM1->MoienQuery2;
    ledgers->Close();
    ledgers->ParamByName(QStringLiteral("Coll"))
        .setValue(ui->DBLookupFrame12->DBLookupComboBox1->KeyValue().toLongLong());
    ledgers->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    ledgers->Open();
}

int TNewTafziliForm1::moien() const
{
    return int(ui->DBLookupFrame11->DBLookupComboBox1->KeyValue().toLongLong());
}

void TNewTafziliForm1::FillGrid()
{
    m_details->Close();
    m_details->setCommandText(QStringLiteral("TafziliOfMoien"));
    m_details->ParamByName(QStringLiteral("MoienNo")).setValue(moien());
    m_details->Open();
}

void TNewTafziliForm1::BitBtn1Click()
{
    const QString title = ui->Edit1->text();
    bool taken = false;
    if (m_details->Active()) {
        m_details->First();
        while (!m_details->Eof() && !taken) {
            taken = m_details->FieldByName(QStringLiteral("TafziliName")).AsString() == title;
            m_details->Next();
        }
    }
    const CheckMessage check = newTafziliCheck(title, taken);
    if (check.failed()) {
        if (check.catalogue == CheckMessage::Catalogue::Shared)
            MB->CreateError(check.code, QString());
        else
            ClientCreateError(check.code);
        ui->Edit1->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveNamedQuestion, QString()))
        return;
    const int ledger = moien();
    if (!saveGuarded([&] {
            ClientDataSet *ds = DM1->ClientDataSet2;
            ds->setCommandText(QStringLiteral("NewTafzili"));
            ds->ParamByName(QStringLiteral("MoienNo")).setValue(ledger);
            ds->ParamByName(QStringLiteral("TafziliName")).setValue(title);
            ds->Execute();
        })) {
        ui->Edit1->setFocus();
        return;
    }
    ui->Edit1->clear();
    FillGrid();
    ui->Edit1->setFocus();
}

} // namespace korvalis
