#include "services/settings/qsettingsglobal.h"

#include "interfaces/apploginterface.h"
#include "qassert.h"
#include "services/settings/qnotifyobject.h"
#include "services/settings/qsettingsgroup.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QTimerEvent>

#include <atomic>

namespace {
std::atomic<int> g_saveDelay { QSettingsGlobal::DefaultSaveDelay };
}

void QSettingsGlobal::setSaveDelay(int ms) { g_saveDelay = ms < 0 ? 0 : ms; }
int QSettingsGlobal::saveDelay() { return g_saveDelay; }

QSettingsGlobal::QSettingsGlobal(QSettingsGroup* group, bool deleted)
    : m_deleted(deleted)
    , m_group(group)
    , m_notifier(new QNotifyObject(this))
{
    if (!Q_ASSERTL(group))
        return;
    group->attach(this);
    group->settings().sync();
    if (deleted)
        logWarning(QStringLiteral(" settings: deleted object created: %1 ").arg(group->name()));
}

QSettingsGlobal::~QSettingsGlobal()
{
    if (!Q_ASSERTL(!isLockedForWrite()))
        logWarning(QStringLiteral(" settings: deleting object with unsaved settings: %1 ").arg(groupName()));
    m_saveTimer.stop();
    if (m_group) {
        m_group->unlock(this);
        QSettingsGroup* group = m_group;
        m_group = nullptr;
        group->detach(this);
    }
}

QString QSettingsGlobal::groupName() const { return m_group ? m_group->name() : QString(); }

void QSettingsGlobal::logWarning(const QString& text) const
{
    if (m_group && m_group->log())
        m_group->log()->error(text, QString());
}

void QSettingsGlobal::setParent(QObject* parent)
{
    Q_ASSERTL(QObject::parent() == NULL || QObject::parent() == parent);
    QObject::setParent(parent);
}

bool QSettingsGlobal::checkWrite()
{
    if (!m_group)
        return false;
    if (m_deleted) {
        logWarning(QStringLiteral(" settings: Trying to write to deleted group %1 ").arg(groupName()));
        return false;
    }
    if (!m_valid) {
        logWarning(QStringLiteral(" settings: Trying to write to invalid group %1 ").arg(groupName()));
        return false;
    }
    if (!m_group->isLockedForWrite(this)) {
        logWarning(QStringLiteral(" settings: Trying to write to group %1 without write lock").arg(groupName()));
        return false;
    }
    return true;
}

void QSettingsGlobal::removeGroup(const QString& name)
{
    // Removing is writing: an object of a dropped connection must not cut that connection's files.
    if (!m_group)
        return;
    if (m_deleted) {
        logWarning(QStringLiteral(" settings: Trying to write to deleted group %1 ").arg(groupName()));
        return;
    }
    QSettingsGroup* subgroup = m_group->subgroup(name);
    subgroup->markAllDeleted();
    subgroup->eraseData();
    subgroup->removeIfUnused();
}

void QSettingsGlobal::setValue(const QString& key, const QVariant& value)
{
    if (checkWrite())
        m_group->settings().setValue(key, value);
}

QVariant QSettingsGlobal::value(const QString& key, const QVariant& defaultValue)
{
    return m_group ? m_group->settings().value(key, defaultValue) : defaultValue;
}

void QSettingsGlobal::setValues(const QHash<QString, QVariant>& values)
{
    if (!checkWrite())
        return;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        m_group->settings().setValue(it.key(), it.value());
}

QHash<QString, QVariant> QSettingsGlobal::values()
{
    QHash<QString, QVariant> result;
    for (const QString& key : allKeys())
        result.insert(key, value(key, QVariant()));
    return result;
}

QStringList QSettingsGlobal::allKeys() { return m_group ? m_group->settings().allKeys() : QStringList(); }

void QSettingsGlobal::setObject(PersistentObjectInterface* object)
{
    Q_ASSERTL(m_object == NULL || m_object == object);
    m_object = object;
}

GlobalSettingsInterface* QSettingsGlobal::subgroup(const QString& name)
{
    if (!m_group)
        return nullptr;
    return new QSettingsGlobal(m_group->subgroup(name), m_deleted);
}

bool QSettingsGlobal::save()
{
    const bool locked = isLockedForWrite();
    if (locked && m_object)
        return m_object->save(this);
    return locked;
}

void QSettingsGlobal::load()
{
    if (!m_object)
        return;
    m_object->load(this);
    Q_ASSERTL(m_deleted || m_valid);
}

void QSettingsGlobal::setValid()
{
    if (m_deleted || m_valid)
        return;
    m_notifier->cancel();
    m_valid = true;
}

bool QSettingsGlobal::setModified()
{
    if (!m_deleted && lockForWrite()) {
        if (!m_saveTimer.isActive()) {
            m_notifier->cancel();
            m_saveTimer.start(saveDelay(), this);
        }
        return true;
    }
    logWarning(QStringLiteral(" settings: group modification '%1' failed !").arg(groupName()));
    return false;
}

bool QSettingsGlobal::lockForWrite()
{
    // A refused lock is a write that will not happen: said, so that a caller that never read the
    // group (no setValid) does not lose its changes in silence.
    if (!m_group)
        return false;
    if (m_deleted || !m_valid) {
        logWarning(QStringLiteral(" settings: write lock refused for %1 group %2 ")
                       .arg(m_deleted ? QStringLiteral("deleted") : QStringLiteral("invalid"), groupName()));
        return false;
    }
    if (!m_group->lockForWrite(this)) {
        logWarning(QStringLiteral(" settings: write lock refused for group %1: another object holds it ")
                       .arg(groupName()));
        return false;
    }
    return true;
}

bool QSettingsGlobal::canLockForWrite()
{
    if (m_deleted || !m_valid || !m_group)
        return false;
    return m_group->canLockForWrite(this);
}

bool QSettingsGlobal::isLockedForWrite() { return m_group && m_group->isLockedForWrite(this); }

bool QSettingsGlobal::hasPendingChanges() { return isLockedForWrite(); }

bool QSettingsGlobal::commit()
{
    if (!isLockedForWrite())
        return false;
    m_group->unlock(this);
    m_saveTimer.stop();
    // The committed values reach the file now, so that a write that fails is told.
    m_group->settings().sync();
    QSettingsLocal::reportWrite(m_group->settings());
    // Every reader of the group (this one too) is told; this one is valid again at once.
    m_group->invalidateAll(false);
    setValid();
    return true;
}

void QSettingsGlobal::invalidate()
{
    if (m_deleted || !m_valid)
        return;
    m_valid = false;
    m_saveTimer.stop();
    m_notifier->post();
    if (m_group)
        m_group->unlock(this);
}

void QSettingsGlobal::markDeleted()
{
    if (m_deleted)
        return;
    m_deleted = true;
    m_saveTimer.stop();
    m_notifier->cancel();
    if (m_group)
        m_group->unlock(this);
}

void QSettingsGlobal::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_saveTimer.timerId() && m_saveTimer.isActive()) {
        m_saveTimer.stop();
        if (m_object)
            m_object->save(this);
        Q_ASSERTL(!isLockedForWrite());
        return;
    }
    if (event->timerId() == 0) {
        if (m_object && !m_deleted && !m_valid)
            m_object->load(this);
        return;
    }
    QObject::timerEvent(event);
}
