/*
 * Registers a factory under the class name TTelForm1 that builds a TTelForm1 under the given
 * parent.
 */
#include "client/shell/print/printwindows.h"

#include "client/shell/print/telform1.h"
#include "client/shell/windowregistry.h"

namespace korvalis {

void registerPrintWindows()
{
    Windows().add(QStringLiteral("TTelForm1"), [](QWidget *parent) { return new TTelForm1(parent); });
}

} // namespace korvalis
