#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace korvalis {

// One telephone line of the answering program: the device it runs on and
// whether that device is open. A line lists the devices it can open (a
// device's id is its index in that list), opens one at a time and closes it.
//
// Implementations: SimLine (simline.h) for tests and the --sim-line mode.
// Calls, rings, keys and the prompt player and recorder of an open line are
// added to this interface by the voice menu that uses them.
class ILine : public QObject
{
    Q_OBJECT
public:
    // Why the last open() failed.
    enum class OpenError
    {
        None,
        // The device exists but cannot be opened (busy, gone, no rights).
        Failed,
        // The device is a data-only modem: it opens for data but cannot carry
        // voice, so it cannot answer a call.
        NoVoice,
    };

    using QObject::QObject;
    ~ILine() override = default;

    // The names of the devices, in id order.
    virtual QStringList deviceNames() const = 0;

    // Opens the device `id` (closing any device open before). False, with
    // lastError() telling why, when it cannot be opened; the line is then
    // closed.
    virtual bool open(int id) = 0;

    // Closes the open device; nothing when none is open.
    virtual void close() = 0;

    virtual bool isOpen() const = 0;

    // The id of the open device, -1 when closed.
    virtual int openDevice() const = 0;

    virtual OpenError lastError() const = 0;
};

} // namespace korvalis
