#pragma once

#include "platform/ui/reportpage.h"

#include <QList>
#include <QString>

class QWidget;

namespace korvalis {

// One text of a printed cheque: it ends `right` millimetres from the form's
// right edge and its bottom lies `top` millimetres below the form's top edge.
struct ChequeLabel
{
    QString name; // Date1, Date2, Price1, CName1, Price2
    QString text;
    QFont font;
    int right = 0;
    int top = 0;
    QRectF box; // laid out, in millimetres from the form's top-left corner
};

// A cheque form of the bank's layout: the page is the form (`Length` wide,
// `Width` long) and each label sizes itself to its text.
class ChequeReport : public ReportDocument
{
public:
    ChequeReport(int pageWidth, int pageLength, QList<ChequeLabel> labels);
    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;
    // The texts stand where the bank's form has its fields: a printer that
    // cannot print where one of them stands on the cheque refuses it,
    // naming the text.
    QString doesNotFit(const QSizeF &paper, const QRectF &printable) const override;
    const QList<ChequeLabel> &labels() const { return m_labels; }

private:
    PageSetup m_setup;
    QList<ChequeLabel> m_labels;
};

// The cheque print window: lays the five texts of a cheque out on the
// bank's form and shows the preview, from which the operator prints.
class TPrintCheckForm1
{
public:
    explicit TPrintCheckForm1(QWidget *parent = nullptr) : m_parent(parent) {}

    // Asks the operator to confirm or change the payee ("متفرقه" is offered
    // as "حامل"), lays the texts out and shows the preview. False when the
    // operator answers No: nothing is shown then.
    bool PrintCheck(int PageWidth, int PageLength, int Date1Right, int Date1Top, int Date2Right, int Date2Top,
                    int Price1Right, int Price1Top, int Price2Right, int Price2Top, int CName1Right,
                    int CName1Top, const QString &DateDigits, const QString &DateWords,
                    const QString &AmountWords, const QString &AmountDigits, const QString &Payee);

    // The labels of the last cheque laid out.
    const QList<ChequeLabel> &labels() const { return m_labels; }

private:
    QWidget *m_parent;
    QList<ChequeLabel> m_labels;
};

} // namespace korvalis
