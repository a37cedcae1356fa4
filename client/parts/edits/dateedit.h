#pragma once

#include <QLineEdit>

namespace korvalis {

// Reads a typed Solar Hijri date as the date edits do: "85/5/12" and
// "1385/05/12" give 13850512. An impossible date (month outside 1..12, a day
// beyond its month: 1404/12/30, 1405/07/31) and a text that is no date give
// 0. Widget-free, for the windows' checks too.
int readTypedDate(const QString &text);

// An edit for a Solar Hijri date. Leaving it, the text is completed
// ("85/5/12" shows as "1385/05/12"); an impossible date is refused: shared
// message 102 ("تاريخ را صحيح وارد نمايد") shows and the focus comes back to
// the edit with its text selected. An empty edit holds no date (0).
class DateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // The date, yyyymmdd; 0 when empty or impossible.
    int date() const { return readTypedDate(text()); }
    void setDate(int date);
    // Checks the text as leaving the edit does; false (message shown) for an
    // impossible date.
    bool commit();
    // Leaving backward (Shift+Tab) with an impossible date lets the focus
    // go; only leaving forward keeps it (the cheque windows).
    void setBackwardFree(bool on) { m_backwardFree = on; }
    // Left with an impossible date: the refusal (message 102, the focus
    // back) is under way.
    bool refusing() const { return m_refusing; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool leftBackwardFreely(const QFocusEvent *event) const;

    bool m_refusing = false;
    bool m_backwardFree = false;
};

// A window's confirmation checks every date box of `scope` (shown and
// enabled, in the window's Tab order) as leaving it does, before anything is
// asked or sent: the first that holds a day that does not exist shows shared
// message 102 and takes the focus with its text selected, and false is
// answered. True when every box holds a real day or nothing. So a date set
// through the accessibility interface, or a box left backward or never
// left, is checked as a typed one.
bool datesReal(QWidget *scope);
// The same for the boxes named, in their order (a window whose date boxes
// serve different commands: a list's range, a search, the document's date).
bool datesReal(const QList<DateEdit *> &boxes);

} // namespace korvalis
