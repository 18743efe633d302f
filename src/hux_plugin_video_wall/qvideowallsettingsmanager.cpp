#include "qvideowallsettingsmanager.h"

#include "ifapp.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "qassert.h"
#include "qitemcontext.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariantMap>

namespace {

template <class T> QObject* asObject(T* p) { return dynamic_cast<QObject*>(p); }

QString monitorKey(int i) { return QStringLiteral("monitor%1").arg(i); }

} // namespace

QVideoWallSettingsManager::QVideoWallSettingsManager(HuxInterface* app, const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_deviceId(deviceId)
{
    if (QObject* connection = asObject(app ? app->connection() : nullptr)) {
        Q_VERIFY(connect(connection, SIGNAL(loadSettings()), this, SLOT(onConnectionLoadSettings())));
        Q_VERIFY(connect(connection, SIGNAL(saveSettings()), this, SLOT(clearRemoteMonitorList())));
    }
}

QVideoWallSettingsManager::~QVideoWallSettingsManager()
{
    clearRemoteMonitorList();
}

QVideoWallMonitor QVideoWallSettingsManager::monitor(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).monitor : QVideoWallMonitor();
}

QString QVideoWallSettingsManager::windowId(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).windowId : QString();
}

QRemoteApplicationWindow* QVideoWallSettingsManager::window(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).window : nullptr;
}

QVideoWallMonitor QVideoWallSettingsManager::monitorFromStored(const QVariant& stored)
{
    const QVariantMap map = stored.toMap();
    return { map.value(QStringLiteral("address")).toString(), map.value(QStringLiteral("port")).toInt(),
        map.value(QStringLiteral("monitor")).toInt(), map.value(QStringLiteral("title")).toString() };
}

QVariantMap QVideoWallSettingsManager::storedForm(const QVideoWallMonitor& m)
{
    return { { QStringLiteral("address"), m.address }, { QStringLiteral("port"), m.port },
        { QStringLiteral("monitor"), m.monitor }, { QStringLiteral("title"), m.title } };
}

void QVideoWallSettingsManager::onConnectionLoadSettings()
{
    IfDeviceManager* devices = m_app->core() ? m_app->core()->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!Q_ASSERTL(devices && devices->device(m_deviceId, &device) && device))
        device = nullptr;
    ConnectionManagerInterface* connection = m_app->connection();
    if (connection && connection->isServerConnection()) {
        if (device)
            device->addConfigItem(QStringLiteral("VideoWallConfigView"), QString(),
                QCoreApplication::translate("QObject", "Video wall control"), QStringLiteral("video_wall"),
                QStringLiteral("other"));
        WindowManagerInterface* windows = m_app->windows();
        m_baseWindowCount = windows ? windows->windows().size() : 0;
        if (!m_group && m_app->settings())
            m_group.reset(m_app->settings()->globalSettings(QStringLiteral("VideoWall")));
        if (Q_ASSERTL(m_group)) {
            const int count = m_group->value(QStringLiteral("monitorCount"), QVariant()).toInt();
            for (int i = 0; i < count; ++i) {
                createEntry(monitorFromStored(m_group->value(monitorKey(i), QVariant())));
            }
            m_group->setValid();
        }
    } else if (device) {
        device->removeConfigItem(QStringLiteral("VideoWallConfigView"), QString());
    }
    if (device)
        device->release();
}

void QVideoWallSettingsManager::createEntry(const QVideoWallMonitor& monitor)
{
    const int n = m_entries.size() + m_baseWindowCount;
    Entry entry;
    entry.monitor = monitor;
    entry.windowId = QStringLiteral("window.n%1").arg(n);
    entry.window = new QRemoteApplicationWindow(m_app, m_deviceId, this);
    if (m_pollIntervalMs > 0)
        entry.window->setPollInterval(m_pollIntervalMs);
    entry.window->setMonitor(monitor);
    if (WindowManagerInterface* windows = m_app->windows()) {
        QItemContext context;
        context.setValue(QStringLiteral("window"), entry.windowId);
        context.setValue(QStringLiteral("winnum"), n);
        context.setValue(QStringLiteral("archmode"), 0);
        context.setValue(QStringLiteral("archnum"), 0);
        context.setValue(QStringLiteral("remoteWindow"), true);
        windows->registerWindow(entry.windowId, context.data(), entry.window);
        if (QObject* state = asObject(windows->windowState(entry.windowId)))
            connect(state, SIGNAL(currentViewChanged(QString)), entry.window, SLOT(onCurrentViewChanged(QString)));
    }
    m_entries.append(entry);
}

void QVideoWallSettingsManager::dropEntry(Entry& entry)
{
    if (WindowManagerInterface* windows = m_app->windows())
        windows->unregisterWindow(entry.windowId);
    delete entry.window;
    entry.window = nullptr;
}

void QVideoWallSettingsManager::save()
{
    if (!m_group || !m_group->lockForWrite())
        return;
    m_group->setValue(QStringLiteral("monitorCount"), m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        m_group->setValue(monitorKey(i), storedForm(m_entries.at(i).monitor));
    }
    m_group->commit();
}

void QVideoWallSettingsManager::addMonitor(const QVideoWallMonitor& monitor)
{
    createEntry(monitor);
    save();
}

void QVideoWallSettingsManager::editMonitor(int index, const QVideoWallMonitor& monitor)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries[index].monitor = monitor;
    m_entries[index].window->setMonitor(monitor);
    save();
}

// Window numbers stay dense: every window after the removed one is made again one number lower.
void QVideoWallSettingsManager::removeMonitor(int index)
{
    if (index >= 0 && index < m_entries.size()) {
        QList<QVideoWallMonitor> later;
        for (int j = m_entries.size() - 1; j > index; --j) {
            later.prepend(m_entries[j].monitor);
            dropEntry(m_entries[j]);
            m_entries.removeAt(j);
        }
        dropEntry(m_entries[index]);
        m_entries.removeAt(index);
        for (const QVideoWallMonitor& m : later)
            createEntry(m);
    }
    save();
}

void QVideoWallSettingsManager::clearRemoteMonitorList()
{
    for (Entry& entry : m_entries)
        dropEntry(entry);
    m_entries.clear();
}
