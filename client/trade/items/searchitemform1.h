#pragma once

#include "client/shell/baseform.h"

#include <functional>
#include <memory>

namespace Ui {
class SearchItemForm1;
}

namespace korvalis {

class ReportOutput;
class TradeGrid;

// The item search ("جستجو"): visible items by wildcard patterns on name and
// model and by sale price, each with its default barcode; the chosen row goes
// back to the caller, and barcode labels of it are printed. Made for one
// call through the registry and freed after it.
class TSearchItemForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSearchItemForm1(QWidget *parent = nullptr);
    ~TSearchItemForm1() override;

    std::unique_ptr<Ui::SearchItemForm1> ui;
    // Where the labels go: the printer (a preview first when the print
    // option asks for one) unless replaced.
    std::function<std::unique_ptr<ReportOutput>()> LabelOutput;

    // Shows the search modally; afterwards Name and Model are those of the
    // current result row and the result is closed. Without a result (none
    // searched) the failure is logged and both keep their values.
    Q_INVOKABLE void SearchItem(QString &Name, QString &Model);
    // The same, giving the row's ItemID as text.
    Q_INVOKABLE void SearchItemID(QString &ItemID);

public slots:
    void BitBtn1Click(); // search
    void BitBtn3Click(); // barcode labels of the current row

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the window, then runs `read` on the current result row and
    // closes the result.
    void runSearch(const std::function<void()> &read);

    TradeGrid *m_grid = nullptr;
};

} // namespace korvalis
