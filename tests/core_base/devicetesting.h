#pragma once

#include "ifnotify.h"
#include "devices/qdeviceinfo.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

#include <mutex>
#include <utility>
#include <vector>

// Records every (sender, argument) a notifier fires, with the sender's device id when it is a device.
class DeviceRecorder : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int argument) override
    {
        QString id;
        if (sender) {
            const QIfPtr<IfDeviceInfo> device = QIfPtr<IfUnknownObject>(sender).query<IfDeviceInfo>();
            if (device)
                id = device->id();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.emplace_back(id, argument);
        return true;
    }
    std::vector<std::pair<QString, int>> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_events.size());
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<QString, int>> m_events;
};

// Runs a command-line tool over the text on its standard input: 1 accepted, 0 refused, -1 when the
// tool cannot be run here.
inline int toolAccepts(const QString& tool, const QStringList& arguments, const QByteArray& input)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return -1;
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? 1 : 0;
}
