#pragma once

#include <QDialog>

class QTextBrowser;
class QToolButton;

namespace teldrum {

// "راهنما": the help text "Help/Setting.html" of the home folder, read only.
class THelpForm1 : public QDialog
{
    Q_OBJECT
public:
    explicit THelpForm1(QWidget *parent = nullptr);

    static QString helpFile();

    QTextBrowser *RichEdit1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
};

} // namespace teldrum
