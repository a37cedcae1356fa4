/*
 * Builds a hidden widget tree that stands in for a band model, then copies element state into it
 * and back out. createBandLabels makes one band widget per band, stacks them top to bottom, puts a
 * named QLabel in each band for each of its elements, and then calls writeBandLabels to fill them.
 * Both writing and reading find each label by its element's name.
 */
#include "client/print/invoicelabels.h"

#include <QLabel>
#include <QWidget>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// Summary, and any value not listed, falls through to "SummaryBand1".
const char *bandName(InvoiceBand band)
{
    switch (band) {
    case InvoiceBand::Title:
        return "TitleBand1";
    case InvoiceBand::ColumnTitles:
        return "ColumnHeaderBand1";
    case InvoiceBand::Row:
        return "DetailBand1";
    case InvoiceBand::RowDescription:
        return "ChildBand1";
    case InvoiceBand::Summary:
        break;
    }
    return "SummaryBand1";
}

QFont designFont(const BandElement &e)
{
    QFont font(e.family);
    // QFont::setPointSize ignores sizes of zero or less, so the size is clamped to at least 1.
    font.setPointSize(std::max(1, e.pointSize));
    font.setBold(e.bold);
    font.setItalic(e.italic);
    return font;
}

} // namespace

QWidget *createBandLabels(QWidget *form, const QString &name, const QList<BandElement> &elements)
{
    auto *container = new QWidget(form);
    container->setObjectName(name);
    container->hide();
    int top = 0;
    for (InvoiceBand band : {InvoiceBand::Title, InvoiceBand::ColumnTitles, InvoiceBand::Row,
                             InvoiceBand::RowDescription, InvoiceBand::Summary}) {
        auto *bandWidget = new QWidget(container);
        bandWidget->setObjectName(QLatin1String(bandName(band)));
        int bottom = 0;
        for (const BandElement &e : elements) {
            if (e.band != band)
                continue;
            auto *label = new QLabel(bandWidget);
            label->setObjectName(e.name);
            if (e.isData())
                label->setProperty("dataField", e.dataField);
            // rect.bottom() is inclusive, so a box at y 10 with height 20 has bottom 29 and makes
            // the band 30 high.
            bottom = std::max(bottom, e.rect.bottom() + 1);
        }
        bandWidget->setGeometry(0, top, 800, bottom);
        // Bands are 4 units apart, so a band with no elements still moves the next one down by 4.
        top += bottom + 4;
    }
    writeBandLabels(container, elements);
    return container;
}

void writeBandLabels(QWidget *container, const QList<BandElement> &elements)
{
    for (const BandElement &e : elements) {
        auto *label = container->findChild<QLabel *>(e.name);
        if (!label)
            continue;
        // A data-bound label shows its field name as its caption.
        label->setText(e.isData() ? e.dataField : e.text);
        label->setFont(designFont(e));
        label->setAlignment(e.alignment | Qt::AlignVCenter);
        label->setGeometry(e.rect);
    }
}

QList<BandElement> readBandLabels(const QWidget *container, QList<BandElement> design)
{
    for (BandElement &e : design) {
        const auto *label = container->findChild<const QLabel *>(e.name);
        if (!label)
            continue;
        // A data-bound element keeps its design text, since its label holds only the field name.
        if (!e.isData())
            e.text = label->text();
        const QFont font = label->font();
        e.family = font.family();
        e.pointSize = font.pointSize();
        e.bold = font.bold();
        e.italic = font.italic();
        e.rect = label->geometry();
    }
    return design;
}

} // namespace korvalis
