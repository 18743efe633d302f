#include "services/settings/qsettingsmanager.h"

#include "interfaces/apploginterface.h"
#include "qassert.h"
#include "files/qboundeduncompress.h"
#include "qcoreutils.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsgroup.h"
#include "services/settings/qsettingsgrouplist.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

QSettingsManager::QSettingsManager(QObject* parent)
    : QObject(parent)
{
}

QSettingsManager::~QSettingsManager()
{
    QStringList connections = m_rootGroupList.keys();
    connections.sort();
    for (const QString& connection : connections) {
        QSettingsGroupList& list = *m_rootGroupList.value(connection);
        list.removeUnused();
        if (list.empty())
            continue;
        debug(QStringLiteral("non-empty groups in %1").arg(connection));
        QStringList lines;
        for (QSettingsGroup* group : list.groups())
            group->describe(lines);
        for (const QString& line : lines)
            debug(line);
    }
}

void QSettingsManager::debug(const QString& text) const
{
    if (m_log)
        m_log->write(text, QString());
}

void QSettingsManager::init(const QString& path)
{
    Q_ASSERTL(m_rootGroupList.isEmpty());
    m_path = path;
    // Only the locks of ended runs: a second instance working in the same folder keeps its own.
    removeLockFiles(path);
}

bool QSettingsManager::isNameValid(const QString& name) { return QSettingsGroup::isNameValid(name); }

LocalSettingsInterface* QSettingsManager::localSettings(const QString& rootGroup)
{
    Q_ASSERTL(isNameValid(rootGroup));
    return new QSettingsLocal(rootGroup);
}

QSettingsGroupList& QSettingsManager::rootGroups(const QString& connection)
{
    std::shared_ptr<QSettingsGroupList>& list = m_rootGroupList[connection];
    if (!list)
        list = std::make_shared<QSettingsGroupList>(nullptr, m_log);
    return *list;
}

QString QSettingsManager::connectionPath() const { return m_path + QLatin1Char('/') + m_connection; }

QString QSettingsManager::filePath(const QString& rootGroup) const
{
    Q_ASSERTL(!m_path.isEmpty());
    Q_ASSERTL(!m_connection.isEmpty());
    return connectionPath() + QLatin1Char('/') + rootGroup + QStringLiteral(".ini");
}

GlobalSettingsInterface* QSettingsManager::globalSettings(const QString& rootGroup)
{
    Q_ASSERTL(!m_path.isEmpty());
    const bool valid = Q_ASSERTL(isNameValid(rootGroup));
    QSettingsGroupList& list = rootGroups(m_connection);
    QSettingsGroup* group = valid ? list.group(filePath(rootGroup), rootGroup) : list.invalidGroup();
    return new QSettingsGlobal(group, !(valid && isConnected()));
}

void QSettingsManager::connect(const QString& id)
{
    Q_ASSERTL(!m_path.isEmpty());
    if (!Q_ASSERTL(isNameValid(id)) || isConnected())
        return;
    m_connection = id;
    debug(QStringLiteral(" settings manager: connected to %1").arg(id));
}

void QSettingsManager::disconnect()
{
    if (!isConnected())
        return;
    QSettingsGroupList& list = rootGroups(m_connection);
    // The lock holders store their pending changes before everything turns read-only.
    for (QSettingsGroup* group : list.groups())
        group->saveAll();
    debug(QStringLiteral(" settings manager: setDelete() to all groups "));
    for (QSettingsGroup* group : list.groups()) {
        group->markAllDeleted();
        group->settings().sync();
    }
    m_connection.clear();
    debug(QStringLiteral(" settings manager: disconnected  "));
}

bool QSettingsManager::exportAll(QList<SettingsFileItem>& items)
{
    items.clear();
    if (!Q_ASSERTL(isConnected()))
        return false;
    // What the open groups hold in memory belongs to the copy.
    for (QSettingsGroup* group : rootGroups(m_connection).groups())
        group->settings().sync();
    const QDir folder(connectionPath());
    for (const QFileInfo& info : folder.entryInfoList({ QStringLiteral("*.ini") }, QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (!Q_VERIFY(file.open(QFile::ReadOnly)))
            return false;
        const QByteArray content = file.readAll();
        if (content.isEmpty())
            continue;
        SettingsFileItem item;
        item.name = info.fileName();
        item.data = qCompress(content);
        Q_ASSERTL(!item.data.isEmpty());
        items << item;
    }
    return true;
}

bool QSettingsManager::importAll(const QList<SettingsFileItem>& items)
{
    if (!Q_ASSERTL(isConnected()))
        return false;
    const QString target = connectionPath();
    QDir().mkpath(m_path);
    // Everything is checked and written beside the folder first; only a complete set replaces it,
    // so a bad item leaves the old files whole.
    QTemporaryDir staging(target + QStringLiteral(".import-XXXXXX"));
    if (!Q_VERIFY(staging.isValid()))
        return false;
    for (const SettingsFileItem& item : items) {
        if (item.data.isEmpty())
            continue;
        const QString name = item.name;
        if (!name.endsWith(QStringLiteral(".ini")) || !isNameValid(name.left(name.size() - 4))) {
            debug(QStringLiteral(" settings manager: import refused, bad file name"));
            return false;
        }
        QByteArray content;
        if (!qBoundedUncompress(item.data, MaxImportedFileSize, &content) || content.isEmpty()) {
            debug(QStringLiteral(" settings manager: import refused, bad data of %1").arg(name));
            return false;
        }
        QSaveFile file(staging.path() + QLatin1Char('/') + name);
        if (!Q_VERIFY(file.open(QFile::WriteOnly)))
            return false;
        if (!Q_VERIFY(file.write(content) > 0) || !file.commit())
            return false;
    }
    const QString old = target + QStringLiteral(".old");
    QDir(old).removeRecursively();
    const bool hadFolder = QFileInfo(target).isDir();
    if (hadFolder && !Q_VERIFY(QDir().rename(target, old)))
        return false;
    if (!Q_VERIFY(QDir().rename(staging.path(), target))) {
        if (hadFolder)
            QDir().rename(old, target);
        return false;
    }
    staging.setAutoRemove(false);
    QDir(old).removeRecursively();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}
