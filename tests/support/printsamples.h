#pragma once

// Reports of the books' widest texts that the print tests print on every
// paper: a grid of a window's columns and a chart of accounts of 12-digit
// codes and long titles.

#include "client/print/gridreport.h"
#include "client/print/ledgerreports.h"

#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>
#include <memory>

namespace testing {

// A grid report of `titles` (screen widths `widths`) over `rows` under the
// business's title, the second column's title and `title3`, the columns
// of `sums` (one character a column: '0' + its index) totalled with
// `sumTexts`.
inline std::unique_ptr<korvalis::GridReport>
gridOf(const QStringList &titles, const QList<int> &widths, const QList<QStringList> &rows,
       const QString &sums = QString(), const QStringList &sumTexts = {}, const QString &title3 = QString())
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels(titles);
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        model.appendRow(items);
    }
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    QTableView view(&window);
    view.setModel(&model);
    for (int c = 0; c < widths.size(); ++c)
        view.setColumnWidth(c, widths.at(c));
    korvalis::GridPrintOptions options;
    options.title1 = QStringLiteral("شركت بازرگاني نمونه");
    options.title2 = titles.value(1);
    options.title3 = title3;
    options.sumColumns = sums;
    options.sumTexts = sumTexts.join(QLatin1Char(';'));
    return std::make_unique<korvalis::GridReport>(korvalis::takeGrid(&view), options);
}

// The long title of every detail account of chartOf().
inline QString longDetailTitle()
{
    return QStringLiteral("ماشين آلات و تجهيزات و تاسيسات شعبه مركزي و انبارهاي شهرستان");
}

// A chart of `groups` groups of `ledgers` ledger accounts of `details`
// detail accounts each, titled longDetailTitle() under 12-digit codes;
// `codes` gets every ledger and detail code.
inline std::unique_ptr<korvalis::ChartReport> chartOf(int groups, int ledgers, int details,
                                                      QStringList *codes)
{
    QList<korvalis::ChartPrintGroup> chart;
    for (int g = 1; g <= groups; ++g) {
        korvalis::ChartPrintGroup group{QString::number(g), QStringLiteral("دارائيهاي ثابت و جاري گروه"), {}};
        for (int l = 1; l <= ledgers; ++l) {
            const QString ledger = QString::number(g * 100 + l);
            korvalis::ChartPrintLedger account{
                ledger, QStringLiteral("حسابهاي دريافتني تجاري و غير تجاري"), {}};
            for (int d = 1; d <= details; ++d) {
                const QString code =
                    QStringLiteral("7%1%2").arg(g * 100 + l, 3, 10, QChar(u'0')).arg(d, 8, 10, QChar(u'0'));
                account.details.append({longDetailTitle(), code});
                *codes << code;
            }
            *codes << ledger;
            group.ledgers.append(account);
        }
        chart.append(group);
    }
    return std::make_unique<korvalis::ChartReport>(QStringLiteral("شركت بازرگاني نمونه"), chart);
}

} // namespace testing
