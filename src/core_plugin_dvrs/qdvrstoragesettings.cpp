#include "qdvrstoragesettings.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifconnectionmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>

namespace {
const QString kGroup = QStringLiteral("DvrStorage");
const QString kList = QStringLiteral("dvrList");
const QString kTree = QStringLiteral("dvrTree");
const QString kLogSource = QStringLiteral("DvrStorage");
const QString kCategory = QStringLiteral("Core");
} // namespace

QDvrStorageSettings::QDvrStorageSettings(IfApp* app, const QString& name)
    : QDvrStorage(app, name)
{
    m_empty.type = IfDvrEvent::DvrPassive;
    IfConnectionManager* connections = app ? app->connectionManager() : nullptr;
    if (connections) {
        m_connection.reset(new QCoreCallback());
        Q_VERIFY(m_connection->connectEmpty(connections->connectedNotify(), this, &QDvrStorageSettings::connected));
        Q_VERIFY(m_connection->connectEmpty(
            connections->disconnectingNotify(), this, &QDvrStorageSettings::disconnecting));
    }
}

QDvrStorageSettings::~QDvrStorageSettings()
{
    IfConnectionManager* connections = app() ? app()->connectionManager() : nullptr;
    if (m_connection && connections) {
        m_connection->disconnect(connections->connectedNotify());
        m_connection->disconnect(connections->disconnectingNotify());
    }
    m_connection.reset();
    exit();
    if (m_settings)
        m_settings->release();
    m_settings = nullptr;
}

void QDvrStorageSettings::connected()
{
    if (m_settings)
        m_settings->release();
    m_settings = nullptr;
    IfSettingsManagerEx* manager = app() ? app()->settings() : nullptr;
    IfSettings* group = nullptr;
    if (Q_VERIFY(manager && manager->localGroupForConnection(kGroup, &group) && group))
        m_settings = group;
    load();
    if (isServing())
        exit();
    if (app() && app()->mainThread())
        init(app()->mainThread());
}

void QDvrStorageSettings::disconnecting()
{
    exit();
    m_servers.clear();
    if (m_settings)
        m_settings->release();
    m_settings = nullptr;
}

void QDvrStorageSettings::load()
{
    m_servers.clear();
    if (!Q_ASSERTL(m_settings))
        return;
    const QVariantList stored = m_settings->value(kList).toList();
    for (const QVariant& value : stored) {
        QDvrInfo device = dvrInfoFromBytes(value.toByteArray());
        // An active server needs the database's online tracking: served here as passive.
        if (!Q_ASSERTL(device.type != IfDvrEvent::DvrActive))
            device.type = IfDvrEvent::DvrPassive;
        m_servers.insert(device.dvrId, device);
    }
}

bool QDvrStorageSettings::save()
{
    if (!Q_ASSERTL(m_settings))
        return false;
    QVariantList list;
    for (const QDvrInfo& info : qAsConst(m_servers))
        list.append(dvrInfoToBytes(info));
    return write(kList, list);
}

bool QDvrStorageSettings::commit(const QMap<QString, QDvrInfo>& before)
{
    if (save())
        return true;
    m_servers = before;
    return false;
}

bool QDvrStorageSettings::write(const QString& key, const QVariant& value)
{
    const QVariant before = m_settings->value(key);
    m_settings->setValue(key, value);
    m_settings->sync();
    if (synced()) {
        m_notStored.clear();
        restrictFile();
        return true;
    }
    m_notStored = QSettingsWrites::refusal(QStringLiteral("The server list"), m_settings);
    // The file keeps what it had (a full disk, a folder gone): so do the settings, lest a later
    // write of another key carry this change after all.
    if (before.isValid())
        m_settings->setValue(key, before);
    else
        m_settings->remove(key);
    m_settings->sync();
    // A failed sync's status stays with its group: a new group of the same file starts clean.
    IfSettingsManagerEx* manager = app() ? app()->settings() : nullptr;
    IfSettings* group = nullptr;
    if (manager && manager->localGroupForConnection(kGroup, &group) && group) {
        m_settings->release();
        m_settings = group;
    }
    if (app() && app()->log())
        app()->log()->warning(
            QStringLiteral("The server list could not be written to the settings!"), kLogSource, kCategory);
    return false;
}

