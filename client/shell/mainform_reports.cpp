// The main window's commands of the stored reports' definitions: receiving
// new reports (N247) and extracting them (N248). The server moves the
// definitions between the period and the home's reports file "Reports4.db";
// it refuses a query that does not only read.

#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/wire/client.h"

#include <QFileDialog>

namespace korvalis {

namespace {

// An import or export failed: a refused query (the server answers shared
// message 116) shows that message; any other failure the plain message, and
// goes on to the exception handler.
void definitionsFailed(TMainForm &form, const std::exception &e)
{
    AddException(QString::fromUtf8(e.what()));
    if (const auto *server = dynamic_cast<const ServerError *>(&e);
        server && server->shared() == messageNumber(SharedMessage::BadFormat)) {
        MB->CreateError(SharedMessage::BadFormat, QString());
        return;
    }
    MB->ShowMessage(QStringLiteral("امكان انجام عمليات وجود ندارد"));
    form.AppException(e);
}

void definitionsDone()
{
    MB->ShowMessage(QStringLiteral("عمليات با موفقيت انجام شد.\nبه منظور اعمال تغييرات از برنامه خارج شده و "
                                   "دوباره وارد شويد"));
}

} // namespace

void TMainForm::N247Click()
{
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setWindowTitle(QStringLiteral("فايل حاوي گزارشات"));
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    try {
        // -1: the chosen file is the home's own; nothing happens.
        if (DM1->call(u"ImportReports", {{u"FileName", OpenDialog1->selectedFiles().first()}}).toInt() >= 0)
            definitionsDone();
    } catch (const std::exception &e) {
        definitionsFailed(*this, e);
    }
}

void TMainForm::N248Click()
{
    QString word;
    MB->ReadInfo(QString(), QStringLiteral("کلمه عبور"), QStringLiteral("STRING"), word);
    if (word.isEmpty())
        return;
    try {
        // -1: not the export word; nothing happens.
        if (DM1->call(u"ExportReports", {{u"Word", word}}).toInt() >= 0)
            definitionsDone();
    } catch (const std::exception &e) {
        definitionsFailed(*this, e);
    }
}

} // namespace korvalis
