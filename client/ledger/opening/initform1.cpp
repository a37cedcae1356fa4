/*
 * Guides the operator through the opening steps of a new period. Each step in openingSteps has a
 * check box that mirrors the step's flag in the DM1->Init row. FormShow reads the flags, ticks and
 * enables only the steps already done without firing their signals, and labels the start button.
 * BitBtn1Click runs the first undone step, or, when none is left, asks whether to mark the opening
 * completed and then closes. runStep opens the step's window or the cheque entry, then sets the
 * flag itself unless the server marks it. The dialog will not close until DM1->InitComplete is
 * true or the application is terminating.
 */
#include "client/ledger/opening/initform1.h"

#include "client/ledger/opening/openingbalanceform.h"
#include "client/ledger/opening/openingsteps.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "ui_initform1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QSignalBlocker>

namespace korvalis {

namespace {

// The step flags of Init, read afresh (0 for a period without its row).
QHash<QString, int> readFlags()
{
    QHash<QString, int> flags;
    ClientDataSet *init = DM1->Init;
    init->Close();
    // Closing and reopening fetches the current row from the server.
    init->Open();
    for (const OpeningStep &s : openingSteps()) {
        const QString flag = QString::fromLatin1(s.flag);
        // With no Init row every flag reads 0, so every step counts as undone.
        flags.insert(flag, init->IsEmpty() ? 0 : init->FieldByName(flag).AsInteger());
    }
    // The dataset is left closed, as SetInit also leaves it, so each reader fetches it afresh.
    init->Close();
    return flags;
}

} // namespace

TInitForm1::TInitForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::InitForm1>())
{
    ui->setupUi(this);
    const QList<OpeningStep> &steps = openingSteps();
    for (int i = 0; i < steps.size(); ++i) {
        // The box is found by the object name the step table gives; box i belongs to step i in
        // FormShow and in runStep.
        auto *box = findChild<QCheckBox *>(QLatin1String(steps.at(i).checkBox));
        box->setText(QString::fromUtf16(steps.at(i).caption));
        m_boxes.append(box);
        // A box changed by the operator runs its step again; the window
        // sets the boxes quietly (FormShow).
        connect(box, &QCheckBox::toggled, this, [this, i] {
            runStep(i);
            // FormShow then re-reads the flags, so the box ends up showing the stored state, not
            // the click.
            FormShow();
        });
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TInitForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TInitForm1::BitBtn2Click);
    // The speed buttons trigger main-menu entries; the last two close the window once the opening
    // is complete.
    connect(ui->SpeedButton1, &QPushButton::clicked, this, [this] { menuEntry("N16", false); });
    connect(ui->SpeedButton2, &QPushButton::clicked, this, [this] { menuEntry("N14", false); });
    connect(ui->SpeedButton5, &QPushButton::clicked, this, [this] { menuEntry("N207", true); });
    connect(ui->SpeedButton6, &QPushButton::clicked, this, [this] { menuEntry("N221", true); });
}

TInitForm1::~TInitForm1() = default;

void TInitForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TInitForm1::FormShow()
{
    const QHash<QString, int> flags = readFlags();
    const QList<OpeningStep> &steps = openingSteps();
    for (int i = 0; i < steps.size(); ++i) {
        // flags.value gives 0 for a missing key, so an unknown flag reads as undone.
        const bool done = flags.value(QString::fromLatin1(steps.at(i).flag)) != 0;
        // The blocker stops setChecked from firing toggled, which would otherwise run the step
        // again.
        const QSignalBlocker quiet(m_boxes.at(i));
        m_boxes.at(i)->setChecked(done);
        // Undone boxes are disabled, so a box can re-run only a step already done; the start
        // button reaches the next undone step.
        m_boxes.at(i)->setEnabled(done);
    }
    ui->BitBtn1->setText(startCaption(flags));
}

