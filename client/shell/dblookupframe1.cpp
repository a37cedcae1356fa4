// The lookup frame: an edit box with type-ahead over a lookup combo box
// whose popup lists the rows of a client dataset.

#include "client/shell/dblookupframe1.h"

#include "client/shell/accessibleinputs.h"
#include "client/shell/baseform.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/ui/fonts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace korvalis {

namespace {

constexpr int kButtonWidth = 16;

// One column of a model, the rows as they stand.
class OneColumn : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    int column = 0;

protected:
    bool filterAcceptsColumn(int source, const QModelIndex &) const override { return source == column; }
};

// The key of a row as a 64-bit integer read from its text.
qint64 keyOf(const Field &field)
{
    return StrToInt1(field.AsString());
}

} // namespace

// ---- the combo box ----------------------------------------------------------------------

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QWidget(parent)
{
    installAccessibleInputs();
    ApplicationFilter::instance(); // names the list as it drops down
    setObjectName(QStringLiteral("DBLookupComboBox1"));
    // A box of its own is a Tab stop like any input; under a frame's text
    // box it is not (the frame's text box stands for it).
    setFocusPolicy(Qt::StrongFocus);
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        if (!hasFocus())
            return; // entering sent the focus elsewhere
        if (ListVisible())
            CloseUp(false);
        else
            DropDown();
    });

    m_list = new QListView(this);
    m_list->setWindowFlags(Qt::Popup);
    m_list->setObjectName(QStringLiteral("DBLookupComboBox1List"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->installEventFilter(this);
    // The list field's column of the list dataset is the one column the
    // list shows, so a screen reader reads the rows by it.
    new OneColumn(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { chooseRow(index.row()); });
}

void TDBLookupComboBox::setKeyFromCurrent()
{
    if (!ListSource)
        throw DataSetError(QStringLiteral("No list dataset"));
    if (!ListSource->Active() || ListSource->IsEmpty()) {
        setKeyValue(0);
        return;
    }
    const qint64 key = keyOf(ListSource->FieldByName(KeyField));
    m_text = ListSource->FieldByName(ListField).AsString();
    m_key = key;
    update();
}

void TDBLookupComboBox::setKeyValue(qint64 key)
{
    m_key = key;
    m_text.clear();
    if (ListSource && ListSource->Active()) {
        Field *k = ListSource->FindField(KeyField);
        Field *l = ListSource->FindField(ListField);
        if (k && l) {
            const int column = int(ListSource->Fields().indexOf(k));
            const int listColumn = int(ListSource->Fields().indexOf(l));
            for (int row = 0; row < ListSource->rowCount(); ++row) {
                if (StrToInt1(ListSource->data(ListSource->index(row, column), Qt::EditRole).toString()) ==
                    key) {
                    m_text = ListSource->data(ListSource->index(row, listColumn), Qt::EditRole).toString();
                    break;
                }
            }
        }
    }
    update();
}

bool TDBLookupComboBox::ListVisible() const
{
    return m_list->isVisible();
}

bool TDBLookupComboBox::opensList(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        return held == Qt::NoModifier || held == Qt::AltModifier;
    case Qt::Key_F4:
        return held == Qt::NoModifier; // Alt+F4 closes the window
    default:
        return false;
    }
}

void TDBLookupComboBox::bindList()
{
    if (!ListSource)
        return;
    auto *shown = m_list->findChild<OneColumn *>(QString(), Qt::FindDirectChildrenOnly);
    const Field *l = ListSource->FindField(ListField);
    const int column = l ? int(ListSource->Fields().indexOf(l)) : 0;
    if (shown->sourceModel() != ListSource || shown->column != column) {
        shown->column = column;
        shown->setSourceModel(ListSource);
        shown->invalidate();
    }
    if (m_list->model() != shown)
        m_list->setModel(shown);
    m_list->setLayoutDirection(layoutDirection());
    m_list->setFont(font());
}

