#!/bin/sh
# scripts/check-includes keeps the order of the server's folders: an include
# up the order, one between folders that stand side by side, a writer in the
# books' rules and a folder the order does not name are caught; includes down
# the order, within a folder and the arrows up it lists (for the file it
# names only) pass.
. "$(dirname "$0")/expect.sh"
check=$1
mkdir -p "$tree/server/db/sql" "$tree/server/db/files" "$tree/server/posting/rules" \
         "$tree/server/posting/trade" "$tree/server/posting/misc"
cat > "$tree/server/posting/trade/a.cpp" <<'CPP'
#include "server/posting/yearend/yearend.h"
#include "server/posting/people/payroll.h"
#include "server/posting/stock/stockwriter.h"
#include "server/posting/posting.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/trade/a.h"
CPP
cat > "$tree/server/db/sql/b.cpp" <<'CPP'
#include "../../posting/posting.h"
#include "server/db/schema/schema.h"
#include "server/db/perioddb.h"
CPP
cat > "$tree/server/posting/rules/c.cpp" <<'CPP'
#include "server/posting/trade/sales.h"
#include "server/posting/masteruse.h"
#include "server/db/perioddb.h"
CPP
printf '#include "server/db/statementwatch.h"\n' > "$tree/server/db/files/periodvfs.cpp"
printf '#include "server/posting/posting.h"\n' > "$tree/server/posting/misc/d.cpp"
expected='server/db/sql/b.cpp:1: #include "../../posting/posting.h": server/db/sql may not include the higher folder server/posting
server/db/sql/b.cpp:2: #include "server/db/schema/schema.h": server/db/sql may not include the higher folder server/db/schema
server/posting/misc/d.cpp:1: #include "server/posting/posting.h": server/posting/misc is no folder of the server'"'"'s order (SERVER_ORDER in scripts/check-includes)
server/posting/rules/c.cpp:1: #include "server/posting/trade/sales.h": the books'"'"' rules (server/posting/rules) include no writer
server/posting/rules/c.cpp:2: #include "server/posting/masteruse.h": server/posting/rules may not include the higher folder server/posting
server/posting/trade/a.cpp:1: #include "server/posting/yearend/yearend.h": server/posting/trade may not include the higher folder server/posting/yearend
server/posting/trade/a.cpp:2: #include "server/posting/people/payroll.h": server/posting/trade may not include server/posting/people, which stands beside it'
expect_failure "$check" "$expected"
