#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QVariant>
#include <functional>

class QKeyEvent;
class QListView;
class QToolButton;

namespace korvalis {

class ClientDataSet;

// The list part of a lookup frame: a drop-down button that opens a popup
// list over the list dataset (ListSource), showing ListField, and holds the
// key of the chosen row (KeyValue, always a 64-bit integer read from the key
// field's text as StrToInt1 reads it).
class TDBLookupComboBox : public QWidget
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

    ClientDataSet *ListSource = nullptr;
    QString KeyField;
    QString ListField;

    QVariant KeyValue() const { return m_key; }
    // Sets the key to that of the list dataset's current row (its list text
    // becomes the combo box's text). Throws when the dataset has no such
    // field.
    void setKeyFromCurrent();
    // Sets the key; the text is the list text of the row with that key when
    // the list holds one.
    void setKeyValue(qint64 key);
    // The list text of the chosen row; empty when none.
    QString Text() const { return m_text; }

    bool ListVisible() const;
    // The keys that drop the list down, as in a combo box: Down and Up,
    // Alt+Down and Alt+Up, F4.
    static bool opensList(const QKeyEvent *event);
    // Puts the list dataset's rows in the list (as dropping down does), so
    // that they can be read before the list is first shown.
    void bindList();
    void DropDown();
    // Closes the list; with accept the row under the cursor is chosen.
    void CloseUp(bool accept);
    QListView *list() const { return m_list; }

    // What the frame hooks (events of the combo box and of its list).
    // BeforeDropDown runs before the list shows, so that the frame can open
    // the list dataset where nothing has opened it yet.
    std::function<void()> OnClick, OnEnter, OnExit, BeforeDropDown;
    std::function<void(QChar &)> OnKeyPress;
    std::function<void(int key)> OnKeyUp; // a Qt::Key; 0 afterwards swallows it
    // Where Tab goes on from once it has closed the list: the widget that
    // stands for the combo box in its window's Tab order (a frame's text
    // box); null for the combo box itself.
    QWidget *TabFrom = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseRow(int row);
    // Tab or Shift+Tab in the open list: the row under the cursor is
    // chosen, the list closes and the focus moves on as that key moves it
    // from TabFrom.
    void tabOut(const QKeyEvent *key);

    QToolButton *m_button;
    QListView *m_list;
    QVariant m_key;
    QString m_text;
};

// The lookup frame: an edit box laid over a lookup combo box, with
// type-ahead completion from the list dataset. The list dataset's first
// parameter is the pattern of a LIKE on the list field; the type-ahead
// narrows the fetched rows on the client by what was typed before the
// caret. The host binds DBLookupComboBox1 (ListSource, KeyField, ListField)
// and reads DBLookupComboBox1->KeyValue() and Edit1->text().
//
// The handlers are public so hosts call them from their own handlers; the
// frame runs them on its components' events. Entering the frame, by its
// text box, its arrow or its list part, runs OnPanel1Enter (the host's step:
// the list's other parameters) and then Edit1Enter, once per entering,
// before the list is shown, so that every way in lists the same rows.
// Leaving the frame runs OnPanel1Exit (Panel1Exit unless the host replaces
// it) before the field that takes the focus gets its focus-in, once per
// leaving. Tab or Shift+Tab in the open list chooses the row under the
// cursor and leaves from the text box, as Return then Tab does.
class TDBLookupFrame1 : public QFrame
{
    Q_OBJECT
public:
    explicit TDBLookupFrame1(QWidget *parent = nullptr);

    QWidget *Panel1;
    TDBLookupComboBox *DBLookupComboBox1;
    QLineEdit *Edit1;

    // The combo box's list dataset (null until the host binds one).
    ClientDataSet *listDataSet() const { return DBLookupComboBox1->ListSource; }

    std::function<void()> OnPanel1Enter;
    std::function<void()> OnPanel1Exit;

    void Edit1Enter(QObject *Sender);
    void Edit1Change(QObject *Sender);
    void Edit1KeyUp(QObject *Sender, int Key);
    void Edit1KeyDown(QObject *Sender, int Key);
    void Edit1Exit(QObject *Sender);
    void DBLookupComboBox1Enter(QObject *Sender);
    void DBLookupComboBox1Click(QObject *Sender);
    void DBLookupComboBox1Exit(QObject *Sender);
    void DBLookupComboBox1KeyPress(QObject *Sender, QChar &Key);
    void DBLookupComboBox1KeyUp(QObject *Sender, int &Key);
    void Panel1Exit(QObject *Sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The text box takes the caption of the label whose buddy this frame is,
    // so a screen reader or an outside check finds it by that caption.
    void nameTextBox();
    void setFirstParam(const QString &value);
    // Client-side prefix filter on what stands before the caret.
    void filterByPrefix();
    void keyFromCurrent();
    bool hasFocusInside() const;
    // The frame, its parts or its popup list.
    bool contains(const QWidget *widget) const;
    // Runs the entering steps when the focus comes from outside the frame
    // to one of its parts; nothing when it moves inside.
    void focusEntering();
    // Drops the list down from the text box or the list part.
    void openList();
    // Runs OnPanel1Exit when the focus has gone from inside the frame to a
    // widget outside it; not again while it runs.
    void focusLeaving();

    bool m_inside = false;
    bool m_leaving = false;
};

} // namespace korvalis