void TDBLookupComboBox::DropDown()
{
    if (!ListSource || ListVisible())
        return;
    if (BeforeDropDown)
        BeforeDropDown();
    bindList();
    const int rows = qBound(1, ListSource->rowCount(), 8);
    const int rowHeight = qMax(m_list->sizeHintForRow(0), fontMetrics().height() + 2);
    const QPoint below = mapToGlobal(QPoint(0, height()));
    m_list->setGeometry(below.x(), below.y(), width(), rows * rowHeight + 2 * m_list->frameWidth());
    if (ListSource->RecNo() > 0)
        m_list->setCurrentIndex(m_list->model()->index(ListSource->RecNo() - 1, 0));
    m_list->show();
    m_list->setFocus(Qt::PopupFocusReason);
}

void TDBLookupComboBox::CloseUp(bool accept)
{
    if (!ListVisible())
        return;
    const QModelIndex current = m_list->currentIndex();
    m_list->hide();
    if (accept && current.isValid())
        chooseRow(current.row());
}

void TDBLookupComboBox::chooseRow(int row)
{
    m_list->hide();
    if (!ListSource || row < 0 || row >= ListSource->rowCount())
        return;
    ListSource->setRecNo(row + 1);
    try {
        setKeyFromCurrent();
    } catch (const std::exception &) {
        // The key stays as it was.
    }
    if (OnClick)
        OnClick();
}

void TDBLookupComboBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, this);
    const QRect textRect = rect().adjusted(kButtonWidth + 2, 1, -3, -1);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, m_text);
}

void TDBLookupComboBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The drop-down button stays at the left, beside the frame's edit.
    m_button->setGeometry(0, 0, kButtonWidth, height());
}

void TDBLookupComboBox::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason && OnEnter)
        OnEnter();
}

