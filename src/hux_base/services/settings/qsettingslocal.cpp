#include "services/settings/qsettingslocal.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <QtCore/QCoreApplication>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
QString g_fileName;

QMutex g_reportMutex;
// The files whose last write failed, with its cause.
QHash<QString, int> g_failing;
QSet<int> g_toldCauses;
std::function<void(const QString&)> g_notice;

enum Cause { ReadOnly, DiskFull, Unexplained };

void makePrivate(const QString& path) { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }

// The cause, and its words for the operator. Qt writes a new file beside the old one and renames
// it over, or, where the folder forbids that, writes the existing file in place.
Cause causeOf(const QString& file, QString* why)
{
    const QFileInfo info(file);
    // A folder still to be made is made in the nearest one that exists.
    QString existing = info.absolutePath();
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QByteArray folder = QFile::encodeName(existing);
    if (info.exists() ? ::access(QFile::encodeName(file).constData(), W_OK) != 0
                      : ::access(folder.constData(), W_OK) != 0) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        *why = info.exists() ? QCoreApplication::translate("QSettingsLocal", "it is read-only (%1)").arg(error)
                             : QCoreApplication::translate("QSettingsLocal", "its folder is read-only (%1)").arg(error);
        return ReadOnly;
    }
    struct statvfs volume {};
    if (::statvfs(folder.constData(), &volume) == 0
        && quint64(volume.f_bavail) * quint64(volume.f_frsize) < quint64(info.size()) + 65536) {
        *why = QCoreApplication::translate("QSettingsLocal", "its disk is full");
        return DiskFull;
    }
    *why = QCoreApplication::translate("QSettingsLocal", "writing it failed");
    return Unexplained;
}

// A file whose write failed: the log's line once while it fails, the operator's notice once a cause.
void reportFailure(const QString& file)
{
    std::function<void(const QString&)> notice;
    QString why;
    {
        QMutexLocker lock(&g_reportMutex);
        if (g_failing.contains(file))
            return;
        const Cause cause = causeOf(file, &why);
        g_failing.insert(file, cause);
        if (!g_toldCauses.contains(cause)) {
            g_toldCauses.insert(cause);
            notice = g_notice;
        }
    }
    qWarning().noquote() << QStringLiteral("Settings not written: \"%1\" cannot be saved: %2").arg(file, why);
    if (notice)
        notice(QCoreApplication::translate("QSettingsLocal",
            "The settings cannot be saved: \"%1\": %2. What is changed now is lost when the program ends.")
                   .arg(QDir::toNativeSeparators(file), why));
}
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
        reportFailure(g_fileName);
}

QString QSettingsLocal::fileName() { return g_fileName; }

void QSettingsLocal::reportWrite(const QSettings& settings)
{
    const QString file = settings.fileName();
    if (settings.status() != QSettings::AccessError) {
        // The common case, a file that never failed: nothing to look at.
        QMutexLocker lock(&g_reportMutex);
        if (!g_failing.contains(file))
            return;
    }
    QString why;
    const Cause now = causeOf(file, &why);
    if (settings.status() == QSettings::AccessError) {
        // Qt keeps an object's first error for good: a fresh object writes what is still pending
        // and tells whether the file can be written now (nothing pending reads as written).
        QSettings fresh(file, QSettings::IniFormat);
        fresh.sync();
        if (fresh.status() != QSettings::NoError || now == ReadOnly) {
            reportFailure(file);
            return;
        }
    }
    // A reader of a file that still cannot be written lost nothing, and the file is not back.
    if (now != Unexplained)
        return;
    QMutexLocker lock(&g_reportMutex);
    const auto it = g_failing.constFind(file);
    if (it == g_failing.constEnd())
        return;
    const int cause = it.value();
    g_failing.erase(it);
    // No file fails for that cause any more: should it come back, it is told again.
    if (!g_failing.values().contains(cause))
        g_toldCauses.remove(cause);
}

QString QSettingsLocal::whyNotWritten(const QString& file)
{
    QString why;
    causeOf(file, &why);
    return why;
}

bool QSettingsLocal::syncFile(const QString& file, QString* why)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.sync();
    const bool written = settings.status() == QSettings::NoError;
    if (written)
        reportWrite(settings);
    else
        reportFailure(file);
    if (!written && why)
        *why = whyNotWritten(file);
    return written;
}

void QSettingsLocal::setFailureNotice(std::function<void(const QString& text)> notice)
{
    QMutexLocker lock(&g_reportMutex);
    g_notice = std::move(notice);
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
