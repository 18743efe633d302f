#include "qwholefile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool unnamedFilesUnsupported(int error)
{
    // The file system (or the kernel) has no unnamed files: a named temporary instead.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A name of its own beside the target, hidden, that no other writer picks. The target's name is cut
// (at a whole character) so that the temporary's stays within the file system's 255 bytes a name.
QByteArray temporaryName(const QString& target)
{
    const QFileInfo info(target);
    constexpr int Around = 22; // ".", ".", 16 digits, ".tmp"
    QByteArray base = QFile::encodeName(info.fileName());
    if (base.size() > 255 - Around) {
        int cut = 255 - Around;
        while (cut > 0 && (uchar(base.at(cut)) & 0xC0) == 0x80)
            --cut;
        base.truncate(cut);
    }
    return QFile::encodeName(info.path()) + "/." + base + '.'
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0') + ".tmp";
}

} // namespace

QWholeFile::QWholeFile(const QString& fileName)
    : m_fileName(fileName)
{
}

QWholeFile::~QWholeFile() { release(); }

void QWholeFile::fail(int error) { failWith(QString::fromLocal8Bit(std::strerror(error))); }

void QWholeFile::failWith(const QString& reason)
{
    if (!m_reason.isEmpty())
        return;
    m_reason = reason;
    setErrorString(reason);
}

bool QWholeFile::open(OpenMode mode)
{
    release();
    m_reason.clear();
    m_buffer.clear();
    if (!(mode & WriteOnly) || (mode & ReadOnly) || (mode & Append)) {
        failWith(QString::fromLocal8Bit(std::strerror(EINVAL)));
        return false;
    }
    // A link is written through: the file it names is replaced, the link stays.
    const QFileInfo info(m_fileName);
    if (info.isSymLink() && info.exists())
        m_fileName = info.canonicalFilePath();
    const QByteArray target = QFile::encodeName(m_fileName);
    struct stat old {};
    m_mode = 0;
    if (::stat(target.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            fail(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
            return false;
        }
        m_mode = int(old.st_mode & 07777);
    } else if (errno != ENOENT) {
        fail(errno);
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(m_fileName).path());
    // The mode before the umask, as for any new file; the old file's mode is set at commit.
    // An unnamed file is given its name through /proc: without it, a named temporary from the start.
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    m_fd = procFds ? ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (m_fd < 0 && (!procFds || unnamedFilesUnsupported(errno))) {
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            m_temporary = temporaryName(m_fileName);
            m_fd = ::open(m_temporary.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_temporary.clear();
    }
    if (m_fd < 0) {
        fail(errno);
        return false;
    }
    return QIODevice::open(mode | Unbuffered);
}

qint64 QWholeFile::readData(char*, qint64) { return -1; }

bool QWholeFile::seek(qint64 pos) { return pos == this->pos() && QIODevice::seek(pos); }

qint64 QWholeFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || !m_reason.isEmpty())
        return -1;
    if (size >= BufferSize) {
        if (!flushBuffer() || !writeOut(data, size))
            return -1;
        return size;
    }
    m_buffer.append(data, int(size));
    if (m_buffer.size() >= BufferSize && !flushBuffer())
        return -1;
    return size;
}

bool QWholeFile::flushBuffer()
{
    const bool ok = writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool QWholeFile::writeOut(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that took nothing without an error is a full disk to the caller too.
            fail(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool QWholeFile::commit()
{
    if (m_fd < 0 || !isOpen()) {
        failWith(QString::fromLocal8Bit(std::strerror(EBADF)));
        release();
        return false;
    }
    bool ok = m_reason.isEmpty() && flushBuffer();
    if (ok && m_mode && ::fchmod(m_fd, mode_t(m_mode)) != 0)
        fail(errno), ok = false;
    // On the disk before the name: a crash after the rename finds the new file whole.
    if (ok && ::fsync(m_fd) != 0)
        fail(errno), ok = false;
    const QByteArray target = QFile::encodeName(m_fileName);
    if (ok && m_temporary.isEmpty()) {
        // An unnamed file gets a name of its own first; rename then puts it over the target at once.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 16; ++attempt) {
            const QByteArray name = temporaryName(m_fileName);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporary = name;
                break;
            }
            if (errno != EEXIST)
                break;
        }
        if (m_temporary.isEmpty())
            fail(errno), ok = false;
    }
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && ok)
        fail(errno), ok = false;
    if (ok && ::rename(m_temporary.constData(), target.constData()) != 0)
        fail(errno), ok = false;
    if (ok) {
        m_temporary.clear();
        // The rename itself on the disk.
        const QByteArray folder = QFile::encodeName(QFileInfo(m_fileName).path());
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    release();
    return ok;
}

void QWholeFile::cancel() { release(); }

void QWholeFile::close() { release(); }

void QWholeFile::release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

bool QWholeFile::save(const QString& fileName, const QByteArray& data, QString* reason)
{
    QWholeFile file(fileName);
    const bool ok = file.open(WriteOnly) && file.QIODevice::write(data) == data.size() && file.commit();
    if (!ok && reason)
        *reason = file.reason();
    return ok;
}

bool QWholeFile::saveByName(
    const QString& fileName, const std::function<bool(const QByteArray& temporary)>& write, QString* reason)
{
    // The library writes the file this one holds open, by a name of it (the unnamed file's through
    // /proc): a kill while it writes leaves nothing, as for any other writer.
    QWholeFile file(fileName);
    bool ok = file.open(WriteOnly);
    if (ok) {
        const QByteArray name = file.m_temporary.isEmpty() ? "/proc/self/fd/" + QByteArray::number(file.m_fd)
                                                           : file.m_temporary;
        errno = 0;
        if (!write(name)) {
            file.fail(errno ? errno : EIO);
            ok = false;
        }
    }
    ok = ok && file.commit();
    if (!ok && reason)
        *reason = file.reason();
    return ok;
}
