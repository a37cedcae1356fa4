#pragma once

// An invoice window driven from the keyboard and the mouse as a person
// drives it, for the tests of the sales and purchase windows: text typed
// key by key (Persian committed as an input method commits it), a field
// entered by a click and typed over, the party, a row on the entry line,
// the confirm button clicked.

#include "client/parts/items/selectitem.h"
#include "client/shell/dblookupframe1.h"
#include "client/trade/invoices/invoiceform.h"
#include "tests/support/clientfixture.h"
#include "tests/support/modalscript.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace testing {

// Types `text` into the focused control as the keyboard does: ASCII by its
// keys, other letters committed as an input method commits them.
inline void typeKeys(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *focus = QApplication::focusWidget();
        if (ch.unicode() < 128) {
            QTest::keyClick(focus, ch.toLatin1());
        } else {
            QInputMethodEvent typed;
            typed.setCommitString(ch);
            QApplication::sendEvent(focus, &typed);
        }
    }
}

// Focuses `edit` as a click does, selects what it holds (Ctrl+A) and types
// `text` over it.
inline void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    typeKeys(text);
}

// Tab (Shift+Tab with `back`) from the focused control.
inline void tab(bool back = false)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
}

// The steps on one shown invoice window.
class InvoiceTyping
{
public:
    explicit InvoiceTyping(korvalis::TInvoiceForm *form) : m_form(form) {}

    template <typename T> T *w(const char *name) const { return child<T>(m_form, name); }
    template <typename T> T *lineChild(const char *name) const
    {
        return child<T>(w<korvalis::TSelectItem>("SelectItem1"), name);
    }

    // The window active again once a modal window closed (the offscreen
    // platform gives the activation back to none).
    void activate() const
    {
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QApplication::setActiveWindow(m_form);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
    }

    // The party typed into the header and left with Tab.
    void typeParty(const QString &name) const
    {
        auto *party = w<korvalis::TDBLookupFrame1>("DBLookupFrame11");
        retype(party->Edit1, name);
        tab();
        QTRY_VERIFY(!party->Edit1->hasFocus());
    }

    // A row typed on the entry line: the item by its number, Tab past the
    // model, the quantity, Tab past the unit, the price over the proposed
    // one; the add button clicked and question 11 answered yes.
    void typeRow(const QString &code, const QString &quantity, const QString &price) const
    {
        auto *grid = w<QTableView>("DBGrid1");
        const int before = grid->model()->rowCount();
        retype(lineChild<korvalis::TDBLookupFrame1>("DBLookupFrame12")->Edit1, code);
        tab();
        QTRY_VERIFY(lineChild<korvalis::TDBLookupFrame1>("DBLookupFrame13")->Edit1->hasFocus());
        tab();
        QTRY_VERIFY(lineChild<QLineEdit>("Edit4")->hasFocus());
        typeKeys(quantity);
        tab();
        QTRY_VERIFY(lineChild<QComboBox>("ComboBox1")->hasFocus());
        tab();
        auto *unitPrice = lineChild<QLineEdit>("Edit5");
        QTRY_VERIFY(unitPrice->hasFocus());
        QTest::keyClick(unitPrice, Qt::Key_A, Qt::ControlModifier);
        typeKeys(price);
        BoxAnswers boxes{{"Yes"}};
        clickOn(lineChild<QPushButton>("BitBtn1"));
        QTRY_VERIFY_WITH_TIMEOUT(boxes.allUsed(), 20000);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("آيا اطلاعات ثبت شود؟")});
        QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), before + 1, 20000);
        activate();
    }

    void clickConfirm() const { clickOn(w<QPushButton>("BitBtn2")); }

private:
    korvalis::TInvoiceForm *m_form;
};

} // namespace testing
