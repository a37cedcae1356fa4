#pragma once

#include "platform/core/line/line.h"

#include <QList>

namespace korvalis {

// A line without hardware: a list of named devices, each of which opens,
// fails to open or is a data-only modem as the test or the --sim-line mode
// sets it up.
class SimLine : public ILine
{
    Q_OBJECT
public:
    struct Device
    {
        QString name;
        OpenError failure = OpenError::None; // what open() answers for it
    };

    explicit SimLine(QList<Device> devices = {}, QObject *parent = nullptr);

    // The line of the --sim-line mode: one device that opens.
    static QList<Device> standardDevices();

    void setDevices(QList<Device> devices);

    QStringList deviceNames() const override;
    bool open(int id) override;
    void close() override;
    bool isOpen() const override { return m_open >= 0; }
    int openDevice() const override { return m_open; }
    OpenError lastError() const override { return m_error; }

    // How many times a device was opened (tests).
    int openCount() const { return m_openCount; }

private:
    QList<Device> m_devices;
    int m_open = -1;
    int m_openCount = 0;
    OpenError m_error = OpenError::None;
};

} // namespace korvalis
