#include "app/qcoresettings.h"

#include "qassert.h"
#include "app/qcoresettingsmanager.h"
#include "app/qsettingswrites.h"

QCoreSettings::QCoreSettings(QCoreSettingsManager* manager, const QString& connectionName,
    const QString& filePath, const QString& groupName)
    : QSettings(filePath, QSettings::IniFormat)
    , m_connectionName(connectionName)
    , m_filePath(filePath)
    , m_groupPath(groupName)
    , m_manager(manager)
{
    setFallbacksEnabled(false);
    if (!m_groupPath.isEmpty())
        beginGroup(m_groupPath);
}

QCoreSettings::~QCoreSettings()
{
    if (!m_groupPath.isEmpty())
        endGroup();
    // Written here rather than by QSettings' own destructor, so that a failure is heard.
    sync();
}

bool QCoreSettings::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfSettings, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QCoreSettings::isValid() const
{
    if (m_connectionName.isEmpty())
        return true;
    return m_manager && m_manager->isCurrentConnection(m_connectionName);
}

QString QCoreSettings::groupName() const
{
    if (!isValid())
        return QString();
    return QSettings::group();
}

QStringList QCoreSettings::subgroups() const
{
    QStringList result;
    if (!isValid())
        return result;
    const QString prefix = groupName() + QLatin1Char('.');
    QSettings file(m_filePath, QSettings::IniFormat);
    file.setFallbacksEnabled(false);
    const QStringList sections = file.childGroups();
    for (const QString& section : sections) {
        if (section.startsWith(prefix))
            result << section.mid(prefix.size());
    }
    return result;
}

bool QCoreSettings::subgroup(const QString& name, IfSettings** out)
{
    Q_ASSERTL(!name.isEmpty());
    if (!isValid() || name.isEmpty())
        return false;
    QIfPtr<IfSettings> group(
        new QCoreSettings(m_manager, m_connectionName, m_filePath, groupName() + QLatin1Char('.') + name));
    if (!out)
        return false;
    *out = group.detach();
    return true;
}

void QCoreSettings::removeSubgroup(const QString& name)
{
    if (!isValid())
        return;
    removeSections(groupName() + QLatin1Char('.') + name);
}

void QCoreSettings::removeAll()
{
    if (!isValid())
        return;
    removeSections(groupName());
}

void QCoreSettings::removeSections(const QString& path)
{
    const QString below = path + QLatin1Char('.');
    QSettings file(m_filePath, QSettings::IniFormat);
    file.setFallbacksEnabled(false);
    const QStringList sections = file.childGroups();
    for (const QString& section : sections) {
        if (section != path && !section.startsWith(below))
            continue;
        file.beginGroup(section);
        file.remove(QString());
        file.endGroup();
        qDebug("Core settings: removed group %s", section.toLocal8Bit().constData());
    }
    file.sync();
    QSettingsWrites::reportWrite(file);
}

void QCoreSettings::setValue(const QString& key, const QVariant& value)
{
    Q_ASSERTL(!key.isEmpty() && key[0].isLower());
    if (!isValid())
        return;
    QSettings::setValue(key, value);
}

QVariant QCoreSettings::value(const QString& key, const QVariant& defaultValue) const
{
    if (!isValid())
        return defaultValue;
    return QSettings::value(key, defaultValue);
}

void QCoreSettings::setValues(const QVariantHash& values)
{
    if (!isValid())
        return;
    QSettings::remove(QString());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        static_cast<IfSettings*>(this)->setValue(it.key(), it.value());
}

QVariantHash QCoreSettings::values() const
{
    QVariantHash result;
    if (!isValid())
        return result;
    const QStringList keys = allKeys();
    for (const QString& key : keys)
        result.insert(key, static_cast<const IfSettings*>(this)->value(key, QVariant()));
    return result;
}

void QCoreSettings::remove(const QString& key)
{
    if (!isValid())
        return;
    QSettings::remove(key);
}

bool QCoreSettings::sync()
{
    QSettings::sync();
    return QSettingsWrites::reportWrite(*this);
}