void TInitForm1::SetInit(const QString &flagName, const QVariant &value)
{
    ClientDataSet *init = DM1->Init;
    init->Close();
    // Reopened so the edit applies to the current row; Append creates the period's row when none
    // exists yet.
    init->Open();
    try {
        if (init->IsEmpty())
            init->Append();
        else
            init->Edit();
        init->FieldByName(flagName).setValue(value);
        init->Post();
        init->ApplyUpdates(-1);
    } catch (...) {
        // On any failure the dataset is closed before the error goes on to the caller.
        init->Close();
        throw;
    }
    init->Close();
}

void TInitForm1::runStep(int index)
{
    const OpeningStep &step = openingSteps().at(index);
    // A step without a window gets an empty name, which only the window-opening cases use.
    const QString window = step.window ? QString::fromLatin1(step.window) : QString();
    switch (step.opens) {
    case StepOpens::Nothing:
        break;
    case StepOpens::Window:
        Windows().show(window);
        break;
    case StepOpens::ChequeOpening:
        // The cheque step calls NewNotDependentCheck by name through the meta-object system on the
        // registered window, with argument 1.
        Windows().use(window, [](QDialog &w) {
            bool confirmed = false;
            QMetaObject::invokeMethod(&w, "NewNotDependentCheck", Q_RETURN_ARG(bool, confirmed),
                                      Q_ARG(int, 1));
        });
        break;
    }
    // If the application was terminated while the step's window was open, nothing more is written.
    if (ApplicationTerminated())
        return;
    try {
        // Steps whose flag the server sets are not marked here; the others count as done once
        // their window has been shown.
        if (!step.serverMarks)
            SetInit(QString::fromLatin1(step.flag), 1);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        // A failed mark is logged and reported, and the box stays unticked at the next FormShow.
        ClientCreateError(ClientMessage::CannotSave);
    }
    ui->BitBtn1->setFocus();
}

void TInitForm1::BitBtn1Click()
{
    // The flags are re-read rather than taken from the boxes, so a step finished in another window
    // also counts.
    const int next = firstUndoneStep(readFlags());
    if (next >= 0) {
        runStep(next);
    } else if (ClientCreateError(ClientMessage::OpeningDoneQuestion)) {
        // accept goes through done, which still closes the window only when DM1->InitComplete
        // agrees.
        if (saveGuarded([] { SetInit(QStringLiteral("Completed"), true); })) {
            accept();
            return;
        }
    }
    // A step can end the application; otherwise the window refreshes and returns focus to the
    // start button.
    if (ApplicationTerminated())
        return;
    ui->BitBtn1->setFocus();
    FormShow();
}

void TInitForm1::BitBtn2Click()
{
    // Termination is flagged first, so mayClose lets the close go through.
    TerminateApplication();
    close();
}

void TInitForm1::menuEntry(const char *name, bool closeWhenComplete)
{
    // The entry is triggered only when the main form exists and currently offers it.
    QAction *entry = MainForm ? MainForm->item(QString::fromLatin1(name)) : nullptr;
    if (entry && MainForm->itemOffered(QString::fromLatin1(name)))
        entry->trigger();
    // The triggered entry may end the application or hide this window, and then nothing more is
    // done.
    if (ApplicationTerminated() || !isVisible())
        return;
    if (closeWhenComplete && DM1->InitComplete()) {
        accept();
        return;
    }
    FormShow();
}

bool TInitForm1::mayClose()
{
    if (ApplicationTerminated())
        return true;
    try {
        // A failure to ask the server counts as not complete, so the window stays open.
        return DM1->InitComplete();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        return false;
    }
}

void TInitForm1::done(int result)
{
    if (!mayClose())
        return;
    // Init and the balance forms' datasets are closed only once closing is allowed.
    DM1->Init->Close();
    TOpeningBalanceForm::CloseDataSets();
    TBaseForm::done(result);
}

void TInitForm1::closeEvent(QCloseEvent *event)
{
    // A close from the title bar goes through the same check as done.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    TBaseForm::closeEvent(event);
}

} // namespace korvalis
