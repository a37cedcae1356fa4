#pragma once

// The stock the valuation benchmarks run on, added to a period file: items
// (one in twenty a service, the rest goods with a cost price), purchase
// invoices of four rows each spread over the year, each row's goods taken
// into stock, and as many sales rows taking part of them out again, some
// beyond the stock on hand.

#include "bench/book.h"

namespace bench {

inline void generateStock(sqlite3 *db, int items, int purchaseRows, int firstSanad, int yearStart)
{
    std::mt19937 rnd(57);
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *item =
        prepare(db, R"(INSERT INTO "Storage" ("ItemID", "ItemName", "MidBuy", "Kind", "SVisible")
VALUES (?, 'item', ?, ?, 1))");
    for (int i = 1; i <= items; ++i) {
        sqlite3_bind_int(item, 1, i);
        sqlite3_bind_double(item, 2, 50 + int(rnd() % 500) + (i % 4 == 0 ? 0.5 : 0));
        sqlite3_bind_int(item, 3, i % 20 == 0 ? 0 : 1);
        stepDone(db, item);
    }
    sqlite3_stmt *header =
        prepare(db, R"(INSERT INTO "Account" ("SanadNum", "Date1", "UserID") VALUES (?, ?, 2))");
    sqlite3_stmt *factor =
        prepare(db, R"(INSERT INTO "BuyFactor" ("FactNum", "SanadNum", "Date1", "Rej") VALUES (?, ?, ?, 0))");
    sqlite3_stmt *row =
        prepare(db, R"(INSERT INTO "BuyDet" ("FactNum", "RowNum", "ItemID", "ItemNum", "UnitPrice")
VALUES (?, ?, ?, ?, ?))");
    sqlite3_stmt *stock = prepare(
        db, R"(INSERT INTO "StoDet" ("SanadNum", "RowNum", "ItemID", "ItemNum") VALUES (?, ?, ?, ?))");
    int sanad = firstSanad;
    const auto dateOf = [&](int n, int of) {
        const int day = n * 348 / of; // days 0 to 347 of the year
        return yearStart + (day / 29) * 100 + day % 29;
    };
    const int invoices = purchaseRows / 4;
    for (int f = 0; f < invoices; ++f) {
        const int date = dateOf(f, invoices);
        ++sanad;
        sqlite3_bind_int(header, 1, sanad);
        sqlite3_bind_int(header, 2, date);
        stepDone(db, header);
        sqlite3_bind_int(factor, 1, f + 1);
        sqlite3_bind_int(factor, 2, sanad);
        sqlite3_bind_int(factor, 3, date);
        stepDone(db, factor);
        for (int r = 1; r <= 4; ++r) {
            const int id = 1 + int(rnd() % items);
            const int n = 1 + int(rnd() % 20);
            sqlite3_bind_int(row, 1, f + 1);
            sqlite3_bind_int(row, 2, r);
            sqlite3_bind_int(row, 3, id);
            sqlite3_bind_double(row, 4, n);
            sqlite3_bind_int(row, 5, 100 + int(rnd() % 900));
            stepDone(db, row);
            sqlite3_bind_int(stock, 1, sanad);
            sqlite3_bind_int(stock, 2, r);
            sqlite3_bind_int(stock, 3, id);
            sqlite3_bind_double(stock, 4, n);
            stepDone(db, stock);
        }
        // A sale of four rows after each purchase.
        ++sanad;
        sqlite3_bind_int(header, 1, sanad);
        sqlite3_bind_int(header, 2, date);
        stepDone(db, header);
        for (int r = 1; r <= 4; ++r) {
            sqlite3_bind_int(stock, 1, sanad);
            sqlite3_bind_int(stock, 2, r);
            sqlite3_bind_int(stock, 3, 1 + int(rnd() % items));
            sqlite3_bind_double(stock, 4, -double(1 + int(rnd() % 12)));
            stepDone(db, stock);
        }
    }
    for (sqlite3_stmt *s : {item, header, factor, row, stock})
        sqlite3_finalize(s);
    exec(db, "COMMIT");
}

} // namespace bench
