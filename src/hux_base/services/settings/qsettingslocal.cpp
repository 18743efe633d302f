#include "services/settings/qsettingslocal.h"

#include "app/qsettingswrites.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <unistd.h>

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
    // A file that cannot be written is said at the start, not at the first change lost.
    if (!file.exists() || ::access(QFile::encodeName(g_fileName).constData(), W_OK) != 0)
        QSettingsWrites::reportFailure(g_fileName);
}

QString QSettingsLocal::fileName() { return g_fileName; }

void QSettingsLocal::reportWrite(const QSettings& settings) { QSettingsWrites::reportWrite(settings); }

QString QSettingsLocal::whyNotWritten(const QString& file) { return QSettingsWrites::whyNotWritten(file); }

bool QSettingsLocal::syncFile(const QString& file, QString* why) { return QSettingsWrites::syncFile(file, why); }

void QSettingsLocal::setFailureNotice(std::function<void(const QString& text)> notice)
{
    QSettingsWrites::setFailureNotice(std::move(notice));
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
