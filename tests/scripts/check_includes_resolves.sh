#!/bin/sh
# scripts/check-includes resolves an include's path before it matches it:
# one written with ../ from a file's folder, or climbing out of client/shell,
# is caught like the plain form; a lower area reached with ../ passes.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/client/parts" "$tree/client/ledger" "$tree/server"
cat > "$tree/client/parts/a.cpp" <<'CPP'
#include "../ledger/x.h"
#include "client/shell/../trade/y.h"
#include "../shell/z.h"
#include "a.h"
CPP
printf '#include "../client/shell/a.h"\n' > "$tree/server/b.cpp"
out=$("$check" "$tree" 2>/dev/null)
status=$?
expected='client/parts/a.cpp:1: #include "../ledger/x.h": client/parts may not include the higher area client/ledger
client/parts/a.cpp:2: #include "client/shell/../trade/y.h": client/parts may not include the higher area client/trade
server/b.cpp:1: #include "../client/shell/a.h": server/ includes nothing of client/'
if [ "$status" -ne 1 ] || [ "$out" != "$expected" ]; then
    echo "exit status $status; printed:"
    echo "$out"
    exit 1
fi
