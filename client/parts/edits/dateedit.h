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

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool leftBackwardFreely(const QFocusEvent *event) const;

    bool m_refusing = false;
    bool m_backwardFree = false;
};

} // namespace korvalis
