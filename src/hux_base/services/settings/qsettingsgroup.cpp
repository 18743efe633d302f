#include "services/settings/qsettingsgroup.h"

#include "qassert.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

QSettingsGroup::QSettingsGroup(QSettingsGroup* parent, const QString& filePath, const QString& key, AppLogInterface* log)
    : QObject(parent)
    , m_name(key)
    , m_filePath(filePath)
    , m_settings(filePath, QSettings::IniFormat)
    , m_parentGroup(parent)
    , m_log(log)
    , m_subgroupList(this, log)
{
    m_settings.setFallbacksEnabled(false);
    m_settings.beginGroup(key);
}

QSettingsGroup::~QSettingsGroup()
{
    Q_ASSERTL(m_settingsObjects.empty());
    Q_ASSERTL(m_subgroupList.empty());
    m_settings.endGroup();
    m_settings.sync();
    QSettingsLocal::reportWrite(m_settings);
}

bool QSettingsGroup::isNameValid(const QString& name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z{}][a-zA-Z0-9_\\-{}]*")));
    return pattern.match(name).hasMatch();
}

bool QSettingsGroup::lockForWrite(QSettingsGlobal* owner)
{
    if (!canLockForWrite(owner))
        return false;
    m_writeSettings = owner;
    return true;
}

bool QSettingsGroup::canLockForWrite(QSettingsGlobal* owner) const
{
    return !m_name.isEmpty() && (!m_writeSettings || m_writeSettings == owner);
}

bool QSettingsGroup::unlock(QSettingsGlobal* owner)
{
    if (!owner || m_writeSettings != owner)
        return false;
    m_writeSettings = nullptr;
    return true;
}

bool QSettingsGroup::isLockedForWrite(QSettingsGlobal* owner) const { return owner && m_writeSettings == owner; }

void QSettingsGroup::attach(QSettingsGlobal* settings)
{
    if (!Q_ASSERTL(settings))
        return;
    if (std::find(m_settingsObjects.begin(), m_settingsObjects.end(), settings) == m_settingsObjects.end())
        m_settingsObjects.push_back(settings);
}

void QSettingsGroup::detach(QSettingsGlobal* settings)
{
    if (!Q_ASSERTL(settings))
        return;
    Q_ASSERTL(m_writeSettings != settings);
    if (m_writeSettings == settings)
        m_writeSettings = nullptr;
    m_settingsObjects.remove(settings);
    removeIfUnused();
}

void QSettingsGroup::removeIfUnused()
{
    QSettingsGroup* group = this;
    while (group && group->m_parentGroup && group->isUnused()) {
        QSettingsGroup* parent = group->m_parentGroup;
        if (!parent->m_subgroupList.remove(group))
            break;
        group = parent;
    }
}

QSettingsGroup* QSettingsGroup::subgroup(const QString& name)
{
    if (!Q_ASSERTL(isNameValid(name)))
        return m_subgroupList.invalidGroup();
    return m_subgroupList.group(m_filePath, m_name + QLatin1Char('.') + name);
}

void QSettingsGroup::invalidateAll(bool recursive)
{
    if (m_name.isEmpty())
        return;
    // A reader may detach while it is told; work on a copy.
    const std::list<QSettingsGlobal*> objects = m_settingsObjects;
    for (QSettingsGlobal* settings : objects)
        settings->invalidate();
    if (recursive) {
        for (QSettingsGroup* group : m_subgroupList.groups())
            group->invalidateAll(true);
    }
}

void QSettingsGroup::markAllDeleted()
{
    if (m_name.isEmpty())
        return;
    const std::list<QSettingsGlobal*> objects = m_settingsObjects;
    for (QSettingsGlobal* settings : objects)
        settings->markDeleted();
    for (QSettingsGroup* group : m_subgroupList.groups())
        group->markAllDeleted();
}

void QSettingsGroup::saveAll()
{
    if (m_name.isEmpty())
        return;
    if (m_writeSettings)
        m_writeSettings->save();
    for (QSettingsGroup* group : m_subgroupList.groups())
        group->saveAll();
}

void QSettingsGroup::eraseData()
{
    if (m_filePath.isEmpty())
        return;
    // What this group's object still holds in memory reaches the file before it is cut.
    m_settings.sync();
    QSettings file(m_filePath, QSettings::IniFormat);
    file.setFallbacksEnabled(false);
    if (!m_parentGroup) {
        file.clear();
    } else {
        const QString prefix = m_name + QLatin1Char('.');
        for (const QString& section : file.childGroups()) {
            if (section == m_name || section.startsWith(prefix))
                file.remove(section);
        }
    }
    file.sync();
    QSettingsLocal::reportWrite(file);
    m_settings.sync();
}

void QSettingsGroup::describe(QStringList& lines) const
{
    lines << QStringLiteral("group %1").arg(m_name);
    for (size_t i = 0; i < m_settingsObjects.size(); ++i)
        lines << QStringLiteral("    settings ?");
    for (QSettingsGroup* group : const_cast<QSettingsGroupList&>(m_subgroupList).groups())
        group->describe(lines);
}
