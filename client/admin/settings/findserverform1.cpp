/*
 * Edits the server's name kept in the registry: the stored value is read into the field on every
 * show, the user types it in upper-case English, and the button writes it back and closes the
 * dialog.
 */
#include "client/admin/settings/findserverform1.h"

#include "common/core/errorlog.h"
#include "platform/core/registry.h"
#include "platform/ui/persiankeymap.h"
#include "ui_findserverform1.h"

namespace korvalis {

namespace {

const QString kInfoKey = QStringLiteral("Korvalis\\Info");
const QString kServerName = QStringLiteral("ServerName");

} // namespace

TFindServerForm1::TFindServerForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::FindServerForm1>())
{
    ui->setupUi(this);
    // The server's name takes the keys in English while it has the focus;
    // the key map the user had is untouched.
    PersianKeyMap::setEnglishOnly(ui->Edit1);
    // textEdited fires only for the user's typing, so the setText inside does not trigger it
    // again; the cursor is put back because setText moves it to the end.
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
    // A failed read is logged and the field is still filled with what readString returned.
    const QString name = Registry().readString(kInfoKey, kServerName, QString(), &ok);
    if (!ok)
        AddException(QStringLiteral("Cannot read %1 of %2").arg(kServerName, kInfoKey));
    ui->Edit1->setText(name);
}

void TFindServerForm1::BitBtn1Click()
{
    // A failed write is only logged; the dialog is accepted either way.
    if (!Registry().writeString(kInfoKey, kServerName, ui->Edit1->text()))
        AddException(QStringLiteral("Cannot write %1 of %2").arg(kServerName, kInfoKey));
    accept();
}

} // namespace korvalis
