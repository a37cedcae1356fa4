#!/bin/sh
# scripts/check-includes resolves an include's path before it matches it:
# one written with ../ from a file's folder, or climbing out of client/shell,
# is caught like the plain form; a lower area reached with ../ passes.
. "$(dirname "$0")/expect.sh"
check=$1
mkdir -p "$tree/client/parts" "$tree/client/ledger" "$tree/server"
cat > "$tree/client/parts/a.cpp" <<'CPP'
#include "../ledger/x.h"
#include "client/shell/../trade/y.h"
#include "../shell/z.h"
#include "a.h"
CPP
printf '#include "../client/shell/a.h"\n' > "$tree/server/b.cpp"
expected='client/parts/a.cpp:1: #include "../ledger/x.h": client/parts may not include the higher area client/ledger
client/parts/a.cpp:2: #include "client/shell/../trade/y.h": client/parts may not include the higher area client/trade
server/b.cpp:1: #include "../client/shell/a.h": server/ includes nothing of client/'
expect_failure "$check" "$expected"