void TDBLookupComboBox::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A window hidden or closed with the focus here is no exit from the
    // field: its owner may be part-way through its destructor, its own
    // members gone, when the focus leaves.
    if (event->reason() != Qt::PopupFocusReason && OnExit && !window()->isHidden())
        OnExit();
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    if (opensList(event)) {
        DropDown();
        return;
    }
    QChar ch;
    if (event->key() == Qt::Key_Backspace)
        ch = QChar(8);
    else if (!event->text().isEmpty() && event->text().at(0).isPrint())
        ch = event->text().at(0);
    if (!ch.isNull() && OnKeyPress) {
        OnKeyPress(ch);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TDBLookupComboBox::keyReleaseEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat() && OnKeyUp) {
        int key = event->key();
        if (key == Qt::Key_Asterisk && !(event->modifiers() & Qt::KeypadModifier))
            key = 0; // only the keypad's "*" lists every row
        if (key)
            OnKeyUp(key);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TDBLookupComboBox::tabOut(const QKeyEvent *key)
{
    CloseUp(true);
    QWidget *from = TabFrom ? TabFrom : this;
    // Choosing may have sent the focus elsewhere on purpose; then it stays.
    QWidget *focus = QApplication::focusWidget();
    if (focus != this && focus != from)
        return;
    if (focus != from && from->isVisible() && from->isEnabled())
        from->setFocus(Qt::OtherFocusReason);
    if (QApplication::focusWidget() != from)
        return;
    // The key itself, so that the window walks its Tab order (and whatever
    // watches the field's keys sees it) as when Tab is pressed there.
    QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(from, &again);
}

// The popup list's keys: Enter chooses, Escape closes, F4 and Alt+Up or
// Alt+Down close it choosing the row under the cursor (as a combo box does),
// Tab and Shift+Tab close it choosing that row and move on, the search keys
// and typed characters go to the combo box as if it had them.
bool TDBLookupComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (opensList(key) && (key->key() == Qt::Key_F4 || key->modifiers() & Qt::AltModifier)) {
            CloseUp(true);
            return true;
        }
        const Qt::KeyboardModifiers held = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && held == Qt::NoModifier) {
            tabOut(key);
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chooseRow(m_list->currentIndex().row());
            return true;
        case Qt::Key_Escape:
            CloseUp(false);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return false;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Asterisk:
            return true; // acted on when released
        default:
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Asterisk) {
            keyReleaseEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the frame ----------------------------------------------------------------------------

TDBLookupFrame1::TDBLookupFrame1(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DBLookupFrame1"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(mappedFont(QStringLiteral("Tahoma"), 8));
    resize(145, 21);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    DBLookupComboBox1 = new TDBLookupComboBox(Panel1);
    DBLookupComboBox1->setFocusPolicy(Qt::ClickFocus);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The frame takes the focus for its text box, so that a window's Tab
    // order can name the frame (Qt leaves out of it a widget that takes no
    // focus) and moves it as a whole.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(Edit1);
    Panel1->setFocusProxy(Edit1);

    Edit1->installEventFilter(this);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(Edit1); });
    DBLookupComboBox1->OnClick = [this] { DBLookupComboBox1Click(DBLookupComboBox1); };
    DBLookupComboBox1->TabFrom = Edit1;
    DBLookupComboBox1->OnEnter = [this] {
        focusEntering();
        DBLookupComboBox1Enter(DBLookupComboBox1);
    };
    // A list dropped down where nothing has opened its dataset lists what
    // the text box would: every row, narrowed by the box's text.
    DBLookupComboBox1->BeforeDropDown = [this] {
        ClientDataSet *ds = listDataSet();
        if (!ds || ds->Active())
            return;
        if (Edit1->isReadOnly()) {
            ds->Open();
            return;
        }
        setFirstParam(QStringLiteral("%"));
        ds->Open();
        filterByPrefix();
    };
    DBLookupComboBox1->OnKeyPress = [this](QChar &ch) { DBLookupComboBox1KeyPress(DBLookupComboBox1, ch); };
    DBLookupComboBox1->OnKeyUp = [this](int key) { DBLookupComboBox1KeyUp(DBLookupComboBox1, key); };

    OnPanel1Exit = [this] { Panel1Exit(Panel1); };
    DBLookupComboBox1->OnExit = [this] {
        DBLookupComboBox1Exit(DBLookupComboBox1);
        focusLeaving();
    };
    // The exit step runs when the focus-out of the text box or the combo
    // box is delivered: the new focus widget is known then and has not had
    // its focus-in yet, so the field the focus goes to starts from what the
    // exit step settled on, whatever moved the focus (Tab, Enter, a click,
    // an assistive tool). Focus changes that send no focus-out (a popup
    // closing, a window activated) are caught when they are announced.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && contains(now))
            focusEntering();
        else
            focusLeaving();
    });
    resizeEvent(nullptr);
}

void TDBLookupFrame1::resizeEvent(QResizeEvent *event)
{
    if (event)
        QFrame::resizeEvent(event);
    Panel1->setGeometry(rect());
    DBLookupComboBox1->setGeometry(0, 0, width(), height());
    Edit1->setGeometry(kButtonWidth, 0, width() - kButtonWidth, height());
}

void TDBLookupFrame1::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    nameTextBox();
}

void TDBLookupFrame1::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // A window closed with the focus inside: shown again, the focus comes
    // in anew.
    m_inside = false;
}

void TDBLookupFrame1::nameTextBox()
{
    QString caption = plainCaption(accessibleName());
    if (caption.isEmpty())
        caption = buddyCaption(this);
    nameByCaption(Edit1, caption);
}

bool TDBLookupFrame1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                focusEntering();
            break;
        case QEvent::FocusOut:
            Edit1Exit(Edit1);
            focusLeaving();
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (TDBLookupComboBox::opensList(key)) {
                openList();
                return true;
            }
            Edit1KeyDown(Edit1, key->key());
            break;
        }
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                Edit1KeyUp(Edit1, static_cast<QKeyEvent *>(event)->key());
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

