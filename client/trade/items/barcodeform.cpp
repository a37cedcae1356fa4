/*
 * Dialog that collects a list of barcodes and prints them as sheets of labels. The layout figures,
 * paper and check boxes are stored under the registry key "BarCode": they are read on every show
 * and written before every print. The label font lives in a separate config section. BitBtn1Click
 * appends ranges of codes to the list. printTo then combines sheetSettings, built from the edits,
 * with labelData, built by one item look-up per distinct code, and hands the resulting sheet to a
 * ReportOutput.
 */
#include "client/trade/items/barcodeform.h"

#include "client/print/reportprinting.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/trade/items/barcoderules.h"
#include "client/trade/tradedata.h"
#include "common/core/config.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/registry.h"
#include "platform/ui/fonts.h"
#include "platform/ui/reportpage.h"
#include "ui_barcodeform.h"

#include <QFontDialog>
#include <QHash>
#include <QPageSize>
#include <QPrinterInfo>
#include <QStandardItemModel>
#include <limits>
#include <stdexcept>

namespace korvalis {

namespace {

// The key is at the root of the user's settings, beside "Korvalis".
const QString kKey = QStringLiteral("BarCode");
// The font lives in the config file, unlike the layout values, which are kept in the registry.
const QString kFontSection = QStringLiteral("BarcodeForm");

// The text values of the key and their edits, in the order they are read.
struct TextSetting
{
    const char *name;
    // A pointer to a member of Ui::BarcodeForm, so one table can serve both readSettings and
    // writeSettings with the same names.
    QLineEdit *Ui::BarcodeForm::*edit;
};
const TextSetting kTextSettings[] = {
    {"ColNo", &Ui::BarcodeForm::Edit1},    {"Height", &Ui::BarcodeForm::Edit2},
    {"FromNoNo", &Ui::BarcodeForm::Edit3}, {"ToNo", &Ui::BarcodeForm::Edit4},
    {"Num", &Ui::BarcodeForm::Edit5},      {"ColSpace", &Ui::BarcodeForm::Edit6},
    {"RowSpace", &Ui::BarcodeForm::Edit7}, {"RightM", &Ui::BarcodeForm::Edit8},
    {"LeftM", &Ui::BarcodeForm::Edit9},    {"TopM", &Ui::BarcodeForm::Edit10},
    {"BottomM", &Ui::BarcodeForm::Edit11},
};
struct BoxSetting
{
    const char *name;
    QCheckBox *Ui::BarcodeForm::*box;
};
// The order matters: readSettings stops at the first box whose value cannot be read, leaving the
// later boxes unchanged.
const BoxSetting kBoxSettings[] = {{"OName", &Ui::BarcodeForm::CheckBox1},
                                   {"cost", &Ui::BarcodeForm::CheckBox2},
                                   {"ItemName", &Ui::BarcodeForm::CheckBox3}};

// A setting's figure (Persian digits too, "/" or "٫" as the point where it
// takes fractions); an empty text or one that is no figure stops the print.
Figure figureOf(const QLabel *label, const QLineEdit *edit, FigureRules rules)
{
    // Both a text that does not parse and a blank one throw std::runtime_error. The message quotes
    // the label's caption and the raw text, so the operator can see which setting failed.
    const std::optional<Figure> value = readFigure(edit->text(), rules);
    if (!value || edit->text().trimmed().isEmpty())
        throw std::runtime_error(
            QStringLiteral("«%1» بايد عدد باشد: «%2»").arg(label->text(), edit->text()).toStdString());
    return *value;
}

double number(const QLabel *label, const QLineEdit *edit)
{
    // Fraction rules let sizes and margins take decimals, while counts go through figures::whole.
    return figureOf(label, edit, figures::fraction).toDouble();
}

} // namespace

TBarcodeForm::TBarcodeForm(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::BarcodeForm>()), m_list(new QStandardItemModel(0, 1, this))
{
    ui->setupUi(this);
    // The position of each item is what gets stored as "PKind" and what sheetSettings switches on:
    // 0 A4, 1 A5, 2 A3, 3 the default printer's paper.
    ui->ComboBox1->addItems(
        {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A3"), QStringLiteral("DEFAULT")});
    m_list->setHorizontalHeaderLabels({QStringLiteral("بارکد")});
    ui->DBGrid1->setModel(m_list);
    for (QLineEdit *e : {ui->Edit3, ui->Edit4})
        e->setLayoutDirection(Qt::LeftToRight);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TBarcodeForm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TBarcodeForm::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TBarcodeForm::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TBarcodeForm::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TBarcodeForm::SpeedButton1Click);
    setEnterMovesFocus(true);
    // This font is used only until readFont replaces it when the dialog is shown.
    m_labelFont = font();
}

TBarcodeForm::~TBarcodeForm() = default;

void TBarcodeForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // The settings are reloaded on every show, so the edits hold what was last written, including
    // what printTo saved.
    readSettings();
    readFont();
}

// Every text value fills its edit (a missing one empties it); then the
// paper and the three boxes, until the first value that cannot be read.
void TBarcodeForm::readSettings()
{
    Registry registry;
    registry.createKey(kKey);
    for (const TextSetting &s : kTextSettings)
        (ui.get()->*s.edit)->setText(registry.readString(kKey, QLatin1String(s.name)));
    bool ok = false;
    // If PKind cannot be read, the paper and all three boxes keep their current state.
    const int paper = registry.readInteger(kKey, QStringLiteral("PKind"), 0, &ok);
    if (!ok)
        return;
    ui->ComboBox1->setCurrentIndex(paper);
    for (const BoxSetting &s : kBoxSettings) {
        const bool on = registry.readBool(kKey, QLatin1String(s.name), false, &ok);
        if (!ok)
            return;
        (ui.get()->*s.box)->setChecked(on);
    }
}

void TBarcodeForm::writeSettings()
{
    Registry registry;
    for (const TextSetting &s : kTextSettings)
        registry.writeString(kKey, QLatin1String(s.name), (ui.get()->*s.edit)->text());
    // The paper is saved as the combo index, so the item order set in the constructor is part of
    // the stored format.
    registry.writeInteger(kKey, QStringLiteral("PKind"), ui->ComboBox1->currentIndex());
    for (const BoxSetting &s : kBoxSettings)
        registry.writeBool(kKey, QLatin1String(s.name), (ui.get()->*s.box)->isChecked());
}

void TBarcodeForm::readFont()
{
    const QString name =
        ReadFromConfig(kFontSection, QStringLiteral("BarcodeFontName"), QStringLiteral("Tahoma"));
    // The default is the form's own size. A stored value that is not a number parses as 0, fails
    // the size > 0 test below and also falls back to the form's size.
    const double size =
        ReadFromConfig(kFontSection, QStringLiteral("BarcodeFontsize"), QString::number(font().pointSizeF()))
            .toDouble();
    QFont f = mappedFont(name, size > 0 ? size : font().pointSizeF());
    // Bold only for the exact text "1", which is what SpeedButton1Click writes.
    f.setBold(ReadFromConfig(kFontSection, QStringLiteral("BarcodeFontstyle"), QStringLiteral("0")) ==
              QLatin1String("1"));
    setLabelFont(f);
}

void TBarcodeForm::setLabelFont(const QFont &font)
{
    m_labelFont = font;
}

void TBarcodeForm::SpeedButton1Click()
{
    bool ok = false;
    // The dialog starts from the current label font; cancelling it saves and changes nothing.
    const QFont chosen = QFontDialog::getFont(&ok, m_labelFont, this);
    if (!ok)
        return;
    SaveToConfig(kFontSection, QStringLiteral("BarcodeFontName"), chosen.family());
    SaveToConfig(kFontSection, QStringLiteral("BarcodeFontsize"), QString::number(chosen.pointSizeF()));
    SaveToConfig(kFontSection, QStringLiteral("BarcodeFontstyle"),
                 chosen.bold() ? QStringLiteral("1") : QStringLiteral("0"));
    setLabelFont(chosen);
}

QStringList TBarcodeForm::codes() const
{
    QStringList out;
    out.reserve(m_list->rowCount());
    for (int r = 0; r < m_list->rowCount(); ++r)
        out << m_list->item(r)->text();
    return out;
}

void TBarcodeForm::BitBtn1Click()
{
    // The count has to be a whole number; any other text throws through figureOf before the list
    // is touched.
    const qint64 count = figureOf(ui->Label5, ui->Edit5, figures::whole).whole;
    const LabelRange range = labelRange(typedCode(ui->Edit3->text()), typedCode(ui->Edit4->text()), count);
    // For a range that is too large, nothing is appended and the focus goes to the "to" edit so
    // the operator can narrow it.
    if (range.tooMany) {
        ClientCreateError(ClientMessage::InvalidCode);
        ui->Edit4->setFocus();
        return;
    }
    // New codes are added after the ones already listed, and repeats are kept; labelData still
    // looks each distinct code up only once.
    for (const QString &code : range.codes)
        m_list->appendRow(new QStandardItem(code));
    ui->Edit3->setFocus();
}

void TBarcodeForm::BitBtn4Click()
{
    // Only the code list is emptied; the layout settings and the font stay as they are.
    m_list->removeRows(0, m_list->rowCount());
}

LabelSheetSettings TBarcodeForm::sheetSettings() const
{
    LabelSheetSettings s;
    switch (ui->ComboBox1->currentIndex()) {
    case 1:
        s.paperMm = QPageSize(QPageSize::A5).size(QPageSize::Millimeter);
        break;
    case 2:
        s.paperMm = QPageSize(QPageSize::A3).size(QPageSize::Millimeter);
        break;
    case 3: {
        // If the default printer gives no valid page size, for example when no printer is
        // installed, A4 is used.
        const QPageSize paper = QPrinterInfo::defaultPrinter().defaultPageSize();
        s.paperMm = (paper.isValid() ? paper : QPageSize(QPageSize::A4)).size(QPageSize::Millimeter);
        break;
    }
    default:
        s.paperMm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    }
    // Clamped before the cast so that a huge figure cannot overflow int: 5000000000 becomes
    // 2147483647.
    s.columns = int(std::min<qint64>(figureOf(ui->Label1, ui->Edit1, figures::whole).whole,
                                     std::numeric_limits<int>::max()));
    // Each field throws on bad text, and they are read in this order, so the first invalid edit is
    // the one reported.
    s.heightMm = number(ui->Label2, ui->Edit2);
    s.colSpaceMm = number(ui->Label6, ui->Edit6);
    s.rowSpaceMm = number(ui->Label7, ui->Edit7);
    s.rightMm = number(ui->Label8, ui->Edit8);
    s.leftMm = number(ui->Label9, ui->Edit9);
    s.topMm = number(ui->Label10, ui->Edit10);
    s.bottomMm = number(ui->Label11, ui->Edit11);
    s.businessName = ui->CheckBox1->isChecked();
    s.price = ui->CheckBox2->isChecked();
    s.itemName = ui->CheckBox3->isChecked();
    s.font = m_labelFont;
    return s;
}

QList<LabelData> TBarcodeForm::labelData() const
{
    QString business;
    DM1->GetName(business);
    // One look-up per code, however often the list repeats it.
    QHash<QString, LabelData> known;
    auto item = statementDataSet(QStringLiteral("LabelItem"), QStringLiteral("LabelItem"));
    QList<LabelData> out;
    out.reserve(m_list->rowCount());
    for (const QString &code : codes()) {
        auto found = known.constFind(code);
        if (found == known.cend()) {
            // Every label starts with its code and the business name. A code the look-up does not
            // find keeps an empty item line and gets the price line for 0.
            LabelData d{code, business, QString(), QString()};
            // Close, then set the parameter, then Open reruns the statement for each new code on
            // the one dataset.
            item->Close();
            item->ParamByName(QStringLiteral("Barcode")).setValue(code);
            item->Open();
            qint64 price = 0;
            if (!item->IsEmpty()) {
                d.itemLine = item->FieldByName(QStringLiteral("ItemName")).AsString() + QLatin1Char(' ') +
                             item->FieldByName(QStringLiteral("Model")).AsString();
                price = item->FieldByName(QStringLiteral("SelPrice")).AsInt64();
            }
            d.priceLine = labelPriceLine(price, State.CurrencyUnitName);
            // insert returns an iterator to the stored entry, so found is valid in both branches
            // for the append below.
            found = known.insert(code, d);
        }
        out << *found;
    }
    return out;
}

bool TBarcodeForm::printTo(ReportOutput &output)
{
    // Writing comes first, so the typed values are saved even when sheetSettings then throws on
    // one of them.
    writeSettings();
    // Built outside the try, so a runtime_error from figureOf leaves printTo uncaught; only
    // ReportDoesNotFit is handled here.
    LabelSheet sheet(sheetSettings(), labelData());
    try {
        return output.print(sheet);
    } catch (const ReportDoesNotFit &e) {
        // Measures the printer's paper cannot take: said, with the printer
        // and its paper, before anything is printed.
        tellDoesNotFit(e);
        return false;
    }
}

void TBarcodeForm::BitBtn2Click()
{
    // BitBtn2Click and BitBtn3Click differ only in PrinterOutput's first argument, and both ignore
    // printTo's result.
    PrinterOutput preview(true, false, this);
    printTo(preview);
}

void TBarcodeForm::BitBtn3Click()
{
    PrinterOutput printer(false, false, this);
    printTo(printer);
}

} // namespace korvalis
