/*
 * The phone book window. The list comes from ClientDataSet3, loaded with TelList, and the search
 * field narrows it by name prefix. A new entry typed into the entry fields goes through the
 * scratch set ClientDataSet1: TelByName checks for the name, then TelAdd saves it. Double-clicking
 * a row copies it into the entry fields and deletes it by name, so it can be saved again from
 * there. The list is reopened on each show and tab change and closed when the dialog ends.
 */
#include "client/admin/phonebook/telform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/print/generalprintform1.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "ui_telform1.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace korvalis {

namespace {

// The book as the grid shows it: the numbers centred.
const GridColumn kColumns[] = {
    {"Name", u"نام", 150},
    {"Tell", u"تلفن", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"Tel1", u"تلفن 2", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"Fax", u"فاكس", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"address", u"آدرس", 180},
    {"Kind", u"نوع", 20},
};

// A text parameter that is never null: an empty field is an empty text.
QString textValue(const QString &text)
{
    // A null QString would be bound as no value; the empty literal binds an empty, non-null text
    // instead.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

TTelForm1::TTelForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::TelForm1>())
{
    ui->setupUi(this);
    // Numbers are digits only and stay text, leading zeros and all.
    auto *digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9\u06F0-\u06F9]*")), this);
    for (QLineEdit *e : {ui->Edit3, ui->Edit4, ui->Edit5})
        e->setValidator(digits);
    new GridBinding(ui->DBGrid1, DM1->ClientDataSet3,
                    QList<GridColumn>(std::begin(kColumns), std::end(kColumns)), this);
    // Key releases in the search field reach eventFilter, which completes the name and filters.
    ui->Edit1->installEventFilter(this);
    connect(ui->Edit1, &QLineEdit::textEdited, this, &TTelForm1::Edit1Change);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TTelForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TTelForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TTelForm1::DBGrid1DblClick);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TTelForm1::PageControl1Change);
}

TTelForm1::~TTelForm1() = default;

void TTelForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TTelForm1::FormShow()
{
    ClientDataSet *list = DM1->ClientDataSet3;
    list->Close();
    list->setCommandText(QStringLiteral("TelList"));
    list->Open();
    if (ui->PageControl1->currentIndex() == 0)
        ui->Edit1->setFocus();
    else
        ui->Edit2->setFocus();
    clearFields();
}

void TTelForm1::clearFields()
{
    for (QLineEdit *e : {ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6})
        e->clear();
}

void TTelForm1::applySearch()
{
    ClientDataSet *list = DM1->ClientDataSet3;
    // Only the text before the cursor is the search. For example, "Alireza" with the cursor after
    // "Ali" keeps every name that starts with "Ali".
    const QString typed = ui->Edit1->text().left(ui->Edit1->cursorPosition());
    // An empty field drops the filter and shows the whole book.
    if (ui->Edit1->text().isEmpty()) {
        list->setFiltered(false);
        return;
    }
    list->setFilter([typed](ClientDataSet &ds) {
        return ds.FieldByName(QStringLiteral("Name")).AsString().startsWith(typed, Qt::CaseInsensitive);
    });
    list->setFiltered(true);
}

void TTelForm1::Edit1Change()
{
    if (DM1->ClientDataSet3->Active())
        applySearch();
}

bool TTelForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Completion only runs while the list is open, because it reads the list's rows.
    if (watched == ui->Edit1 && event->type() == QEvent::KeyRelease && DM1->ClientDataSet3->Active()) {
        int key = static_cast<QKeyEvent *>(event)->key();
        TMB::EditComplete(ui->Edit1, key, QStringLiteral("Name"), DM1->ClientDataSet3,
                          DM1->ClientDataSet3->RecNo() - 1);
        applySearch();
    }
    return TBaseForm::eventFilter(watched, event);
}

