// The main window's commands on the settings file "Korvalis Setting.Ini":
// writing the options of this installation into it and reading them back.

#include "client/shell/mainform.h"
#include "client/shell/settingsfile.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"

#include <QFileDialog>
#include <QFileInfo>

namespace korvalis {

namespace {

const QString kSettingsFile = QStringLiteral("Korvalis Setting.Ini");

// The file chosen in a file dialog; empty when it was cancelled.
QString chooseFile(QFileDialog *dialog, QFileDialog::AcceptMode mode)
{
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("*.Ini *.ini"));
    dialog->selectFile(kSettingsFile);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

// A failure names the chosen file by its name; the reason, with its path,
// goes to the error log.
void report(bool ok, const QString &error, const QString &shown, const QString &file)
{
    if (ok)
        return;
    AddException(error);
    if (MB)
        MB->ShowMessage(shown.arg(QFileInfo(file).fileName()));
}

} // namespace

void TMainForm::N234Click()
{
    const QString file = chooseFile(SaveDialog1, QFileDialog::AcceptSave);
    if (file.isEmpty())
        return;
    QString error;
    report(exportSettings(file, &error), error, QStringLiteral("تنظيمات در فايل «%1» نوشته نشد."), file);
}

void TMainForm::N235Click()
{
    const QString file = chooseFile(OpenDialog1, QFileDialog::AcceptOpen);
    if (file.isEmpty())
        return;
    QString error;
    report(importSettings(file, &error), error, QStringLiteral("تنظيمات از فايل «%1» خوانده نشد."), file);
}

} // namespace korvalis
