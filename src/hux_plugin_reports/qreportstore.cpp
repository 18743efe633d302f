#include "qreportstore.h"

#include "files/qwholefile.h"
#include "interfaces/settingsinterface.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

QReportStore::QReportStore(LocalSettingsInterface* settings, const QString& folder)
    : m_settings(settings)
    , m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

QString QReportStore::defaultFolder()
{
    const QString settings = QSettingsLocal::fileName();
    return settings.isEmpty() ? QString() : QFileInfo(settings).path() + QStringLiteral("/reports");
}

QString QReportStore::fileFor(const QString& name) const
{
    // Only a plain name of this folder: the value comes from a file the user may edit.
    if (name.isEmpty() || m_folder.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    return QDir(m_folder).filePath(name);
}

QString QReportStore::storedFile()
{
    if (!m_settings)
        return QString();
    const QByteArray legacy = m_settings->value(QLatin1String(LegacyKey), QVariant()).toByteArray();
    if (!legacy.isEmpty()) {
        QString reason;
        if (write(legacy, &reason))
            m_settings->setValue(QLatin1String(LegacyKey), QByteArray());
        else
            qWarning().noquote() << QStringLiteral("The report kept in the settings is not moved to %1: %2")
                                        .arg(m_folder, reason);
    }
    const QString file = fileFor(m_settings->value(QLatin1String(FileKey), QString()).toString());
    return QFileInfo::exists(file) ? file : QString();
}

QByteArray QReportStore::read(const QString& file, QString* error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return QByteArray();
    }
    if (in.size() > MaxBytes) {
        if (error)
            *error = QStringLiteral("larger than %1 bytes").arg(MaxBytes);
        return QByteArray();
    }
    const QByteArray blob = in.read(MaxBytes);
    if (in.error() != QFileDevice::NoError && error)
        *error = in.errorString();
    return blob;
}

bool QReportStore::write(const QByteArray& blob, QString* reason)
{
    if (!m_settings || m_folder.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("no settings folder");
        return false;
    }
    if (blob.size() > MaxBytes) {
        if (reason)
            *reason = QStringLiteral("larger than %1 bytes").arg(MaxBytes);
        return false;
    }
    QString name = m_settings->value(QLatin1String(FileKey), QString()).toString();
    if (fileFor(name).isEmpty())
        name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".report");
    if (!QDir().mkpath(m_folder)) {
        if (reason)
            *reason = QStringLiteral("the folder %1 cannot be made").arg(m_folder);
        return false;
    }
    if (!QWholeFile::save(fileFor(name), blob, reason))
        return false;
    m_settings->setValue(QLatin1String(FileKey), name);
    return true;
}

void QReportStore::clear()
{
    if (!m_settings)
        return;
    const QString file = fileFor(m_settings->value(QLatin1String(FileKey), QString()).toString());
    if (!file.isEmpty())
        QFile::remove(file);
    m_settings->setValue(QLatin1String(FileKey), QString());
    m_settings->setValue(QLatin1String(LegacyKey), QByteArray());
}
