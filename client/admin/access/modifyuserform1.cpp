#include "client/admin/access/modifyuserform1.h"

#include "client/admin/access/levellist.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "platform/core/wire/client.h"
#include "platform/ui/persiankeymap.h"
#include "ui_modifyuserform1.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <stdexcept>

namespace korvalis {

namespace {

constexpr int kFirstOperator = 1;
// The grid's columns and their titles; the other columns stay hidden.
const GridColumn kColumns[] = {
    {"UserID", u"كد"},
    {"LastName", u"نام خانوادگي"},
    {"FirstName", u"نام"},
    {"AccessLevel", u"سطح دسترسي"},
    {"NicName", u"نام اپراتوري"},
};

// Password boxes turn letters to upper case as they are typed.
void upperCaseAsTyped(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int at = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(at);
    });
}

} // namespace

TModifyUserForm1::TModifyUserForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::ModifyUserForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    upperCaseAsTyped(ui->Edit5);
    upperCaseAsTyped(ui->Edit6);
    // The operator name and the passwords take the keys in English while
    // they have the focus, whatever the key map; the map the user had is
    // untouched, so the names beside them and the next window type as before.
    PersianKeyMap::setEnglishOnly(ui->DBEdit3);
    ui->DBLookupComboBox1->installEventFilter(this);
    ui->DBGrid1->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TModifyUserForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    m_list = DM1->OP;
    new GridBinding(ui->DBGrid1, m_list, QList<GridColumn>(std::begin(kColumns), std::end(kColumns)), this);
    connect(m_list, &ClientDataSet::currentRowChanged, this, [this] { loadRow(); });
}

TModifyUserForm1::~TModifyUserForm1()
{
    if (DM1)
        DM1->OP->Close();
}

void TModifyUserForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

bool TModifyUserForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (watched == ui->DBLookupComboBox1 &&
            (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
             reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason))
            ui->DBLookupComboBox1->showPopup();
    } else if (event->type() == QEvent::KeyPress && watched == ui->DBGrid1) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool atEnd = m_list->RecNo() == m_list->RecordCount();
        if (key->key() == Qt::Key_Insert || (key->key() == Qt::Key_Down && atEnd)) {
            NewOperator();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void TModifyUserForm1::FormShow()
{
    fillLevelCombo(ui->DBLookupComboBox1, QVariant());

    m_list->setFiltered(false);
    m_list->Close();
    m_list->Open();
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);

    ui->Edit5->clear();
    ui->Edit6->clear();
    const bool admin = State.UserIsAdministrator;
    for (QWidget *w : {static_cast<QWidget *>(ui->DBGrid1), static_cast<QWidget *>(ui->DBEdit1),
                       static_cast<QWidget *>(ui->DBEdit2), static_cast<QWidget *>(ui->DBEdit3),
                       static_cast<QWidget *>(ui->DBLookupComboBox1), static_cast<QWidget *>(ui->Label1),
                       static_cast<QWidget *>(ui->Label2), static_cast<QWidget *>(ui->Label3),
                       static_cast<QWidget *>(ui->Label4)})
        w->setEnabled(admin);
    if (!m_list->Locate(QStringLiteral("UserID"), State.CurrentUserID))
        m_list->First();
    loadRow();
    if (ui->DBEdit1->isEnabled())
        ui->DBEdit1->setFocus();
    else
        ui->Edit5->setFocus();
}

// The edit boxes show the current operator; what was typed for another
// row is dropped.
void TModifyUserForm1::loadRow()
{
    ui->DBEdit1->setText(m_list->FieldByName(QStringLiteral("LastName")).AsString());
    ui->DBEdit2->setText(m_list->FieldByName(QStringLiteral("FirstName")).AsString());
    ui->DBEdit3->setText(m_list->FieldByName(QStringLiteral("NicName")).AsString());
    const int at =
        ui->DBLookupComboBox1->findData(m_list->FieldByName(QStringLiteral("AccessLevel")).AsInteger());
    ui->DBLookupComboBox1->setCurrentIndex(at);
}

void TModifyUserForm1::NewOperator()
{
    if (!State.UserIsAdministrator)
        return;
    m_list->Last();
    if (m_list->IsEmpty() || !m_list->FieldByName(QStringLiteral("UserID")).IsNull()) {
        m_list->Append();
        m_list->FieldByName(QStringLiteral("Gender")).setAsBoolean(false);
        m_list->FieldByName(QStringLiteral("Connected")).setAsBoolean(false);
        m_list->Post();
        m_list->Last();
    }
    loadRow();
    ui->DBEdit1->setFocus();
}

