#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QMenu;
class QTableView;

namespace Ui {
class CodeForm1;
}

namespace korvalis {

class ClientDataSet;

// The chart window "سرفصلها و تعاريف حسابداري/حذف و اصلاح کد حسابها": groups,
// ledger accounts of the current group and detail accounts of the current
// ledger account side by side (DM1.Coll, DM1.Moien, DM1.Tafzili), titles
// and codes edited in place, hidden rows silver. Each grid's pop-up menu
// deletes, hides or shows again the current row, by its own key, as its
// guards allow. "ثبت تغييرات" and "تاييد" apply the edits and report refused
// rows with client message 1, the window staying open; "انصراف" drops them.
class TCodeForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TCodeForm1(QWidget *parent = nullptr);
    ~TCodeForm1() override;

    std::unique_ptr<Ui::CodeForm1> ui;
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr, *PopupMenu3 = nullptr;

    // Applies the detail, ledger and group edits in that order; false (and
    // client message 1) when the server refused a row.
    bool applyEdits();

public slots:
    void BitBtn1Click(); // "ثبت تغييرات"
    void BitBtn2Click(); // "تاييد"
    void BitBtn3Click(); // "انصراف"
    void BitBtn4Click(); // "چاپ": the printed chart
    // The pop-up menus' items, enabled by the guards of the current row.
    void PopupMenu1Popup();
    void PopupMenu2Popup();
    void PopupMenu3Popup();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followGroup();
    void followLedger();
    void bindGrid(QTableView *grid, ClientDataSet *ds, const char *title, const char *code,
                  const char *visible);
    int currentColl() const;
    int currentMoien() const;
    bool m_buttonsBuilt = false;
};

} // namespace korvalis
