#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvalis {
class SimLine;
}

namespace teldrum {

// The far end of the simulated line (--sim-line): a person rings the program
// from a number, presses keys, hangs up or sends a busy tone, and reads what
// the program plays and records.
class TSimLineForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSimLineForm(korvalis::SimLine &line, QWidget *parent = nullptr);

    QLineEdit *CallerEdit = nullptr;
    QPushButton *RingButton = nullptr;
    QPushButton *HangUpButton = nullptr;
    QPushButton *BusyButton = nullptr;
    QListWidget *JournalList = nullptr;

private:
    korvalis::SimLine &m_line;
};

} // namespace teldrum