void TTelForm1::BitBtn1Click()
{
    ClientDataSet *scratch = DM1->ClientDataSet1;
    // A failed save leaves what was typed in the fields, so nothing is lost.
    saveGuarded(
        [&] {
            // Two equal numbers do not stop the save: the operator is warned and the first number
            // becomes "0".
            if (ui->Edit3->text() == ui->Edit4->text()) {
                ClientCreateError(ClientMessage::SameNumbers);
                ui->Edit3->setText(QStringLiteral("0"));
            }
            scratch->Close();
            scratch->setCommandText(QStringLiteral("TelByName"));
            scratch->ParamByName(QStringLiteral("Name")).setValue(textValue(ui->Edit2->text()));
            scratch->Open();
            // An existing name refuses the add. The fields are cleared whether the add was done,
            // refused or declined.
            const bool exists = !scratch->IsEmpty();
            scratch->Close();
            if (exists) {
                MB->CreateError(SharedMessage::RowExists, QString());
            } else if (ClientCreateError(ClientMessage::SaveQuestion)) {
                scratch->setCommandText(QStringLiteral("TelAdd"));
                scratch->ParamByName(QStringLiteral("Name")).setValue(textValue(ui->Edit2->text()));
                scratch->ParamByName(QStringLiteral("Tel")).setValue(textValue(ui->Edit3->text()));
                scratch->ParamByName(QStringLiteral("Tel1")).setValue(textValue(ui->Edit4->text()));
                scratch->ParamByName(QStringLiteral("Fax")).setValue(textValue(ui->Edit5->text()));
                scratch->ParamByName(QStringLiteral("Address")).setValue(textValue(ui->Edit6->text()));
                scratch->Execute();
            }
            clearFields();
            ui->Edit2->setFocus();
            scratch->Close();
        },
        [scratch] { scratch->Close(); });
}

void TTelForm1::DBGrid1DblClick()
{
    ClientDataSet *list = DM1->ClientDataSet3;
    const int row = ui->DBGrid1->currentIndex().row();
    // A grid row maps to the dataset's 1-based record number: row 0 is record 1. A row outside the
    // list, or a closed list, does nothing.
    if (!list->Active() || row < 0 || row >= list->RecordCount())
        return;
    list->setRecNo(row + 1);
    // Rows of kind 2 are refused with a message and stay in the book.
    if (list->FieldByName(QStringLiteral("Kind")).AsInteger() == 2) {
        MB->CreateError(SharedMessage::PartyRow, QString());
        return;
    }
    // Declining the question leaves both the row and the fields untouched.
    if (!MB->CreateError(SharedMessage::DeleteQuestion, QString()))
        return;
    const QString name = list->FieldByName(QStringLiteral("Name")).AsString();
    // The fields are filled before the delete runs, so the row's values stay on screen after it is
    // gone.
    ui->Edit2->setText(name);
    // The list shows the first number with the blank the database's
    // number-to-text conversion puts before it; the stored number has none.
    ui->Edit3->setText(list->FieldByName(QStringLiteral("Tell")).AsString().trimmed());
    ui->Edit4->setText(list->FieldByName(QStringLiteral("Tel1")).AsString());
    ui->Edit5->setText(list->FieldByName(QStringLiteral("Fax")).AsString());
    ui->Edit6->setText(list->FieldByName(QStringLiteral("address")).AsString());
    ClientDataSet *scratch = DM1->ClientDataSet1;
    scratch->Close();
    scratch->setCommandText(QStringLiteral("TelDelete"));
    scratch->ParamByName(QStringLiteral("Name")).setValue(textValue(name));
    scratch->Execute();
    scratch->Close();
    // The blocker keeps this tab switch from calling PageControl1Change, so the list is not
    // reloaded here.
    const QSignalBlocker quiet(ui->PageControl1);
    ui->PageControl1->setCurrentIndex(1);
    ui->Edit2->setFocus();
}

void TTelForm1::PageControl1Change()
{
    try {
        // Reopening runs TelList again, so rows added or deleted on the other tab appear. A
        // failure is only logged.
        DM1->ClientDataSet3->Close();
        DM1->ClientDataSet3->Open();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TTelForm1::BitBtn2Click()
{
    QString name;
    DM1->GetName(name);
    const PrintOptions options = State.Print;
    TGeneralPrintForm1 printer(this);
    printer.CreateQuickRep(ui->DBGrid1, 10, options.columnLines, options.rowLines, QString(), QString(), name,
                           windowTitle(), QString(), options.preview);
}

void TTelForm1::resizeEvent(QResizeEvent *event)
{
    TBaseForm::resizeEvent(event);
    // Each tab takes half the control's width less 4 px, and never less than 40 px. For example, a
    // control 500 px wide gives tabs of 246 px.
    const int width = std::max(40, ui->PageControl1->width() / 2 - 4);
    ui->PageControl1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(width));
}

void TTelForm1::done(int result)
{
    // The list is closed however the dialog ends, whether accepted, rejected or closed.
    DM1->ClientDataSet3->Close();
    TBaseForm::done(result);
}

} // namespace korvalis
