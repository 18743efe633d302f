#include "fakehardwaremonitorobject.h"

#include "interfaces/ifobjectmanager.h"

FakeHardwareMonitorObject::FakeHardwareMonitorObject(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
    using F = FakeHardwareMonitorObject;
    m_observer.registerHandlerForAdmin<IfHardwareMonitorGetLimits>(this, &F::onGetLimits);
    m_observer.registerHandlerForAdmin<IfHardwareMonitorSetLimits>(this, &F::onSetLimits);
    m_observer.registerHandlerForAdmin<IfHardwareMonitorGetSensorValues>(this, &F::onGetSensorValues);
}

FakeHardwareMonitorObject::~FakeHardwareMonitorObject()
{
    unbind();
    releasePending();
}

bool FakeHardwareMonitorObject::bind(IfObjectManager* objects, const QString& name)
{
    return m_observer.connectEx(objects, name);
}

void FakeHardwareMonitorObject::unbind() { m_observer.disconnect(); }

void FakeHardwareMonitorObject::setSensors(const QList<QHardwareMonitorSensorValue>& sensors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sensors = sensors;
    m_fixed = QList<bool>();
    for (int i = 0; i < sensors.size(); ++i)
        m_fixed.append(false);
}

void FakeHardwareMonitorObject::addFixedSensor(const QHardwareMonitorSensorValue& sensor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sensors.append(sensor);
    m_fixed.append(true);
}

void FakeHardwareMonitorObject::setLimits(int timeInterval, const QHardwareMonitorLimits& limits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeInterval = timeInterval;
    m_limits = limits;
}

int FakeHardwareMonitorObject::timeInterval() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeInterval;
}

QHardwareMonitorLimits FakeHardwareMonitorObject::limits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_limits;
}

void FakeHardwareMonitorObject::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

void FakeHardwareMonitorObject::clearFailures()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.clear();
}

void FakeHardwareMonitorObject::holdSensorReplies(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = hold;
}

int FakeHardwareMonitorObject::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

void FakeHardwareMonitorObject::releasePending()
{
    QList<QIfPtr<IfHardwareMonitorGetSensorValues>> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending.swap(m_pending);
        for (const QIfPtr<IfHardwareMonitorGetSensorValues>& cmd : pending)
            answerSensors(cmd.get());
    }
    // Completing outside the lock: a direct subscriber may call back into the fake.
    for (const QIfPtr<IfHardwareMonitorGetSensorValues>& cmd : pending)
        cmd->setResult(true);
}

QStringList FakeHardwareMonitorObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

int FakeHardwareMonitorObject::count(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received.count(name);
}

int FakeHardwareMonitorObject::repeatedCount(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_repeated.count(name);
}

// Under the lock: records the command and answers a planned failure. False: already completed.
bool FakeHardwareMonitorObject::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    if (cmd->isRepeated())
        m_repeated.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

bool FakeHardwareMonitorObject::alarmOf(const QHardwareMonitorSensorValue& value) const
{
    if (value.sensorType == 0) {
        int limit = m_limits.hddMaxTemp;
        if (value.sourceName.startsWith(QLatin1String("CPU")))
            limit = m_limits.cpuMaxTemp;
        else if (value.sourceName.startsWith(QLatin1String("GPU")))
            limit = m_limits.gpuMaxTemp;
        return limit > 0 && value.value > qint64(limit) * 100;
    }
    if (value.sensorType == 2)
        return value.value < m_limits.minFreeSpace;
    return false;
}

void FakeHardwareMonitorObject::answerSensors(IfHardwareMonitorGetSensorValues* cmd)
{
    QList<QHardwareMonitorSensorValue> values;
    for (int i = 0; i < m_sensors.size(); ++i) {
        QHardwareMonitorSensorValue v = m_sensors[i];
        if (!m_fixed.value(i))
            v.alarm = alarmOf(v);
        values.append(v);
    }
    cmd->res().values = values;
}

void FakeHardwareMonitorObject::onGetLimits(int, IfHardwareMonitorGetLimits* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().timeInterval = m_timeInterval;
    cmd->res().limits = m_limits;
    cmd->setResult(true);
}

void FakeHardwareMonitorObject::onSetLimits(int, IfHardwareMonitorSetLimits* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_timeInterval = cmd->req().timeInterval;
    m_limits = cmd->req().limits;
    cmd->setResult(true);
}

void FakeHardwareMonitorObject::onGetSensorValues(int, IfHardwareMonitorGetSensorValues* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!begin(cmd))
            return;
        if (m_hold) {
            m_pending.append(QIfPtr<IfHardwareMonitorGetSensorValues>(cmd));
            return;
        }
        answerSensors(cmd);
    }
    cmd->setResult(true);
}
