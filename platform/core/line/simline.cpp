#include "platform/core/line/simline.h"

namespace korvalis {

SimLine::SimLine(QList<Device> devices, QObject *parent) : ILine(parent), m_devices(std::move(devices)) {}

QList<SimLine::Device> SimLine::standardDevices()
{
    return {{QStringLiteral("Simulated line"), OpenError::None}};
}

void SimLine::setDevices(QList<Device> devices)
{
    close();
    m_devices = std::move(devices);
}

QStringList SimLine::deviceNames() const
{
    QStringList names;
    for (const Device &d : m_devices)
        names << d.name;
    return names;
}

bool SimLine::open(int id)
{
    close();
    if (id < 0 || id >= m_devices.size()) {
        m_error = OpenError::Failed;
        return false;
    }
    m_error = m_devices.at(id).failure;
    if (m_error != OpenError::None)
        return false;
    m_open = id;
    ++m_openCount;
    return true;
}

void SimLine::close()
{
    m_open = -1;
}

} // namespace korvalis
