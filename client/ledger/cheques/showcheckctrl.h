#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class ShowCheckCtrl;
}

namespace korvalis {

class ClientDataSet;
class ReportOutput;

// "مشاهده روند جريان چك": the control log of one cheque, received
// (CheckIO true) or issued. The register sets the three properties before
// showing; made for one showing.
class TShowCheckCtrl : public TBaseForm
{
    Q_OBJECT
    Q_PROPERTY(int CheckID MEMBER CheckID)
    Q_PROPERTY(QString CheckNum MEMBER CheckNum)
    Q_PROPERTY(bool CheckIO MEMBER CheckIO)
public:
    explicit TShowCheckCtrl(QWidget *parent = nullptr);
    ~TShowCheckCtrl() override;

    std::unique_ptr<Ui::ShowCheckCtrl> ui;
    int CheckID = 0;
    QString CheckNum;
    bool CheckIO = true;

    // Where the print goes instead of the preview or printer (tests).
    static ReportOutput *TestOutput;
    ClientDataSet *log() const { return m_log; }

public slots:
    void FormShow();
    void BitBtn5Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ClientDataSet *m_log;
};

} // namespace korvalis
