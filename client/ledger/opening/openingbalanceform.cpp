/*
 * The shared engine of the opening-balance windows. wire hooks a derived window's controls, after
 * which every move of the list refills the boxes through the derived loadBoxes. The previous,
 * store and next paths all end in settle and focusAfterMove, which skip rows the window passes
 * over and decide where the focus goes. Confirm asks the save question and then calls the derived
 * post. An event filter chains Enter through the entry boxes and drives the optional search box
 * laid over the name box. readStep keeps what the server returned so that saveStep can send it
 * back unchanged.
 */
#include "client/ledger/opening/openingbalanceform.h"

#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace korvalis {

void TOpeningBalanceForm::sendPendingRows(const QList<OpeningRow> &rows)
{
    DM1->call(u"InitNewSanad", {});
    for (const OpeningRow &r : rows) {
        // Cost travels as its decimal string; for example, -500000 is sent as "-500000".
        DM1->call(u"AccDetailCatchAddRecord", {{u"RowNum", r.RowNum},
                                               {u"SanadNum", -1},
                                               {u"Cost", QString::number(r.Cost)},
                                               {u"MoienNo", r.MoienNo},
                                               {u"TafziliNo", r.TafziliNo},
                                               {u"Descr", r.Descr}});
    }
}

void TOpeningBalanceForm::readStep(const QString &column)
{
    m_stepColumn = column;
    // Clearing first means a failed read leaves the value empty, rather than one left over from a
    // step read earlier.
    m_stepAsRead.clear();
    try {
        m_stepAsRead = DM1->call(u"OpeningAsRead", {{u"FieldName", column}}).toString();
    } catch (const std::exception &e) {
        // Unread, the step's save is refused, and says to open the window again.
        AddException(QString::fromUtf8(e.what()));
    }
}

void TOpeningBalanceForm::saveStep() const
{
    DM1->call(u"SaveSanadFor", {{u"FieldName", m_stepColumn}, {u"AsRead", m_stepAsRead}});
}

void TOpeningBalanceForm::wire(ClientDataSet *list, QTableView *grid, QLineEdit *name,
                               QList<QLineEdit *> entries, QList<QPushButton *> buttons)
{
    m_list = list;
    m_name = name;
    m_entries = entries;
    // m_confirm is the fourth button. QList::value yields a null pointer when fewer buttons are
    // given.
    m_confirm = buttons.value(3);
    // The grid only shows and selects rows; figures are changed through the entry boxes alone.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    name->setReadOnly(true);
    for (QLineEdit *e : entries)
        e->installEventFilter(this);
    connect(buttons.value(0), &QPushButton::clicked, this, &TOpeningBalanceForm::BitBtn1Click);
    connect(buttons.value(1), &QPushButton::clicked, this, &TOpeningBalanceForm::BitBtn2Click);
    connect(buttons.value(2), &QPushButton::clicked, this, &TOpeningBalanceForm::BitBtn3Click);
    connect(buttons.value(3), &QPushButton::clicked, this, &TOpeningBalanceForm::BitBtn4Click);
    connect(buttons.value(4), &QPushButton::clicked, this, &QDialog::reject);
    // Every move of the list, whether by a button, settle or search, ends in reload.
    connect(list, &ClientDataSet::currentRowChanged, this, &TOpeningBalanceForm::reload);
}

bool TOpeningBalanceForm::settle()
{
    // Rows the window passes over are left for the next one; none at the end.
    while (!m_list->IsEmpty() && passOver()) {
        // Next on the last row leaves RecNo unchanged, which is how the loop knows the list ended
        // on a passed-over row. For example, with rows 5 and 6 both passed over and the cursor on
        // 5, Next reaches 6, the following Next stays on 6, and settle returns false.
        const int before = m_list->RecNo();
        m_list->Next();
        if (m_list->RecNo() == before) {
            reload();
            return false;
        }
    }
    // Also reached on an empty list, where loadBoxes gets no current row.
    reload();
    return true;
}

void TOpeningBalanceForm::reload()
{
    // A loadBoxes that moved the list would signal currentRowChanged and come back here; the flag
    // drops that nested call. A closed list has no row to load.
    if (m_loading || !m_list->Active())
        return;
    m_loading = true;
    loadBoxes();
    m_loading = false;
}

