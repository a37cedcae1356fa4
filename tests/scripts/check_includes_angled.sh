#!/bin/sh
# scripts/check-includes reads an include written with angle brackets as the
# compiler looks it up, on the include path from the repository's top: a
# higher or sibling area so reached is caught like the quoted form; a lower
# area, Qt's and the standard library's headers pass.
. "$(dirname "$0")/expect.sh"
check=$1
mkdir -p "$tree/client/ledger/payments" "$tree/client/parts" "$tree/phone"
cat > "$tree/client/ledger/payments/a.cpp" <<'CPP'
#include <QString>
#include <QtWidgets/QWidget>
#include <vector>
#include <client/shell/windowregistry.h>
#include <client/trade/invoices/selform1.h>
#include <ui_a.h>
CPP
cat > "$tree/client/parts/b.cpp" <<'CPP'
#include <client/print/a.h>
#include  <client/print/../ledger/x.h>
CPP
printf '#include <client/shell/a.h>\n' > "$tree/phone/c.cpp"
expected='client/ledger/payments/a.cpp:5: #include <client/trade/invoices/selform1.h>: client/ledger may not include client/trade: open its windows through the window registry
client/parts/b.cpp:2: #include  <client/print/../ledger/x.h>: client/parts may not include the higher area client/ledger
phone/c.cpp:1: #include <client/shell/a.h>: phone/ includes nothing of client/'
expect_failure "$check" "$expected"
