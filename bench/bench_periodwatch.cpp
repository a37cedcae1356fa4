// The cost of the watch over a period's file (PeriodVfs::checkFile: the
// look at the path's device and inode, the file's size and header, the
// WAL's salts, the WAL's device and inode at its path) per posting: a
// posting is looked at twice, before its request is served and in its
// commit hook (and its WAL once more after its sync). Side A is those two looks alone,
// side B a whole posting (a one-row commit on disk through PeriodDb, which
// makes its own look); the ratio is the share of a posting the watch costs.
//
//     bench_periodwatch [postings] [rounds] [folder]

#include "bench/rounds.h"
#include "server/db/files/periodvfs.h"
#include "server/db/perioddb.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace korvalis;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int postings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 7;
    QTemporaryDir scratch(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/watch-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/watch-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "bench_periodwatch: no scratch folder: %s\n", qPrintable(scratch.errorString()));
        return 1;
    }
    PeriodDb db;
    QString error;
    if (!db.open(scratch.filePath(QStringLiteral("KORVALIS1.db")), &error, PeriodDb::OpenMode::Create) ||
        !db.exec("CREATE TABLE Posting (id INTEGER PRIMARY KEY, amount INTEGER NOT NULL)", &error)) {
        std::fprintf(stderr, "bench_periodwatch: %s\n", qPrintable(error));
        return 1;
    }
    sqlite3_file *file = PeriodVfs::mainFile(db.handle());
    std::printf("The watch over a period file, %d postings a round, %d rounds (%s)\n", postings, rounds,
                qPrintable(scratch.path()));
    bench::printLoad("before");
    int failures = 0;
    const bench::Comparison c = bench::alternate(
        rounds,
        [&] {
            for (int i = 0; i < 2 * postings; ++i) {
                if (PeriodVfs::checkFile(file) != PeriodVfs::Look::Same)
                    ++failures;
            }
        },
        [&] {
            for (int i = 0; i < postings; ++i) {
                db.fileChanged();
                WriteTransaction tx(db);
                QString reason;
                if (!tx.isActive() || !db.exec("INSERT INTO Posting (amount) VALUES (700)", &reason) ||
                    !tx.commit(&reason))
                    ++failures;
            }
        });
    bench::printComparison("two looks / one posting", c, postings);
    bench::printLoad("after");
    if (failures != 0) {
        std::fprintf(stderr, "bench_periodwatch: %d looks or postings failed\n", failures);
        return 1;
    }
    return 0;
}
