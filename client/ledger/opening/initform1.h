#pragma once

#include "client/shell/baseform.h"

#include <QHash>
#include <memory>

class QCheckBox;

namespace Ui {
class InitForm1;
}

namespace korvalis {

// "افتتاحيه": the opening checklist of a fiscal period over DM1.Init. Each of
// the eleven steps (openingSteps()) has a check box, checked and enabled
// exactly when its flag is set; a click on a done box runs its step again.
// "شروع" / "ادامه" (BitBtn1) runs the first step not done, and once all are
// done asks client question 42, whose Yes sets Completed and closes the
// window. The window refuses to close while the opening is not complete;
// "پايان" (BitBtn2) ends the program instead. Four buttons run main-menu
// entries, so that their rights and handlers stay the menu's: SpeedButton1
// N16 (items), SpeedButton2 N14 (parties), SpeedButton5 N207 (fiscal
// periods) and SpeedButton6 N221 (restore a backup); after the last two the
// window closes when the (possibly other) period's opening is complete.
class TInitForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TInitForm1(QWidget *parent = nullptr);
    ~TInitForm1() override;

    std::unique_ptr<Ui::InitForm1> ui;

    // Reads Init again and sets the boxes and the start button.
    void FormShow();
    // Sets one flag of Init and applies it to the server.
    static void SetInit(const QString &flagName, const QVariant &value);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs step `index` of openingSteps(): its window, then its flag.
    void runStep(int index);
    void menuEntry(const char *name, bool closeWhenComplete);
    bool mayClose();

    QList<QCheckBox *> m_boxes; // in the order of openingSteps()
};

} // namespace korvalis
