#include "services/settings/qsettingslocal.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <sys/stat.h>

namespace {
QString g_fileName;

void makePrivate(const QString& path) { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }
} // namespace

QSettingsLocal::QSettingsLocal(const QString& group, QObject* parent)
    : QSettings(g_fileName, QSettings::IniFormat, parent)
{
    setFallbacksEnabled(false);
    if (!group.isEmpty()) {
        beginGroup(group);
        m_hasGroup = true;
    }
}

QSettingsLocal::~QSettingsLocal()
{
    if (m_hasGroup)
        endGroup();
    sync();
    reportWrite(*this);
    if (!QSettings::fileName().isEmpty() && QFileInfo::exists(QSettings::fileName()))
        makePrivate(QSettings::fileName());
}

void QSettingsLocal::setDirectory(const QString& folder)
{
    g_fileName = folder + QStringLiteral("/hux.ini");
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Made before Qt first writes it: its save keeps an existing file's mode.
    QFile file(g_fileName);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    if (file.exists())
        makePrivate(g_fileName);
}

QString QSettingsLocal::fileName() { return g_fileName; }

void QSettingsLocal::reportWrite(const QSettings& settings)
{
    static QMutex mutex;
    static QSet<QString> failing;
    const QString file = settings.fileName();
    QMutexLocker lock(&mutex);
    if (settings.status() != QSettings::AccessError) {
        failing.remove(file);
        return;
    }
    if (failing.contains(file))
        return;
    failing.insert(file);
    qWarning().noquote() << QStringLiteral("Settings not written: \"%1\" cannot be saved").arg(file);
}

void QSettingsLocal::removeGroup(const QString& name)
{
    QString target = group();
    if (!name.isEmpty())
        target += QLatin1Char('.') + name;
    // Pending writes of this object reach the file before the second object reads it.
    sync();
    {
        QSettingsLocal all;
        for (const QString& section : all.childGroups()) {
            if (section != target && !section.startsWith(target + QLatin1Char('.')))
                continue;
            all.beginGroup(section);
            all.remove(QString());
            all.endGroup();
        }
    }
    sync();
    reportWrite(*this);
}

void QSettingsLocal::setValues(const QHash<QString, QVariant>& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        setValue(it.key(), it.value());
}

QHash<QString, QVariant> QSettingsLocal::values()
{
    QHash<QString, QVariant> result;
    for (const QString& key : allKeys())
        result.insert(key, QSettings::value(key));
    return result;
}

LocalSettingsInterface* QSettingsLocal::subgroup(const QString& name)
{
    return new QSettingsLocal(group() + QLatin1Char('.') + name);
}
