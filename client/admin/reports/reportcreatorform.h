#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace korvalis {

class ClientDataSet;
class SocketConnection;

// The programmer's editor of the stored reports: the rows of Reports (number,
// query, title, totalled columns) one at a time with a navigator, and a grid
// of the current report's ReportParam rows. It reads and writes through the
// providers ReportDSP1 and ReportParamDSP1; the server accepts the writes of
// the maintenance login alone and refuses a query that does not only read
// (shown as shared message 116).
class TReportCreatorForm : public TBaseForm
{
    Q_OBJECT
public:
    // `connection`: the data module's connection when null.
    explicit TReportCreatorForm(QWidget *parent = nullptr, SocketConnection *connection = nullptr);
    ~TReportCreatorForm() override;

    ClientDataSet *Reports() const { return m_reports.get(); }
    ClientDataSet *Params() const { return m_params.get(); }

    QLineEdit *DBEdit1 = nullptr;      // ReportID
    QPlainTextEdit *DBMemo1 = nullptr; // ReportSQL
    QLineEdit *DBEdit2 = nullptr;      // RportTitle
    QLineEdit *DBEdit3 = nullptr;      // CalcFields
    QTableView *DBGrid1 = nullptr;     // the report's parameters
    QPushButton *Button1 = nullptr;    // "Open" / "Close"
    QPushButton *Button2 = nullptr;    // show a report by number
    QPushButton *First = nullptr, *Prior = nullptr, *Next = nullptr, *Last = nullptr, *Insert = nullptr,
                *Delete = nullptr, *Post = nullptr, *Cancel = nullptr;

public slots:
    void Button1Click();
    void Button2Click();
    // Saves the report shown and the parameter rows changed; false (nothing
    // kept on the server, the message shown) when the server refuses.
    bool PostClick();
    void InsertClick();
    void DeleteClick();
    void CancelClick();

private:
    void showCurrent();
    void filterParams();
    void reload();
    bool apply(ClientDataSet &dataSet);

    std::unique_ptr<ClientDataSet> m_reports;
    std::unique_ptr<ClientDataSet> m_params;
    int m_currentId = 0;
};

} // namespace korvalis
