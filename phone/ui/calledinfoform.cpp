/*
 * Lists the call log between two typed dates in a read-only five-column grid, with the row count
 * beside it. BitBtn1Click reads both edits through StrToDate, writes each valid date back in its
 * normalized text, and fills the grid from TDM1::GetReport. Printing builds an HTML table from
 * whatever the grid holds and stays disabled until a search returns rows. Emptying asks first,
 * clears the report table, then runs the search again so the grid shows what remains.
 */
#include "phone/ui/calledinfoform.h"

#include "common/ui/tmb.h"
#include "phone/core/dm1.h"
#include "phone/core/utility.h"
#include "phone/ui/catalogue.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>

namespace teldrum {

using korvalis::MB;

namespace {

// Gives the button an object name as well as its caption, so it can be found by name.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TCalledInfoForm::TCalledInfoForm(TDM1 &dm, QWidget *parent) : PhoneDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("CalledInfoForm"));
    setWindowTitle(QStringLiteral("اطلاعات تماس ها"));
    resize(640, 440);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("جستجو"));
    auto *from = new QLabel(QStringLiteral("از تاريخ : "), this);
    from->setBuddy(Edit1);
    auto *to = new QLabel(QStringLiteral("تا تاريخ :"), this);
    to->setBuddy(Edit2);
    top->addWidget(from);
    top->addWidget(Edit1);
    top->addWidget(to);
    top->addWidget(Edit2);
    top->addWidget(BitBtn1);
    layout->addLayout(top);

    // The five columns are time, date, caller, code and kind, in the same order as the cells
    // BitBtn1Click fills.
    DBGrid1 = new QTableWidget(0, 5, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("ساعت"), QStringLiteral("تاريخ"),
                                        QStringLiteral("تماس گيرنده"), QStringLiteral("كد"),
                                        QStringLiteral("نوع")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    layout->addWidget(DBGrid1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("مجمموع تماس ها :"), this));
    Label4 = new QLabel(QStringLiteral("0"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    bottom->addWidget(Label4);
    bottom->addStretch();
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("چاپ"));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("تخليه اطلاعات"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("انصراف"));
    for (QPushButton *b : {BitBtn3, BitBtn4, BitBtn2})
        bottom->addWidget(b);
    layout->addLayout(bottom);

    connect(BitBtn1, &QPushButton::clicked, this, &TCalledInfoForm::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TCalledInfoForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TCalledInfoForm::BitBtn4Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // None of the buttons is auto-default, so Enter in a date edit presses none of them.
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setAutoDefault(false);

    // On show: from the first of this month to today; nothing listed yet.
    const int today = ReadDate();
    // today / 100 * 100 + 1 replaces the day with 01: 14030517 gives 14030501, the first of the
    // month.
    Edit1->setText(DateToStr1(today / 100 * 100 + 1));
    Edit2->setText(DateToStr1(today));
    BitBtn3->setEnabled(false);
}

void TCalledInfoForm::BitBtn1Click()
{
    int dates[2] = {0, 0};
    QLineEdit *edits[2] = {Edit1, Edit2};
    // Each edit is read on its own, so both can show a message in one click. A bad date counts as
    // 0 and its text is left as typed.
    for (int i = 0; i < 2; ++i) {
        const korvalis::DateText d = StrToDate(edits[i]->text());
        if (d.bad)
            MB->ShowMessage(d.message);
        else
            edits[i]->setText(d.text);
        dates[i] = d.bad ? 0 : d.date;
    }
    QString error;
    const QList<ReportRow> rows = m_dm.GetReport(dates[0], dates[1], &error);
    // On an error the grid and the count keep their earlier contents.
    if (!error.isEmpty()) {
        MB->ShowMessage(error);
        return;
    }
    // setRowCount sizes the grid to the new rows; setItem then replaces any item left in a cell by
    // an earlier search.
    DBGrid1->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ReportRow &row = rows.at(r);
        // The time is shown in 24-hour HH:mm:ss form and the date through DateToStr1 as
        // yyyy/mm/dd.
        const QString cells[5] = {row.Time1.toString(QStringLiteral("HH:mm:ss")), DateToStr1(row.Date1),
                                  row.CallerID, row.Code, row.Kind1()};
        for (int c = 0; c < 5; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    Label4->setText(QString::number(rows.size()));
    // Printing is only ever enabled here, so it stays on after a later search that finds nothing.
    if (!rows.isEmpty())
        BitBtn3->setEnabled(true);
}

// Straight to the printer, without preview: the caption as the title, the
// grid's columns in proportion to their widths.
void TCalledInfoForm::BitBtn3Click()
{
    // The window title becomes the heading. Every header and cell is HTML-escaped, so text such as
    // "<" prints as it is.
    QString html =
        QStringLiteral("<html dir=\"rtl\"><body style=\"font-size:10pt\"><p>%1</p>"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>")
            .arg(windowTitle().toHtmlEscaped());
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        html += QStringLiteral("<th>%1</th>").arg(DBGrid1->horizontalHeaderItem(c)->text().toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (int r = 0; r < DBGrid1->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < DBGrid1->columnCount(); ++c)
            html += QStringLiteral("<td>%1</td>").arg(DBGrid1->item(r, c)->text().toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    QTextDocument doc;
    doc.setHtml(html);
    // A default QPrinter goes to the system's default printer with no dialog.
    QPrinter printer;
    doc.print(&printer);
}

// The search runs again whether the emptying was declined, done or failed, so the grid always
// reflects the table.
void TCalledInfoForm::BitBtn4Click()
{
    if (CreateError(Msg::DeleteAllQuestion)) {
        // CreateError reports the outcome through the catalogue: Done on success, CannotDeleteFile
        // when ClearReport returns false.
        if (m_dm.ClearReport(QStringLiteral("Report")))
            CreateError(Msg::Done);
        else
            CreateError(Msg::CannotDeleteFile);
    }
    BitBtn1Click();
}

} // namespace teldrum
