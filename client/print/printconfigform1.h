#pragma once

#include <QDialog>
#include <QLabel>
#include <QList>

class QScrollArea;

namespace korvalis {

// The print-layout editor: an editable copy of a report window's labels;
// the operator changes captions and fonts, and the changes are kept in
// "PrintSetting.INI" (section: the report window's name; per changed label
// five keys: Caption, Fontname, Fontsize, FontStyle, FontStyleI), which the
// report window applies with TMB::LoadPrintFormInfo.
class TPrintConfigForm1 : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintConfigForm1(QWidget *parent = nullptr);

    // Places a copy of every label of the report window: same name, caption,
    // size, alignment and font, 50 pixels further right; a data-bound text
    // (property "dataField") shows "---". Every copy starts unchanged.
    void CreateComponents(QWidget *form);
    // Writes the five keys of every changed copy into the section of the
    // report window; unchanged labels and the rest of the file stay.
    void SavePrintFormInfo(QWidget *form);

    // The copies, and which of them were changed.
    QList<QLabel *> copies() const { return m_copies; }
    static bool isChanged(const QLabel *copy);
    void changeFont(QLabel *copy);
    void changeCaption(QLabel *copy);

public slots:
    void BitBtn1Click(); // confirm
    void BitBtn2Click(); // defaults
    void BitBtn3Click(); // cancel

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_canvas;
    QList<QLabel *> m_copies;
};

} // namespace korvalis
