#include "app/qsettingswrites.h"

#include "app/qcoresettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QMutex g_reportMutex;
// The files whose last write failed, with its cause, in the order they failed.
QHash<QString, int> g_failing;
QStringList g_failingOrder;
// The causes told, with the text they were told with.
QHash<int, QString> g_told;
// An object on each failing file: Qt drops what a file's last object could not write (its cache of
// files no object holds is small), so that the next write, once there is room, would miss it. Never
// destroyed: Qt's own tables of files may be gone at the process's end.
std::map<QString, std::unique_ptr<QSettings>>& holders()
{
    static auto* held = new std::map<QString, std::unique_ptr<QSettings>>;
    return *held;
}
std::function<void(const QString&)> g_notice;
std::function<void(const QString&, const QString&)> g_further;

enum Cause { ReadOnly, DiskFull, Unexplained };

// The files a notice names at most; the others are counted.
constexpr int NamedFiles = 6;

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

QString noticeText(const QStringList& files, const QString& why)
{
    QStringList named;
    for (const QString& file : files.mid(0, NamedFiles))
        named << QLatin1Char('"') + QDir::toNativeSeparators(file) + QLatin1Char('"');
    QString list = named.join(QLatin1String(", "));
    if (files.size() > NamedFiles)
        list += QCoreApplication::translate("QSettingsLocal", " and %n more", nullptr, files.size() - NamedFiles);
    return QCoreApplication::translate(
        "QSettingsLocal", "The settings cannot be saved: %1: %2. What is changed now is lost when the program ends.")
        .arg(list, why);
}

// The files failing for the cause, in the order they failed; under g_reportMutex.
QStringList filesOf(int cause)
{
    QStringList files;
    for (const QString& failing : qAsConst(g_failingOrder)) {
        if (g_failing.value(failing) == cause)
            files << failing;
    }
    return files;
}

} // namespace

void QSettingsWrites::reportFailure(const QString& file)
{
    std::function<void(const QString&)> notice;
    std::function<void(const QString&, const QString&)> further;
    QString why;
    QString told;
    QString text;
    {
        QMutexLocker lock(&g_reportMutex);
        if (g_failing.contains(file))
            return;
        const Cause cause = causeOf(file, &why);
        g_failing.insert(file, cause);
        g_failingOrder << file;
        holders()[file] = std::make_unique<QSettings>(file, QSettings::IniFormat);
        text = noticeText(filesOf(cause), why);
        const auto it = g_told.constFind(cause);
        if (it == g_told.constEnd()) {
            // Told only when someone hears it: a notice installed later tells it then.
            if (g_notice) {
                g_told.insert(cause, text);
                notice = g_notice;
            }
        } else {
            told = it.value();
            further = g_further;
        }
    }
    qWarning().noquote() << QStringLiteral("Settings not written: \"%1\" cannot be saved: %2").arg(file, why);
    if (notice)
        notice(text);
    else if (further)
        further(told, text);
}

bool QSettingsWrites::reportWrite(const QSettings& settings)
{
    const QString file = settings.fileName();
    if (settings.status() != QSettings::AccessError) {
        // The common case, a file that never failed: nothing to look at.
        QMutexLocker lock(&g_reportMutex);
        if (!g_failing.contains(file))
            return true;
    }
    QString why;
    const Cause now = causeOf(file, &why);
    if (settings.status() == QSettings::AccessError) {
        QSettings fresh(file, QSettings::IniFormat);
        fresh.sync();
        if (fresh.status() != QSettings::NoError || now == ReadOnly) {
            reportFailure(file);
            return false;
        }
    }
    // A reader of a file that still cannot be written lost nothing, and the file is not back.
    if (now != Unexplained)
        return true;
    QMutexLocker lock(&g_reportMutex);
    const auto it = g_failing.constFind(file);
    if (it == g_failing.constEnd())
        return true;
    const int cause = it.value();
    g_failing.erase(it);
    g_failingOrder.removeAll(file);
    holders().erase(file);
    // No file fails for that cause any more: should it come back, it is told again.
    if (!g_failing.values().contains(cause))
        g_told.remove(cause);
    return true;
}

QString QSettingsWrites::whyNotWritten(const QString& file)
{
    QString why;
    causeOf(file, &why);
    return why;
}

bool QSettingsWrites::syncFile(const QString& file, QString* why)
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

QString QSettingsWrites::refusal(const QString& what, const IfSettings* settings)
{
    const auto* file = dynamic_cast<const QCoreSettings*>(settings);
    const QString path = file ? file->filePath() : QString();
    return QStringLiteral("%1 cannot be saved: \"%2\": %3.").arg(what, path, whyNotWritten(path));
}

bool QSettingsWrites::removeSubgroup(IfSettings* settings, const QString& name)
{
    IfSettings* raw = nullptr;
    const QIfPtr<IfSettings> sub
        = settings->subgroup(name, &raw) && raw ? QIfPtr<IfSettings>::adopt(raw) : QIfPtr<IfSettings>();
    const QVariantHash kept = sub ? sub->values() : QVariantHash();
    settings->removeSubgroup(name);
    if (settings->sync())
        return true;
    if (sub)
        sub->setValues(kept);
    return false;
}

bool QSettingsWrites::storeValues(IfSettings* settings, const QVariantHash& values)
{
    QList<QPair<QString, QVariant>> ordered;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ordered.append({ it.key(), it.value() });
    return storeValuesInOrder(settings, ordered);
}

bool QSettingsWrites::storeValuesInOrder(IfSettings* settings, const QList<QPair<QString, QVariant>>& values)
{
    QVariantHash before;
    for (const QPair<QString, QVariant>& value : values) {
        before.insert(value.first, settings->value(value.first));
        settings->setValue(value.first, value.second);
    }
    if (settings->sync())
        return true;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.value().isValid())
            settings->setValue(it.key(), it.value());
        else
            settings->remove(it.key());
    }
    return false;
}

void QSettingsWrites::setFailureNotice(std::function<void(const QString& text)> notice,
    std::function<void(const QString& told, const QString& text)> further)
{
    QStringList untold;
    {
        QMutexLocker lock(&g_reportMutex);
        g_notice = std::move(notice);
        g_further = std::move(further);
        if (!g_notice)
            return;
        // What failed before anyone heard (the engine's files of a start on a full disk, before the
        // GUI's notice exists) is told now, a text a cause.
        for (const QString& file : qAsConst(g_failingOrder)) {
            const int cause = g_failing.value(file);
            if (g_told.contains(cause))
                continue;
            QString why;
            causeOf(file, &why);
            const QString text = noticeText(filesOf(cause), why);
            g_told.insert(cause, text);
            untold << text;
        }
        notice = g_notice;
    }
    for (const QString& text : qAsConst(untold))
        notice(text);
}

bool QSettingsWrites::isFailing(const QString& file)
{
    QMutexLocker lock(&g_reportMutex);
    return g_failing.contains(file);
}

QStringList QSettingsWrites::failingFiles()
{
    QMutexLocker lock(&g_reportMutex);
    return g_failingOrder;
}