bool TDBLookupFrame1::contains(const QWidget *widget) const
{
    const QListView *list = DBLookupComboBox1->list();
    return widget == this || isAncestorOf(widget) || widget == list || list->isAncestorOf(widget);
}

void TDBLookupFrame1::focusEntering()
{
    // Not when a host's own focus-in step has already sent the focus on.
    if (m_inside || !hasFocusInside())
        return;
    m_inside = true;
    if (OnPanel1Enter)
        OnPanel1Enter();
    if (!hasFocusInside())
        return; // the host sent the focus elsewhere
    Edit1Enter(Edit1);
    // Every row, whatever the host put into the box; typing narrows.
    if (ClientDataSet *ds = listDataSet(); ds && !Edit1->isReadOnly())
        ds->setFiltered(false);
}

void TDBLookupFrame1::openList()
{
    Edit1KeyDown(Edit1, Qt::Key_Down);
}

void TDBLookupFrame1::focusLeaving()
{
    // While a focus-out is delivered the application's focus widget is
    // already the one that takes the focus; none means the window lost it
    // and the frame keeps it.
    QWidget *now = QApplication::focusWidget();
    if (!m_inside || m_leaving || !now || contains(now) || !OnPanel1Exit)
        return;
    m_inside = false;
    m_leaving = true;
    const auto done = qScopeGuard([this] { m_leaving = false; });
    try {
        OnPanel1Exit();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

bool TDBLookupFrame1::hasFocusInside() const
{
    return Edit1->hasFocus() || DBLookupComboBox1->hasFocus();
}

void TDBLookupFrame1::setFirstParam(const QString &value)
{
    ClientDataSet *ds = listDataSet();
    if (ds && ds->Params().Count() > 0)
        ds->Params()[0].setValue(value);
}

void TDBLookupFrame1::filterByPrefix()
{
    ClientDataSet *ds = listDataSet();
    if (!ds)
        return;
    const QString text = Edit1->text();
    const int caret = Edit1->hasSelectedText() ? Edit1->selectionStart() : Edit1->cursorPosition();
    const QString prefix = text.left(caret);
    const QString listField = DBLookupComboBox1->ListField;
    ds->setFilter([listField, prefix](ClientDataSet &d) {
        const Field *f = d.FindField(listField);
        return f && f->AsString().startsWith(prefix, Qt::CaseInsensitive);
    });
    ds->setFiltered(!text.isEmpty());
}

void TDBLookupFrame1::keyFromCurrent()
{
    try {
        DBLookupComboBox1->setKeyFromCurrent();
    } catch (const std::exception &) {
        // The key stays as it was.
    }
}

void TDBLookupFrame1::Edit1Enter(QObject *)
{
    ClientDataSet *ds = listDataSet();
    if (!ds || Edit1->isReadOnly())
        return;
    ds->Close();
    setFirstParam(QStringLiteral("%"));
    ds->Open();
}

void TDBLookupFrame1::Edit1Change(QObject *)
{
    ClientDataSet *ds = listDataSet();
    if (!ds || !Edit1->hasFocus() || Edit1->isReadOnly())
        return;
    setFirstParam(QStringLiteral("%"));
    if (!ds->Active())
        ds->Open();
    filterByPrefix();
    keyFromCurrent();
}

void TDBLookupFrame1::Edit1KeyUp(QObject *Sender, int Key)
{
    if (Edit1->isReadOnly() || !Edit1->hasFocus())
        return;
    switch (Key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Clear:
    case Qt::Key_Delete:
    case Qt::Key_Down:
    case Qt::Key_Up:
        return;
    default:
        break;
    }
    auto *edit = qobject_cast<QLineEdit *>(Sender);
    if (!edit)
        edit = Edit1;
    const int caret = edit->cursorPosition();
    const QString text = edit->text();
    ClientDataSet *ds = listDataSet();
    if (!text.isEmpty() && ds && ds->Active() && !ds->IsEmpty()) {
        const Field *f = ds->FindField(DBLookupComboBox1->ListField);
        const QString full = f ? f->AsString() : QString();
        // The proposal (the current row, the first the text before the caret
        // lets through) only adds to what was typed, selected: it is made
        // with the caret at the end and a name that begins with the whole
        // text, so a key typed inside the text, or keys come before their
        // completion, never lose a character typed.
        if (f && caret == text.size() && full.startsWith(text) && full != text) {
            {
                const QSignalBlocker quiet(Edit1);
                Edit1->setText(full);
            }
            Edit1->setSelection(caret, int(full.size()) - caret);
        }
    }
    Edit1Change(Sender);
}

void TDBLookupFrame1::Edit1KeyDown(QObject *, int Key)
{
    if (Key != Qt::Key_Down && Key != Qt::Key_Up)
        return;
    Edit1->deselect();
    ClientDataSet *ds = listDataSet();
    if (!ds || !ds->Active())
        return;
    if (DBLookupComboBox1->isEnabled() && DBLookupComboBox1->isVisible())
        DBLookupComboBox1->setFocus(Qt::OtherFocusReason);
    if (hasFocusInside()) {
        DBLookupComboBox1->CloseUp(false);
        DBLookupComboBox1->DropDown();
    }
}

void TDBLookupFrame1::Edit1Exit(QObject *)
{
    ClientDataSet *ds = listDataSet();
    if (ds && !DBLookupComboBox1->hasFocus() && !DBLookupComboBox1->ListVisible())
        ds->setFiltered(false);
}

void TDBLookupFrame1::DBLookupComboBox1Enter(QObject *)
{
    Edit1Change(Edit1);
}

void TDBLookupFrame1::DBLookupComboBox1Click(QObject *)
{
    if (!DBLookupComboBox1->Text().isEmpty() && DBLookupComboBox1->hasFocus())
        Edit1->setText(DBLookupComboBox1->Text());
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TDBLookupFrame1::DBLookupComboBox1Exit(QObject *)
{
    if (!DBLookupComboBox1->Text().isEmpty())
        Edit1->setText(DBLookupComboBox1->Text());
}

void TDBLookupFrame1::DBLookupComboBox1KeyPress(QObject *, QChar &Key)
{
    QString text = Edit1->text();
    if (Key == QChar(8))
        text.chop(1);
    else
        text.append(Key);
    Edit1->setText(text);
}

void TDBLookupFrame1::DBLookupComboBox1KeyUp(QObject *, int &Key)
{
    ClientDataSet *ds = listDataSet();
    if (!ds)
        return;
    if (!Edit1->isReadOnly()) {
        if (Key == Qt::Key_Left) {
            ds->Close();
            setFirstParam(QLatin1Char('%') + Edit1->text() + QLatin1Char('%'));
            ds->setFiltered(false);
        } else if (Key == Qt::Key_Right) {
            setFirstParam(QStringLiteral("%"));
            ds->Close();
            ds->Open();
            filterByPrefix();
        } else if (Key == Qt::Key_Asterisk) {
            ds->Close();
            setFirstParam(QStringLiteral("%"));
            ds->Open();
            ds->setFiltered(false);
            Key = 0;
        }
    }
    if (!ds->Active())
        ds->Open();
}

void TDBLookupFrame1::Panel1Exit(QObject *)
{
    ClientDataSet *ds = listDataSet();
    if (!ds || Edit1->isReadOnly())
        return;
    DBLookupComboBox1->CloseUp(false);
    ds->setFiltered(false);
    setFirstParam(Edit1->text());
    ds->Close();
    ds->Open();
    try {
        ds->First();
        DBLookupComboBox1->setKeyFromCurrent();
    } catch (const std::exception &) {
        // The key stays as it was.
    }
}

} // namespace korvalis
