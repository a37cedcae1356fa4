#include "client/admin/settings/findserverform1.h"

#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "platform/core/registry.h"
#include "ui_findserverform1.h"

#include <QEvent>

namespace korvalis {

namespace {

const QString kInfoKey = QStringLiteral("Korvalis\\Info");
const QString kServerName = QStringLiteral("ServerName");

} // namespace

TFindServerForm1::TFindServerForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::FindServerForm1>())
{
    ui->setupUi(this);
    ui->Edit1->installEventFilter(this);
    connect(ui->Edit1, &QLineEdit::textEdited, ui->Edit1, [this](const QString &text) {
        const int cursor = ui->Edit1->cursorPosition();
        ui->Edit1->setText(text.toUpper());
        ui->Edit1->setCursorPosition(cursor);
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFindServerForm1::BitBtn1Click);
}

TFindServerForm1::~TFindServerForm1() = default;

void TFindServerForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    bool ok = true;
    const QString name = Registry().readString(kInfoKey, kServerName, QString(), &ok);
    if (!ok)
        AddException(QStringLiteral("Cannot read %1 of %2").arg(kServerName, kInfoKey));
    ui->Edit1->setText(name);
}

// The field is typed in English; leaving it gives the keyboard back.
bool TFindServerForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit1 && event->type() == QEvent::FocusIn)
        TMB::SetEnglish();
    else if (watched == ui->Edit1 && event->type() == QEvent::FocusOut)
        TMB::SetPersian();
    return TBaseForm::eventFilter(watched, event);
}

void TFindServerForm1::BitBtn1Click()
{
    if (!Registry().writeString(kInfoKey, kServerName, ui->Edit1->text()))
        AddException(QStringLiteral("Cannot write %1 of %2").arg(kServerName, kInfoKey));
    accept();
}

} // namespace korvalis
