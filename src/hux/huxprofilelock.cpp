#include "huxprofilelock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

namespace huxprofilelock {

namespace {

// QLockFile counts a zombie's process id as running; a process that has ended holds nothing.
bool isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(4096);
    // "pid (name) state ...": the name may hold blanks and parentheses; the state follows the last ")".
    const int close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'Z';
}

} // namespace

QString lockPath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("hux.lock")); }

std::unique_ptr<QLockFile> take(const QString& folder, qint64* holder)
{
    if (holder)
        *holder = 0;
    QDir().mkpath(folder);
    auto lock = std::make_unique<QLockFile>(lockPath(folder));
    // Held for the whole run: never stale by its age, only when its process is gone.
    lock->setStaleLockTime(0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (lock->tryLock(0))
            return lock;
        if (lock->error() != QLockFile::LockFailedError)
            return lock; // no lock can be made here (a read-only folder): the start goes on unguarded
        qint64 pid = 0;
        QString host, application;
        if (!lock->getLockInfo(&pid, &host, &application))
            continue; // gone or unreadable meanwhile: try once more
        if (holder)
            *holder = pid;
        if (!isZombie(pid))
            return nullptr;
        lock->removeStaleLockFile();
    }
    return nullptr;
}

QString inUseText(const QString& folder, qint64 holder)
{
    const QString by = holder > 0 ? QCoreApplication::translate("huxprofilelock", " by process %1").arg(holder)
                                  : QString();
    return QCoreApplication::translate("huxprofilelock",
        "The profile \"%1\" is in use%2: Hux is already running on it. This start ends without changing "
        "anything.")
        .arg(QDir::toNativeSeparators(folder), by);
}

} // namespace huxprofilelock

#include "huxsignals.h"

#include <QtWidgets/QMessageBox>

#include <cstdio>

int huxprofilelock::refuse(const QString& folder, qint64 holder)
{
    const QString text = inUseText(folder, holder);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Hux"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("profileInUseBox"));
    huxsignals::watch(&box, [&box](const QByteArray& bytes) {
        if (!bytes.contains(huxsignals::QuitByte))
            return;
        huxsignals::guiTookEnd();
        box.reject();
    });
    box.exec();
    return ProfileInUseExitCode;
}
