#pragma once

#include "client/print/printbarcodeform1.h"
#include "client/shell/baseform.h"

#include <QFont>
#include <memory>

class QStandardItemModel;

namespace Ui {
class BarcodeForm;
}

namespace korvalis {

class ReportOutput;

// Label printing ("چاپ بارکد"): a list of codes, kept in memory while the
// window is open, printed as Code 128 labels on a sheet of columns. The
// sheet's settings are kept under the registry key "BarCode", the label
// text's font in "Config.Ini" (section "BarcodeForm").
class TBarcodeForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TBarcodeForm(QWidget *parent = nullptr);
    ~TBarcodeForm() override;

    std::unique_ptr<Ui::BarcodeForm> ui;

    QStringList codes() const;
    QFont labelFont() const { return m_labelFont; }
    // The settings of the edits; throws std::runtime_error naming the first
    // setting that is empty or not a number.
    LabelSheetSettings sheetSettings() const;
    // What each label of the list prints beside its code.
    QList<LabelData> labelData() const;
    // Stores the settings, then prints the list on `output`; a sheet whose
    // measures the printer's paper cannot take is refused with a message
    // saying so, before anything is printed (false).
    bool printTo(ReportOutput &output);

public slots:
    void BitBtn1Click();      // add to the list
    void BitBtn2Click();      // preview
    void BitBtn3Click();      // print
    void BitBtn4Click();      // empty the list
    void SpeedButton1Click(); // label font

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readSettings();
    void writeSettings();
    void readFont();
    void setLabelFont(const QFont &font);

    QStandardItemModel *m_list;
    QFont m_labelFont;
};

} // namespace korvalis
