#pragma once

#include "client/admin/reports/reportvalues.h"
#include "client/shell/baseform.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace korvalis {

class ClientDataSet;
class SocketConnection;
class TDBLookupFrame1;

// The stored-report runner: builds one field per parameter of a report (a
// lookup frame over the parameter's list, provider ReportLookup, for a lookup
// parameter), runs the report on the server by its number (provider
// RunReport), shows the rows with the totals of the columns CalcFields names
// under them, sorts by a clicked title, prints the grid through the grid
// printer and exports it.
//
// The window is made by its caller, shown by ShowReport/ShowReport2 and freed
// by the caller afterwards.
class TDynamicReportForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TDynamicReportForm(QWidget *parent = nullptr);
    ~TDynamicReportForm() override;

    // Runs report ReportID in the window and shows it modally. Source gives
    // the connection the report runs on (the data module's scratch dataset);
    // ParamSet is the scratch dataset the definition and the parameters are
    // read through (statements ReportHeader and ReportParams; left closed).
    // HeaderText is the first print title. Returns the dialog's result.
    int ShowReport(ClientDataSet *Source, ClientDataSet *ParamSet, int ReportID, const QString &HeaderText);
    // The same with pre-filled values ("Date1=...;S1=..."): the window runs
    // the report as soon as it shows.
    int ShowReport2(ClientDataSet *Source, ClientDataSet *ParamSet, int ReportID, const QString &HeaderText,
                    const QString &ParamValues);

    // ShowReport (no values) or ShowReport2 on the data module's scratch
    // datasets: how the main window's stored-reports menu and the warehouse
    // notes run a report through the window registry.
    Q_INVOKABLE int RunStoredReport(int ReportID, const QString &HeaderText, const QString &ParamValues);

    // Steps 1 to 7 of ShowReport without showing the window: reads the
    // definition, builds the fields and fills in the pre-filled values.
    // Throws the server's error.
    void LoadReport(ClientDataSet *Source, ClientDataSet *ParamSet, int ReportID, const QString &HeaderText);

    // The result of the last show (the grid's model); null before it.
    ClientDataSet *Result() const { return m_result.get(); }
    // The total label of a column ("SUMLABEL" + digit), null when not made.
    QLabel *sumLabel(int column) const;
    // The lookup frame built for a lookup parameter; null for another name.
    TDBLookupFrame1 *lookupFrame(const QString &name) const;

    QWidget *Panel1 = nullptr;      // the parameter fields and the show button
    QPushButton *BitBtn1 = nullptr; // "مشاهده"
    QTableView *DBGrid1 = nullptr;
    QWidget *Panel2 = nullptr;      // the totals bar
    QPushButton *BitBtn2 = nullptr; // "چاپ"
    QPushButton *BitBtn3 = nullptr; // "استخراج"
    QPushButton *BitBtn4 = nullptr; // "خروج"

public slots:
    void BitBtn1Click(); // show
    void BitBtn2Click(); // print
    void BitBtn3Click(); // extract to a spreadsheet
    void BitBtn4Click(); // exit
    void DBGrid1TitleClick(int column);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct ParamField
    {
        QString name;
        QString caption;
        ReportParamType type = ReportParamType::Text;
        QLineEdit *edit = nullptr;        // types 1..4
        TDBLookupFrame1 *frame = nullptr; // type 0, with its list dataset
        QLabel *label = nullptr;
    };

    void buildFields(ClientDataSet &params);
    void addLookup(ParamField &field, const QString &listField, const QString &keyField);
    void fillValues();
    // Types each pre-filled value of a lookup frame into its text field, so
    // that the frame's own search selects the entry; the search runs while
    // the field has the focus, so this waits for the window to be active.
    void typeLookupValues();
    // After the first show: the pre-filled lookup values, then the show
    // button when the window runs at once.
    void afterShow();
    // The third print title: each field's caption and text, in the window's
    // order, and the total texts in the order of CalcFields' digits.
    QString printTitle3() const;
    QString printSumTexts() const;
    void fitColumnsAndTotal();
    // The report's column titles in the grid before its first run.
    void showTitles();
    void showModel(QAbstractItemModel *model);
    void placeSumLabels();
    void clearFields();

    int m_reportId = 0;
    QString m_header;
    QString m_title;
    QString m_calcFields;
    QString m_paramValues;
    bool m_runAtOnce = false;
    bool m_shown = false;
    QList<std::pair<TDBLookupFrame1 *, QString>> m_typing; // pre-filled values of lookup frames
    int m_activateTries = 0;
    SocketConnection *m_connection = nullptr;
    std::unique_ptr<ClientDataSet> m_result;
    std::unique_ptr<ClientDataSet> m_titles; // the titles before the first run
    QList<ParamField> m_fields;
    QList<std::pair<int, QLabel *>> m_sumLabels; // column, label, in the order of CalcFields
};

// The file the extract command writes: the main window's save dialog, titled
// "انتخاب مسير فايل خروجي", proposing the report title; empty when cancelled.
// Tests put a chooser of their own in its place.
std::function<QString(QWidget *parent, const QString &proposed)> &exportFileChooser();

} // namespace korvalis
