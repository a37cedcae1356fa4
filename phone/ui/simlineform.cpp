/*
 * A separate window that drives a SimLine as a caller would. Ring offers a call from the typed
 * number, the keypad sends digits, and the other buttons hang up or send a busy tone. Whatever the
 * line journals, along with the reason a ring was refused, is added to the list at the bottom.
 */
#include "phone/ui/simlineform.h"

#include "platform/core/line/simline.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace teldrum {

TSimLineForm::TSimLineForm(korvalis::SimLine &line, QWidget *parent)
    : QWidget(parent, Qt::Window), m_line(line)
{
    setObjectName(QStringLiteral("SimLineForm"));
    setWindowTitle(QStringLiteral("Simulated caller"));
    // Laid out left to right, unlike the telephone program's dialogs.
    setLayoutDirection(Qt::LeftToRight);
    resize(420, 460);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    CallerEdit = new QLineEdit(QStringLiteral("09120000000"), this);
    CallerEdit->setObjectName(QStringLiteral("CallerEdit"));
    // The one entry of the window: named by the window's title.
    CallerEdit->setAccessibleName(windowTitle());
    RingButton = new QPushButton(QStringLiteral("Ring"), this);
    RingButton->setObjectName(QStringLiteral("RingButton"));
    HangUpButton = new QPushButton(QStringLiteral("Hang up"), this);
    HangUpButton->setObjectName(QStringLiteral("HangUpButton"));
    BusyButton = new QPushButton(QStringLiteral("Busy tone"), this);
    BusyButton->setObjectName(QStringLiteral("BusyButton"));
    top->addWidget(CallerEdit);
    top->addWidget(RingButton);
    top->addWidget(HangUpButton);
    top->addWidget(BusyButton);
    layout->addLayout(top);

    auto *pad = new QGridLayout;
    const QString keys = QStringLiteral("123456789*0#");
    // Three keys per row: '*' at index 9 goes to row 3, column 0, and '#' at index 11 to row 3,
    // column 2.
    for (int i = 0; i < keys.size(); ++i) {
        auto *b = new QPushButton(keys.at(i), this);
        b->setObjectName(QStringLiteral("Key") + keys.at(i));
        b->setMinimumHeight(34);
        // The character is copied into the lambda, so each button sends its own key.
        const QChar k = keys.at(i);
        connect(b, &QPushButton::clicked, this, [this, k] { m_line.pressKeys(QString(k)); });
        pad->addWidget(b, i / 3, i % 3);
    }
    layout->addLayout(pad);
    JournalList = new QListWidget(this);
    JournalList->setObjectName(QStringLiteral("JournalList"));
    layout->addWidget(JournalList);

    connect(RingButton, &QPushButton::clicked, this, [this] {
        // A refused offer is explained from the line's state: a call already in progress if the
        // line is open, otherwise the line is not open.
        if (!m_line.offerCall(CallerEdit->text().trimmed()))
            JournalList->addItem(m_line.isOpen() ? QStringLiteral("a call is in progress")
                                                 : QStringLiteral("the line is not open (settings: modem)"));
    });
    connect(HangUpButton, &QPushButton::clicked, this, [this] { m_line.remoteHangUp(); });
    connect(BusyButton, &QPushButton::clicked, this, [this] { m_line.signalBusy(); });
    connect(&m_line, &korvalis::SimLine::journalled, this, [this](const QString &entry) {
        JournalList->addItem(entry);
        // Keeps the newest entry in view.
        JournalList->scrollToBottom();
    });
}

} // namespace teldrum