// The engine's groups are QSettings on their INI file: the status of the last sync says whether the
// file holds what was set.
bool QDvrStorageSettings::synced() const
{
    const QSettings* file = dynamic_cast<const QSettings*>(m_settings);
    return !file || file->status() == QSettings::NoError;
}

// The file keeps the servers' passwords: only its owner may read it.
void QDvrStorageSettings::restrictFile()
{
    // The settings tree keeps a connection's local groups as core/local/<connection>/<group>.ini.
    IfSettingsManagerEx* manager = app() ? app()->settings() : nullptr;
    IfConnectionManager* connections = app() ? app()->connectionManager() : nullptr;
    if (!manager || !connections || connections->id().isEmpty() || manager->corePath().isEmpty())
        return;
    const QString path = manager->corePath() + QLatin1String("/local/") + connections->id() + QLatin1Char('/')
        + kGroup + QLatin1String(".ini");
    if (QFile::exists(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int QDvrStorageSettings::resetLastAlarm(const QString& dvrId)
{
    m_notStored.clear();
    if (!m_servers.contains(dvrId))
        return 2;
    const QMap<QString, QDvrInfo> before = m_servers;
    m_servers[dvrId].lastAlarmId = 0;
    return commit(before) ? 1 : 2;
}

bool QDvrStorageSettings::saveTree(const QString& xml)
{
    m_notStored.clear();
    if (!Q_ASSERTL(m_settings))
        return false;
    return write(kTree, xml);
}

QList<QDvrInfo> QDvrStorageSettings::loadList() { return m_servers.values(); }

QDvrInfo QDvrStorageSettings::loadDvr(const QString& dvrId) { return m_servers.value(dvrId, m_empty); }

int QDvrStorageSettings::insertDvr(const QDvrInfo& info)
{
    m_notStored.clear();
    Q_ASSERTL(info.type != IfDvrEvent::DvrActive);
    const QMap<QString, QDvrInfo> before = m_servers;
    m_servers.insert(info.dvrId, info);
    return commit(before) ? 1 : 2;
}

bool QDvrStorageSettings::applyEvent(const QDvrEvent& event)
{
    const QMap<QString, QDvrInfo> before = m_servers;
    auto it = m_servers.find(event.dvrId);
    if (it == m_servers.end())
        return false;
    if (event.severity == 3) {
        it->lastAlarmId = event.id;
    } else if (event.type == 10) {
        it->lastReportId = event.id;
        it->lastReportData = event.data;
    } else {
        return false;
    }
    return commit(before);
}

int QDvrStorageSettings::updateDvr(const QDvrEditData& data)
{
    m_notStored.clear();
    const QMap<QString, QDvrInfo> before = m_servers;
    auto it = m_servers.find(data.dvrId);
    if (it == m_servers.end())
        return 2;
    it->name = data.name;
    it->description = data.description;
    it->address = data.address;
    it->port = data.port;
    it->backupPort = data.backupPort;
    // Empty account fields keep the stored ones: the GUI leaves them empty when not changed.
    if (!data.adminLogin.isEmpty())
        it->adminLogin = data.adminLogin;
    if (!data.adminPassword.isEmpty())
        it->adminPassword = data.adminPassword;
    if (!data.userLogin.isEmpty())
        it->userLogin = data.userLogin;
    if (!data.userPassword.isEmpty())
        it->userPassword = data.userPassword;
    return commit(before) ? 1 : 2;
}

bool QDvrStorageSettings::removeDvr(const QString& dvrId)
{
    const QMap<QString, QDvrInfo> before = m_servers;
    if (m_servers.remove(dvrId) == 0)
        return false;
    return commit(before);
}

QString QDvrStorageSettings::loadTree()
{
    if (!Q_ASSERTL(m_settings))
        return QString();
    return m_settings->value(kTree).toString();
}
