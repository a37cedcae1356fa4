#pragma once

struct sqlite3;

namespace korvalis {

// Something that looks at every row one connection writes, as SQLite's
// pre-update hook reports it. A connection has one such hook; the period's
// connection owns it and hands each row of the main database (never of the
// connection's temporary tables) to the watches registered with it
// (PeriodDb::watchRows), in the order they were registered:
//
//     class Counter : public RowWatch {
//         void written(sqlite3 *, int, const char *) noexcept override { ++rows; }
//     };
//     Counter c;
//     db.watchRows(&c);   ... statements ...   db.unwatchRows(&c);
//
// `op` is SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE; inside written()
// the row's values are read with sqlite3_preupdate_old() and
// sqlite3_preupdate_new(). written() runs inside SQLite's step: it runs no
// statement and throws nothing.
class RowWatch
{
public:
    virtual ~RowWatch() = default;
    virtual void written(sqlite3 *db, int op, const char *table) noexcept = 0;
};

} // namespace korvalis
