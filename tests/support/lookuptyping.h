#pragma once

// A lookup of a window driven as a user drives it.

#include "client/shell/dblookupframe1.h"
#include "tests/support/clientfixture.h"

#include <QLineEdit>
#include <QTest>

namespace testing {

// Types a name or code into a lookup (clicked into, what it held typed
// over) and leaves it with Tab, so that the window takes the choice as it
// does from the keyboard.
inline void pickInLookup(korvalis::TDBLookupFrame1 *frame, const QString &name)
{
    activateAgain(frame->window());
    QTest::mouseClick(frame->Edit1, Qt::LeftButton);
    typeOver(frame->Edit1, name);
    QTest::keyClick(frame->Edit1, Qt::Key_Tab);
}

} // namespace testing
