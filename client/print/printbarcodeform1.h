#pragma once

#include "platform/ui/reportpage.h"

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>

namespace korvalis {

// The label sheet: one Code 128 label per code, in columns across the paper,
// row after row. Measures in millimetres; a row is the label height plus the
// row gap. The rows break where the printer's paper (or what it prints of
// it) ends; the columns stand where the measures put them. Above each barcode a text block of the checked
// lines (business name, "name model", price), font size × 2 report units per checked line.
struct LabelSheetSettings
{
    QSizeF paperMm{210, 297};
    int columns = 3;
    double heightMm = 19;
    double colSpaceMm = 3, rowSpaceMm = 3;
    double rightMm = 10, leftMm = 3, topMm = 3, bottomMm = 5;
    bool businessName = false, price = false, itemName = false;
    QFont font; // the label text
};

struct LabelData
{
    QString code;
    QString businessName;
    QString itemLine;  // name, a blank, model
    QString priceLine; // labelPriceLine()
};

// "قيمت:" + the price in groups of three (nothing for 0) + " " + the unit.
QString labelPriceLine(qint64 price, const QString &unit);

class LabelSheet : public ReportDocument
{
public:
    LabelSheet(LabelSheetSettings settings, QList<LabelData> labels)
        : m_settings(std::move(settings)), m_labels(std::move(labels))
    {
    }
    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;
    // The labels cannot move on the sheet: a column or the first row outside
    // what the printer prints is refused, with the measures, in Persian.
    QString doesNotFit(const QSizeF &paper, const QRectF &printable) const override;

    // Report units: height of a label's text block, width of a column.
    double textBlockHeight() const;
    double columnWidth() const;

private:
    // Where the rows stop on a page: the sheet's bottom margin, or the end
    // of what the printer prints.
    double pageBottom(const QSizeF &paper, const QRectF &printable) const;

    LabelSheetSettings m_settings;
    QList<LabelData> m_labels;
};

} // namespace korvalis
