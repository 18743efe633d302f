#pragma once

// A server's hardware-monitor object (for example "object.hardware.monitor..centralServer")
// answering the three hardware monitor commands from a table of sensors and the stored interval and
// limits. A reading's alarm is worked out from the limits when it is answered: a temperature
// (type 0) whose source name starts with "CPU", "GPU" or anything else against cpuMaxTemp,
// gpuMaxTemp or hddMaxTemp (a limit of 0 raises nothing), free space (type 2) below minFreeSpace;
// a sensor added with a fixed alarm keeps it. Only administrators of its device are served; others
// get status 4. Locally created commands pass. It needs a registry with the family registered.
//
// Where it differs from a real monitor: it measures nothing and raises no server event.

#include "callbacks/qobjectproxyobserver.h"
#include "hardwaremonitor/qhardwaremonitormessages.h"

#include <QtCore/QMap>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeHardwareMonitorObject
{
public:
    explicit FakeHardwareMonitorObject(IfTaskQueue* queue, const QString& device = QStringLiteral("centralServer"));
    ~FakeHardwareMonitorObject();

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    void setSensors(const QList<QHardwareMonitorSensorValue>& sensors);
    // A sensor whose alarm is answered as given instead of worked out.
    void addFixedSensor(const QHardwareMonitorSensorValue& sensor);
    void setLimits(int timeInterval, const QHardwareMonitorLimits& limits);
    int timeInterval() const;
    QHardwareMonitorLimits limits() const;
    // Every further command of that registry name fails with the status.
    void failCommand(const QString& name, int status);
    void clearFailures();
    // Every further HardwareMonitorGetSensorValues stays unanswered until releasePending.
    void holdSensorReplies(bool hold);
    int pendingCount() const;
    void releasePending();
    QStringList received() const;
    int count(const QString& name) const;
    // How many of them their sender marked as repeated (IfCmdBase::setRepeated).
    int repeatedCount(const QString& name) const;

private:
    bool begin(IfCmd* cmd);
    void answerSensors(IfHardwareMonitorGetSensorValues* cmd);
    bool alarmOf(const QHardwareMonitorSensorValue& value) const;
    void onGetLimits(int, IfHardwareMonitorGetLimits* cmd);
    void onSetLimits(int, IfHardwareMonitorSetLimits* cmd);
    void onGetSensorValues(int, IfHardwareMonitorGetSensorValues* cmd);

    mutable std::mutex m_mutex;
    QList<QHardwareMonitorSensorValue> m_sensors;
    QList<bool> m_fixed;
    int m_timeInterval = 10;
    QHardwareMonitorLimits m_limits;
    QMap<QString, int> m_failures;
    bool m_hold = false;
    QList<QIfPtr<IfHardwareMonitorGetSensorValues>> m_pending;
    QStringList m_received;
    QStringList m_repeated;
    QObjectProxyObserver m_observer;
};