void TOpeningBalanceForm::wireSearch(QLineEdit *search, const QString &field)
{
    m_search = search;
    m_searchField = field;
    search->hide();
    search->installEventFilter(this);
    m_name->installEventFilter(this);
    connect(search, &QLineEdit::textEdited, this, &TOpeningBalanceForm::search);
}

void TOpeningBalanceForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Deferred by a zero timer so it runs after the show event has been handled. With the box as
    // the context object, the call is dropped if the box is destroyed first.
    if (!m_entries.isEmpty())
        QTimer::singleShot(0, m_entries.first(), [e = m_entries.first()] { e->setFocus(); });
}

void TOpeningBalanceForm::CloseDataSets()
{
    // Catching here lets done go on to TBaseForm::done even when the server call throws.
    try {
        DM1->call(u"CloseDataSets", {});
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TOpeningBalanceForm::done(int result)
{
    m_list->Close();
    CloseDataSets();
    TBaseForm::done(result);
}

bool TOpeningBalanceForm::eventFilter(QObject *watched, QEvent *event)
{
    // Focusing the name box hands the focus to the search box, cleared and raised over it.
    // Returning false still lets the name box handle its own focus event.
    if (watched == m_name && event->type() == QEvent::FocusIn && m_search) {
        m_search->clear();
        m_search->show();
        m_search->raise();
        m_search->setFocus();
        return false;
    }
    if (watched == m_search && event->type() == QEvent::FocusOut) {
        m_search->hide();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return TBaseForm::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_search) {
        // The key is kept for TMB::EditComplete, which search calls on the textEdited signal that
        // follows the key press.
        m_lastKey = key;
        if (enter && !m_entries.isEmpty()) {
            m_entries.first()->setFocus();
            return true;
        }
        return false;
    }
    // An object that is not an entry box gives -1 here and goes to the base filter. The cast is
    // used only to compare pointers.
    const int at = int(m_entries.indexOf(static_cast<QLineEdit *>(watched)));
    if (at < 0 || !enter)
        return TBaseForm::eventFilter(watched, event);
    // Returning true below keeps the Enter from reaching the box itself or the dialog's default
    // button.
    if (at + 1 < m_entries.size())
        m_entries.at(at + 1)->setFocus();
    else
        BitBtn2Click();
    return true;
}

void TOpeningBalanceForm::search(const QString &text)
{
    if (!m_list->Active() || text.isEmpty())
        return;
    // RecNo - 1 turns the match's record number into the zero-based row that EditComplete takes.
    if (m_list->Locate(m_searchField, text,
                       LocateOptions(LocateOption::PartialKey) | LocateOption::CaseInsensitive))
        TMB::EditComplete(m_search, m_lastKey, m_searchField, m_list, m_list->RecNo() - 1);
}

void TOpeningBalanceForm::BitBtn1Click()
{
    if (!m_list->Active())
        return;
    // Prior can land on a passed-over row. settle then moves forward from it, which may bring the
    // list back to the row it just left.
    m_list->Prior();
    focusAfterMove(settle());
}

void TOpeningBalanceForm::BitBtn3Click()
{
    if (!m_list->Active())
        return;
    m_list->Next();
    focusAfterMove(settle());
}

void TOpeningBalanceForm::BitBtn2Click()
{
    // A figure refused as typed is stored as nothing: the row keeps what it
    // held, and the window stays on it.
    if (!m_list->Active() || m_list->IsEmpty() || !figuresRead())
        return;
    // A false result, such as a server refusal, keeps the list on this row.
    if (storeBoxes())
        moveOn();
}

void TOpeningBalanceForm::moveOn()
{
    // At the last row Next leaves RecNo unchanged, so the && skips settle and the focus goes to
    // confirm.
    const int before = m_list->RecNo();
    m_list->Next();
    focusAfterMove(m_list->RecNo() != before && settle());
}

void TOpeningBalanceForm::focusAfterMove(bool onRow)
{
    if (!onRow)
        m_confirm->setFocus();
    else if (!m_entries.isEmpty())
        m_entries.first()->setFocus();
}

void TOpeningBalanceForm::BitBtn4Click()
{
    if (!m_list->Active() || !figuresRead())
        return;
    // A No answer returns with nothing posted. A false result from post keeps the window open.
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    if (post())
        accept();
}

} // namespace korvalis
