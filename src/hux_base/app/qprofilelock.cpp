#include "app/qprofilelock.h"

#include "app/qcmdline.h"
#include "app/qcorecmdline.h"
#include "app/qcoresettingsmanager.h"
#include "app/qhux.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>

#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

enum class Outcome { Taken, Held, NoLock };

qint64 readPid(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(n)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

void writePid(int fd)
{
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, text.constData(), size_t(text.size()), 0);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens (making it) and locks the file; *fd holds it when taken, *pid names the holder when held.
Outcome lockFile(const QString& path, int* fd, qint64* pid)
{
    const QByteArray name = QFile::encodeName(path);
    // A holder removes its file while it still holds it: a lock taken on a removed file is taken again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int f = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (f < 0)
            return Outcome::NoLock;
        if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                *pid = readPid(f);
                ::close(f);
                return Outcome::Held;
            }
            ::close(f);
            if (error == EINTR)
                continue;
            return Outcome::NoLock;
        }
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::fstat(f, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(opened, named)) {
            writePid(f);
            *fd = f;
            return Outcome::Taken;
        }
        ::close(f);
    }
    return Outcome::NoLock;
}

// Binds the abstract socket name (Linux: no file, gone with the last descriptor, the same whatever
// the environment says); *pid names the holder when another process has it bound.
Outcome bindGuard(const QString& shown, int* fd, qint64* pid)
{
    const QByteArray name = QFile::encodeName(shown.mid(1));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > int(sizeof(address.sun_path)))
        return Outcome::NoLock;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Outcome::NoLock;
    if (::bind(s, raw, length) == 0 && ::listen(s, 4) == 0) {
        *fd = s;
        return Outcome::Taken;
    }
    const int error = errno;
    ::close(s);
    if (error != EADDRINUSE)
        return Outcome::NoLock;
    // The holder's process id from its socket's credentials; none when it cannot be reached now.
    const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c >= 0 && ::connect(c, raw, length) == 0) {
        ucred credentials {};
        socklen_t size = sizeof credentials;
        if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
            *pid = credentials.pid;
    }
    if (c >= 0)
        ::close(c);
    return Outcome::Held;
}

bool isGuardName(const QString& path) { return path.startsWith(QLatin1Char('@')); }

QString absolute(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }

} // namespace

QProfileLock::~QProfileLock() { release(); }

QStringList QProfileLock::profileFolders(const QString& programFolder, const QStringList& arguments)
{
    QCoreCmdLine engine(programFolder, arguments);
    engine.read();
    const QCmdLine gui(programFolder, arguments);
    QStringList folders { absolute(QCoreSettingsManager::rootFromOptions(&engine)),
        absolute(QHux::settingsPathOf(&gui)) };
    folders.removeDuplicates();
    return folders;
}

QString QProfileLock::guardName(const QString& folder)
{
    const QFileInfo info(folder);
    const QString key = info.exists() ? info.canonicalFilePath() : absolute(folder);
    const QByteArray hash
        = QCryptographicHash::hash(QFile::encodeName(key), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("@hux-profile-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool QProfileLock::take(const QStringList& folders, Holder* holder)
{
    release();
    for (const QString& given : folders) {
        const QString folder = absolute(given);
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        bool guarded = false;
        for (const QString& path : { QDir(folder).filePath(QStringLiteral("hux.lock")), guardName(folder) }) {
            // Two names of one folder (a link to it): its lock is ours already, and a second lock of
            // it would be refused by the first.
            struct stat existing
            {
            };
            bool ours = false;
            for (const Held& held : m_held)
                ours = ours || (isGuardName(path) && held.path == path);
            if (!isGuardName(path) && ::stat(QFile::encodeName(path).constData(), &existing) == 0) {
                for (const Held& held : m_held) {
                    struct stat other
                    {
                    };
                    ours = ours || (::fstat(held.fd, &other) == 0 && sameFile(existing, other));
                }
            }
            if (ours) {
                guarded = true;
                continue;
            }
            int fd = -1;
            qint64 pid = 0;
            const Outcome outcome
                = isGuardName(path) ? bindGuard(path, &fd, &pid) : lockFile(path, &fd, &pid);
            if (outcome == Outcome::Held) {
                release();
                if (holder)
                    *holder = Holder { folder, path, pid };
                return false;
            }
            if (outcome != Outcome::Taken)
                continue;
            guarded = true;
            m_held.push_back(Held { fd, path });
        }
        if (!guarded)
            m_unguarded << folder;
    }
    return true;
}

QStringList QProfileLock::lockFiles() const
{
    QStringList files;
    for (const Held& held : m_held)
        files << held.path;
    return files;
}

void QProfileLock::release()
{
    for (const Held& held : m_held) {
        if (!isGuardName(held.path))
            ::unlink(QFile::encodeName(held.path).constData());
        ::close(held.fd);
    }
    m_held.clear();
    m_unguarded.clear();
}

QString QProfileLock::inUseText(const Holder& holder)
{
    const QString by = holder.pid > 0
        ? QCoreApplication::translate("QProfileLock", " by process %1").arg(holder.pid)
        : QString();
    return QCoreApplication::translate("QProfileLock",
        "The profile \"%1\" is in use%2: Hux is already running on it (it holds the lock \"%3\"). This start "
        "ends without changing anything.")
        .arg(QDir::toNativeSeparators(holder.folder), by, QDir::toNativeSeparators(holder.lockFile));
}