// A new row that was started but is not the one being saved is dropped, so
// that the save sends no empty operator.
void TModifyUserForm1::dropOtherNewRow()
{
    const int current = m_list->RecNo();
    if (current == m_list->RecordCount())
        return;
    m_list->Last();
    if (m_list->FieldByName(QStringLiteral("UserID")).IsNull())
        m_list->Delete();
    m_list->setRecNo(current);
}

bool TModifyUserForm1::nameTaken(const QString &name) const
{
    const int current = m_list->RecNo();
    const int column = m_list->FieldByName(QStringLiteral("NicName")).Index();
    for (int row = 0; row < m_list->rowCount(); ++row) {
        if (row + 1 != current &&
            m_list->data(m_list->index(row, column)).toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TModifyUserForm1::writesNames() const
{
    return State.UserIsAdministrator &&
           m_list->FieldByName(QStringLiteral("UserID")).AsInteger() != kFirstOperator;
}

void TModifyUserForm1::BitBtn1Click()
{
    // Operator 1 keeps its stored names, user name and level.
    if (m_list->FieldByName(QStringLiteral("UserID")).AsInteger() == kFirstOperator)
        loadRow();
    if (ui->Edit5->text() != ui->Edit6->text()) {
        ClientCreateError(ClientMessage::PasswordsDiffer);
        ui->Edit5->clear();
        ui->Edit6->clear();
        ui->Edit5->setFocus();
        return;
    }
    // The names are required where this save writes them; operator 1's and
    // an operator's own (changing only the password) stay as stored, which
    // in a period made by an earlier version is an empty last name for
    // operator 1.
    if (writesNames()) {
        for (QLineEdit *e : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit3}) {
            if (e->text().trimmed().isEmpty()) {
                ClientCreateError(ClientMessage::FillEverything);
                e->setFocus();
                return;
            }
        }
    }
    if (writesNames() && nameTaken(ui->DBEdit3->text())) {
        ClientCreateError(ClientMessage::OperatorExists);
        ui->DBEdit3->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    // A refusal of the server (an operator another administrator changed
    // since the list was read, a user name taken) is told in its words; the
    // list is read again either way, to show the operators as stored.
    saveGuarded([this] { save(); }, [this] { m_list->CancelUpdates(); });
    FormShow();
}

void TModifyUserForm1::save()
{
    Field &id = m_list->FieldByName(QStringLiteral("UserID"));
    const QString userName = ui->DBEdit3->text();
    if (writesNames()) {
        dropOtherNewRow();
        const auto changed = [this](const char *name, const QVariant &value) {
            return m_list->FieldByName(QString::fromLatin1(name)).Value() != value;
        };
        const QVariant level = ui->DBLookupComboBox1->currentData();
        if (changed("LastName", ui->DBEdit1->text()) || changed("FirstName", ui->DBEdit2->text()) ||
            changed("NicName", userName) || (level.isValid() && changed("AccessLevel", level))) {
            m_list->Edit();
            m_list->FieldByName(QStringLiteral("LastName")).setAsString(ui->DBEdit1->text());
            m_list->FieldByName(QStringLiteral("FirstName")).setAsString(ui->DBEdit2->text());
            m_list->FieldByName(QStringLiteral("NicName")).setAsString(userName);
            if (level.isValid())
                m_list->FieldByName(QStringLiteral("AccessLevel")).setValue(level);
            m_list->Post();
        }
        if (m_list->ChangeCount() > 0 && m_list->ApplyUpdates(0) > 0)
            throw ServerError(QStringLiteral("server"), m_list->UpdateErrors().first().failure);
    }
    const QString password = ui->Edit5->text();
    if (password.isEmpty())
        return;
    // A new operator has its number once the server has written the row.
    if (id.IsNull()) {
        m_list->Close();
        m_list->Open();
        if (!m_list->Locate(QStringLiteral("NicName"), userName))
            throw std::runtime_error("The new operator was not found after saving");
    }
    DM1->call(u"SetPassword", {{u"UserID", id.AsInteger()}, {u"Password", password}});
}

} // namespace korvalis
