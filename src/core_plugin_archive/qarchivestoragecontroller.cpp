#include "qarchivestoragecontroller.h"

#include "archive/qarchivemessages.h"
#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifconnectionmanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qarchivechannelwriter.h"
#include "qarchivelocalstream.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

QArchiveStorageState::QArchiveStorageState(IfArchiveStorage* storage)
    : m_storage(storage)
{
}

void QArchiveStorageState::clearStorage()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_storage = nullptr;
}

void QArchiveStorageState::setBusy(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_busy = on;
}

bool QArchiveStorageState::isBusy() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_busy;
}

void QArchiveStorageState::setCancelRequested(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_cancelRequested = on;
}

bool QArchiveStorageState::isCancelRequested() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_cancelRequested;
}

void QArchiveStorageState::setMessage(const QString& text, bool notice)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_message = text;
    m_notice = notice;
}

QString QArchiveStorageState::message() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_message;
}

void QArchiveStorageState::setChannelProblem(const QString& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_channelProblem = text;
}

QString QArchiveStorageState::channelProblem() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_channelProblem;
}

// Recording is well only while the storage says so and every channel asked to record is written.
bool QArchiveStorageState::isRecOk() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_storage && m_storage->isOpen() && m_storage->isRecOk() && m_channelProblem.isEmpty();
}

// The storage's reason first: it stops every channel. A storage that is not recording without a
// reason of its own or of a channel has written no picture since it opened: that is said in place
// of a notice ("Archive open"), not of an operation's result.
QString QArchiveStorageState::recordProblem() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_storage || !m_storage->isOpen())
        return QString();
    const QString storage = m_storage->recordProblem();
    if (!storage.isEmpty())
        return storage;
    if (!m_channelProblem.isEmpty())
        return m_channelProblem;
    if (m_notice && !m_storage->isReadOnly() && !m_storage->isRecOk())
        return QObject::tr("No picture has been recorded since the archive opened.");
    return QString();
}

#define Q_STATE_READ(type, name, fallback)                                                                   \
    type QArchiveStorageState::name() const                                                                  \
    {                                                                                                        \
        std::lock_guard<std::recursive_mutex> lock(m_mutex);                                                 \
        return m_storage ? m_storage->name() : fallback;                                                     \
    }
// The library keeps the figures of its last open archive after a close: an archive that is not open
// (its only path deleted, an open that failed) has none.
#define Q_STATE_OPEN_READ(type, name, fallback)                                                              \
    type QArchiveStorageState::name() const                                                                  \
    {                                                                                                        \
        std::lock_guard<std::recursive_mutex> lock(m_mutex);                                                 \
        return m_storage && m_storage->isOpen() ? m_storage->name() : fallback;                              \
    }
Q_STATE_READ(QString, path, QString())
Q_STATE_READ(bool, isOpen, false)
Q_STATE_OPEN_READ(bool, isReadOnly, false)
Q_STATE_OPEN_READ(QString, indexProblem, QString())
Q_STATE_OPEN_READ(qint64, time1, 0)
Q_STATE_OPEN_READ(qint64, time2, 0)
Q_STATE_OPEN_READ(qint64, archiveSize, 0)
Q_STATE_OPEN_READ(qint64, freeBytes, 0)
Q_STATE_OPEN_READ(int, freePercent, 0)
#undef Q_STATE_OPEN_READ
#undef Q_STATE_READ

QString archiveChannelId(const QString& id)
{
    QChannelInfo info;
    info.parse(id);
    info.archive = true;
    info.archiveIndex = 0;
    return info.name();
}

namespace {

const QString kSource = QStringLiteral("Archive");
const QString kCategory = QStringLiteral("Core");

} // namespace

QArchiveStorageController::QArchiveStorageController(IfApp* app, IfTaskScheduler* queue,
    IfArchiveStorageFactory* factory, const QString& device, const QString& storageObject,
    const QString& statusObject, int player)
    : m_app(app)
    , m_player(player)
    , m_queue(queue)
    , m_device(device)
    , m_storageObject(storageObject)
    , m_statusObject(statusObject)
    , m_storage(factory ? factory->createStorage() : nullptr)
    , m_builder(factory ? factory->createBuilder() : nullptr)
    , m_retry(queue)
    , m_watch(queue)
    , m_check(queue)
    , m_libraryFolder(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path())
    , m_state(m_storage)
{
    if (!m_storage)
        return;
    m_proxy = std::make_unique<QObjectProxyObserver>(queue, device);
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::open));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::check));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::getConfig));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::addPath));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::delPath));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::setPathSize));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::addChannel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::delChannel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::getChannel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::getChannels));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QArchiveStorageController::refuseCancel));
    Q_VERIFY(m_proxy->connectEx(m_app->objects(), storageObject));
    // clang-format on
    m_proxyStatus = std::make_unique<QObjectProxyObserver>(m_app->mainThread(), device);
    // clang-format off
    Q_VERIFY(m_proxyStatus->registerHandlerForAdmin(this, &QArchiveStorageController::cancelOperation));
    Q_VERIFY(m_proxyStatus->registerHandlerForUserWithRight(QStringLiteral("video.arch"), this, &QArchiveStorageController::getStatus));
    Q_VERIFY(m_proxyStatus->connectEx(m_app->objects(), statusObject));
    // clang-format on
}

QArchiveStorageController::~QArchiveStorageController()
{
    // The status object stops serving, and forgets the storage, before the storage goes.
    if (m_proxyStatus)
        m_proxyStatus->disconnect();
    m_proxyStatus.reset();
    m_state.clearStorage();
    if (m_proxy)
        m_proxy->disconnect();
    closeStorage();
    m_retry.cancel();
    m_watch.cancel();
    m_check.cancel();
    if (m_builder)
        m_builder->destroy();
    m_builder = nullptr;
    if (m_storage)
        m_storage->destroy();
    m_storage = nullptr;
    m_proxy.reset();
    m_settings.reset();
}

void QArchiveStorageController::info(const QString& text)
{
    if (IfAppLog* log = m_app ? m_app->log() : nullptr)
        log->info(text, kSource, kCategory);
}

void QArchiveStorageController::warning(const QString& text)
{
    if (IfAppLog* log = m_app ? m_app->log() : nullptr)
        log->warning(text, kSource, kCategory);
}

void QArchiveStorageController::start()
{
    IfSettingsManagerEx* settings = m_app ? m_app->settings() : nullptr;
    IfConnectionManager* connections = m_app ? m_app->connectionManager() : nullptr;
    m_path = (settings ? settings->corePath() : QString()) + QStringLiteral("/local/")
        + (connections ? connections->id() : QString()) + QStringLiteral("/archive");
    IfSettings* group = nullptr;
    if (Q_VERIFY(
            settings && settings->localGroupForConnection(QStringLiteral("ArchiveStorage"), &group) && group))
        m_settings = QIfPtr<IfSettings>::adopt(group);
    if (QFileInfo::exists(m_path + QStringLiteral("/archive.vini"))) {
        Q_VERIFY(QDir().mkpath(m_path));
        if (!openStorage()) {
            if (IfAppLog* log = m_app ? m_app->log() : nullptr)
                log->systemError(QStringLiteral("Video database"), QObject::tr("Can't open %1").arg(m_path));
        }
    } else {
        m_state.setMessage(QObject::tr("Archive not created. Add a new path to create local archive."));
    }
}

bool QArchiveStorageController::openStorage()
{
    m_path = QDir::toNativeSeparators(m_path);
    if (m_path.isEmpty() || !m_storage)
        return false;
    info(QStringLiteral("Opening local archive: %1").arg(m_path));
    if (m_storage->open(m_path, false, this)) {
        scheduleWatch();
        m_check.set(this, &QArchiveStorageController::checkRecording);
        m_check.schedule(RecordCheckMs);
        const bool loaded = loadChannels();
        markKeptChannels();
        return loaded;
    }
    warning(QStringLiteral("Opening local archive error"));
    m_retry.set(this, &QArchiveStorageController::retryOpen);
    m_retry.schedule(RetryMs);
    if (m_state.message().isEmpty())
        m_state.setMessage(QObject::tr("Unknown error !"));
    return false;
}

void QArchiveStorageController::watchRecording()
{
    const QString problem = m_storage && m_storage->isOpen() ? m_storage->recordProblem() : QString();
    if (problem != m_recordProblem) {
        if (!problem.isEmpty())
            warning(problem); // the errors log takes every warning
        else
            info(QStringLiteral("Recording resumed."));
        m_recordProblem = problem;
    }
    markKeptChannels();
    const QString owed = m_storage && m_storage->isOpen() ? m_storage->indexProblem() : QString();
    if (owed != m_indexProblem) {
        if (!owed.isEmpty())
            warning(owed);
        else
            info(QStringLiteral("The archive index owes nothing any more."));
        m_indexProblem = owed;
    }
    if (m_storage && m_storage->isOpen())
        scheduleWatch();
}

void QArchiveStorageController::scheduleWatch()
{
    m_watch.set(this, &QArchiveStorageController::watchRecording);
    m_watch.schedule(WatchMs);
}

void QArchiveStorageController::retryOpen()
{
    m_retry.cancel();
    openStorage();
}

void QArchiveStorageController::closeStorage()
{
    clearChannels();
    if (m_storage && m_storage->isOpen())
        m_storage->close();
    m_retry.cancel();
    m_watch.cancel();
    m_check.cancel();
    m_state.setChannelProblem(QString());
    m_recordProblem.clear();
    m_indexProblem.clear();
}

bool QArchiveStorageController::setPath(const QString& path)
{
    m_path = path;
    if (!m_settings)
        return true;
    m_settings->setValue(QStringLiteral("path"), path);
    return m_settings->sync();
}

bool QArchiveStorageController::progress(const QString& text)
{
    info(text);
    m_state.setMessage(text, true);
    if (m_state.isCancelRequested()) {
        m_state.setCancelRequested(false);
        m_state.setMessage(QObject::tr("Operation cancelled !"));
        info(QStringLiteral("Operation cancelled !"));
        return false;
    }
    return true;
}

void QArchiveStorageController::error(const QString& text)
{
    info(text);
    m_state.setMessage(text);
    m_lastError = text;
}

void QArchiveStorageController::refuse(IfCmdBase* cmd, const QString& reason)
{
    warning(QStringLiteral("%1 refused: %2").arg(QLatin1String(cmd->name()), reason));
    cmd->setError(IfCmdBase::Failed, reason);
}

namespace {

// The longest single name the file system of path (or of its nearest folder that exists) takes.
long nameLimit(const QString& path)
{
    QString folder = QDir::cleanPath(path);
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    const long limit = folder.isEmpty() ? -1 : ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

// The first name of the path longer than the file system takes; empty when there is none.
QString tooLongName(const QString& path, long limit)
{
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (QFile::encodeName(name).size() > limit)
            return name;
    }
    return QString();
}

// The media files of a data path in megabytes, rounded up, as the builder counts them: those in
// the folder itself and in its numbered folders under "data".
qint64 mediaMegabytes(const QString& path)
{
    qint64 bytes = 0;
    const auto count = [&bytes](const QString& folder) {
        for (const QFileInfo& file : QDir(folder).entryInfoList({ QStringLiteral("m*.vsd") }, QDir::Files))
            bytes += file.size();
    };
    count(path);
    const QRegularExpression number(QStringLiteral("^\\d{5}$"));
    const QDir data(path + QStringLiteral("/data"));
    for (const QString& folder : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (number.match(folder).hasMatch() && folder.toInt() > 0)
            count(data.filePath(folder));
    }
    return (bytes + 0xFFFFF) / 0x100000;
}

// The kernel's own file systems: they take no media files (or not as a disk does), yet a folder
// there exists and, for root, passes the access check.
QString pseudoFileSystem(const QString& folder)
{
    struct statfs fs = {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return QString();
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case NSFS_MAGIC:
    case BINFMTFS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
        break;
    default:
        return QString();
    }
    const QString name = QString::fromLatin1(QStorageInfo(folder).fileSystemType());
    return name.isEmpty() ? QStringLiteral("0x%1").arg(qulonglong(fs.f_type), 0, 16) : name;
}

// A file made, written and removed in the folder; the system's reason when that fails.
QString testWrite(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/.archive-write-test-%1").arg(::getpid()));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const char byte = 0;
    int error = ::write(fd, &byte, 1) == 1 && ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(name.constData());
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

} // namespace

QString QArchiveStorageController::pathProblem(PathChange change, const QString& path, qint64 sizeMb)
{
    const QString given = path.trimmed();
    if (given.isEmpty())
        return QObject::tr("The path is empty.");
    // The system takes no longer path; the builder would only find no folder there.
    if (QFile::encodeName(path).size() > MaxPathBytes)
        return QObject::tr("The path is longer than %1 bytes.").arg(MaxPathBytes);
    const long limit = nameLimit(given);
    const QString longName = tooLongName(given, limit);
    if (!longName.isEmpty())
        return QObject::tr("The name %1... in the path is longer than the %2 bytes its file system takes.")
            .arg(longName.left(40))
            .arg(limit);
    // The paths the builder would find, spelled as it keeps them. Unknown while the archive is not
    // open: the builder then decides.
    const bool known = m_storage && m_storage->isOpen();
    const QMap<QString, qint64> paths = known ? m_storage->locationPaths() : QMap<QString, qint64>();
    const QFileInfo folder(given);
    if (change == PathChange::Add) {
        if (paths.contains(given))
            return QObject::tr("The path %1 is already in the archive.").arg(given);
        // Another spelling of a listed folder would count its files twice.
        const QString canonical = folder.canonicalFilePath();
        for (auto it = paths.cbegin(); it != paths.cend() && !canonical.isEmpty(); ++it) {
            if (QFileInfo(it.key()).canonicalFilePath() == canonical)
                return QObject::tr("The folder %1 is already in the archive as %2.").arg(given, it.key());
        }
    } else if (known && !paths.contains(given)) {
        return QObject::tr("The path %1 is not in the archive.").arg(given);
    }
    // A path whose disk is gone can still be deleted.
    if (change == PathChange::Delete)
        return QString();
    if (!folder.exists())
        return QObject::tr("The folder %1 does not exist.").arg(given);
    if (!folder.isDir())
        return QObject::tr("%1 is not a folder.").arg(given);
    const QString pseudo = pseudoFileSystem(given);
    if (!pseudo.isEmpty())
        return QObject::tr("%1 is on the kernel's file system %2, which holds no recordings.").arg(given, pseudo);
    if (::access(QFile::encodeName(given).constData(), W_OK) != 0)
        return QObject::tr("The folder %1 cannot be written: %2").arg(given, QString::fromLocal8Bit(std::strerror(errno)));
    // What the access check lets through (root on a read-only mount, a full disk) a write finds.
    const QString unwritten = testWrite(given);
    if (!unwritten.isEmpty())
        return QObject::tr("The folder %1 cannot be written: %2").arg(given, unwritten);
    const qint64 mb = 1048576;
    const qint64 fileMb = mediaFileMb();
    const QStorageInfo disk(given);
    if (change == PathChange::Add) {
        // A path records only into files the builder makes whole: a disk without room for one
        // would hold nothing.
        if (disk.isValid() && disk.isReady() && disk.bytesAvailable() < fileMb * mb)
            return QObject::tr("The disk of %1 has no room for one media file of %2 MB (%3 bytes free).")
                .arg(given)
                .arg(fileMb)
                .arg(disk.bytesAvailable());
        return QString();
    }
    if (sizeMb < 0)
        return QObject::tr("The size must not be negative.");
    // The files the path holds now are reused at the new size: its room is the free space and them.
    if (!disk.isValid() || !disk.isReady())
        return QString();
    const qint64 held = paths.value(given, 0);
    const qint64 room = disk.bytesAvailable() / mb + std::max<qint64>(held, 0);
    if (sizeMb > room)
        return QObject::tr("The disk of %1 has room for %2 MB, not %3 MB.").arg(given).arg(room).arg(sizeMb);
    // The builder would make no file in that room and say nothing: the path would never record.
    if (sizeMb > 0 && room < fileMb)
        return QObject::tr("The disk of %1 has room for %2 MB, not one media file of %3 MB.")
            .arg(given)
            .arg(room)
            .arg(fileMb);
    return QString();
}

qint64 QArchiveStorageController::mediaFileMb() const
{
    // As the library reads it: a size below one megabyte counts as its default.
    constexpr qint64 DefaultMb = 32;
    const QSettings ini(m_libraryFolder + QStringLiteral("/kols.ini"), QSettings::IniFormat);
    bool ok = false;
    const qint64 mb = ini.value(QStringLiteral("KOLS/archive.file_size_mb")).toLongLong(&ok);
    return ok && mb >= 1 ? mb : DefaultMb;
}

bool QArchiveStorageController::sizeUnchanged(const QString& path, qint64 sizeMb)
{
    if (!m_storage || !m_storage->isOpen())
        return false;
    const QString given = path.trimmed();
    const QMap<QString, qint64> paths = m_storage->locationPaths();
    // A size whose files are not all there yet (a cancelled allocation) is still made whole.
    return paths.contains(given) && paths.value(given) == sizeMb && mediaMegabytes(given) == sizeMb;
}

namespace {

bool samePath(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return ca.isEmpty() ? QDir::cleanPath(a) == QDir::cleanPath(b) : ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

void QArchiveStorageController::open(int, IfArchiveOpen* cmd)
{
    QArchiveBusyScope busy(&m_state);
    // What would not open is refused before the close: the archive that records is left as it
    // is, and no path is stored.
    const QString path = cmd->req().masterPath;
    if (path.trimmed().isEmpty()) {
        refuse(cmd, QObject::tr("The path is empty."));
        return;
    }
    if (m_storage && !m_storage->exists(path)) {
        refuse(cmd, QObject::tr("There is no archive in %1.").arg(path.left(MaxPathBytes)));
        return;
    }
    // The archive open already: it records on, as it is.
    if (m_storage && m_storage->isOpen() && samePath(path, m_path)) {
        const QString text = QObject::tr("The archive %1 is open already.").arg(m_path);
        info(text);
        cmd->setResult(true);
        return;
    }
    // A path its file cannot keep (a full disk) is refused before the close as well.
    const QString before = m_path;
    if (!setPath(path)) {
        setPath(before);
        refuse(cmd, QSettingsWrites::refusal(QObject::tr("The archive path"), m_settings.get()));
        return;
    }
    closeStorage();
    m_lastError.clear();
    if (openStorage())
        cmd->setResult(true);
    else
        refuse(cmd, m_lastError.isEmpty() ? QObject::tr("The archive at %1 did not open.").arg(m_path) : m_lastError);
}

void QArchiveStorageController::check(int, IfArchiveCheck* cmd)
{
    cmd->res().exists = m_storage && m_storage->exists(cmd->req().path);
    cmd->setResult(true);
}

void QArchiveStorageController::getConfig(int, IfArchiveGetConfig* cmd)
{
    cmd->res().masterPath = m_path;
    const QMap<QString, qint64> paths = m_storage ? m_storage->locationPaths() : QMap<QString, qint64>();
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        cmd->res().locationPaths << it.key();
        cmd->res().pathSizesMb << it.value();
    }
    cmd->setResult(true);
}

bool QArchiveStorageController::changePath(
    PathChange change, const QString& path, qint64 sizeMb, QString* reason)
{
    QArchiveBusyScope busy(&m_state);
    // Input the change cannot take is refused before the archive closes: it records on, as it was.
    const QString problem = pathProblem(change, path, sizeMb);
    if (!problem.isEmpty()) {
        *reason = problem;
        m_state.setMessage(problem);
        return false;
    }
    // Nothing to change: the archive records on as it is.
    if (change == PathChange::Resize && sizeUnchanged(path, sizeMb)) {
        const QString text = QObject::tr("The path %1 already has %2 MB.").arg(path.trimmed()).arg(sizeMb);
        info(text);
        m_state.setMessage(text);
        return true;
    }
    m_lastError.clear();
    // A delete of the only data path leaves an archive that cannot open: the delete's own result
    // is then the answer.
    bool lastPath = false;
    if (change == PathChange::Delete && m_storage && m_storage->isOpen()) {
        const QStringList paths = m_storage->locationPaths().keys();
        lastPath = paths.size() == 1 && QDir::cleanPath(paths.first()) == QDir::cleanPath(path);
    }
    closeStorage();
    if (change != PathChange::Delete)
        Q_VERIFY(QDir().mkpath(m_path));
    bool done = false;
    if (m_builder && m_builder->begin(m_path, change == PathChange::Add, this)) {
        switch (change) {
        case PathChange::Add:
            done = m_builder->addPath(path);
            break;
        case PathChange::Delete:
            done = m_builder->deletePath(path);
            break;
        case PathChange::Resize:
            done = m_builder->setPathSize(path, sizeMb);
            break;
        }
    }
    if (m_builder)
        m_builder->end();
    if (done && lastPath) {
        if (!openStorage()) {
            m_retry.cancel();
            m_state.setMessage(QObject::tr("Archive not created. Add a new path to create local archive."));
        }
        return true;
    }
    const QString builderError = m_lastError;
    if (done) {
        if (openStorage())
            return true;
        *reason = QObject::tr("The archive did not open again after the change.");
        if (!m_lastError.isEmpty())
            *reason += QLatin1Char(' ') + m_lastError;
        return false;
    }
    openStorage();
    QString text;
    switch (change) {
    case PathChange::Add:
        text = QObject::tr("Add path error !");
        break;
    case PathChange::Delete:
        text = QObject::tr("Delete path error !");
        break;
    case PathChange::Resize:
        text = QObject::tr("Allocate disk space error !");
        break;
    }
    m_state.setMessage(text);
    *reason = builderError.isEmpty() ? text : text + QLatin1Char(' ') + builderError;
    return false;
}

void QArchiveStorageController::finishPathChange(
    IfCmdBase* cmd, PathChange change, const QString& path, qint64 sizeMb)
{
    QString reason;
    if (changePath(change, path, sizeMb, &reason))
        cmd->setResult(true);
    else
        refuse(cmd, reason);
}

void QArchiveStorageController::addPath(int, IfArchiveAddPath* cmd)
{
    finishPathChange(cmd, PathChange::Add, cmd->req().path, 0);
}

void QArchiveStorageController::delPath(int, IfArchiveDelPath* cmd)
{
    finishPathChange(cmd, PathChange::Delete, cmd->req().path, 0);
}

void QArchiveStorageController::setPathSize(int, IfArchiveSetPathSize* cmd)
{
    finishPathChange(cmd, PathChange::Resize, cmd->req().path, cmd->req().sizeMb);
}

void QArchiveStorageController::refuseCancel(int, IfArchiveCancelOperation* cmd)
{
    // Queued behind the operation it would cancel, it could only come after it.
    const QString reason = QObject::tr("ArchiveCancelOperation goes to the archive's status object %1: "
                                       "the storage object serves one operation at a time.")
                               .arg(m_statusObject);
    warning(QStringLiteral("%1 refused: %2").arg(QLatin1String(cmd->name()), reason));
    cmd->setError(IfCmdBase::NotSupported, reason);
}

void QArchiveStorageController::cancelOperation(int, IfArchiveCancelOperation* cmd)
{
    m_state.setCancelRequested(true);
    cmd->setResult(true);
}

void QArchiveStorageController::getStatus(int, IfArchiveGetStatus* cmd)
{
    QArchiveGetStatusRes& res = cmd->res();
    // While nothing records the status says why, not the archive's last notice; while the index owes
    // file changes, that.
    const QString problem = m_state.recordProblem();
    const QString owed = problem.isEmpty() ? m_state.indexProblem() : QString();
    res.status = !problem.isEmpty() ? problem : !owed.isEmpty() ? owed : m_state.message();
    res.path = m_state.path();
    res.isBusy = m_state.isBusy();
    res.isOpen = m_state.isOpen();
    res.isReadOnly = m_state.isReadOnly();
    res.isRecOk = m_state.isRecOk();
    res.time1 = m_state.time1();
    res.time2 = m_state.time2();
    res.archiveSize = m_state.archiveSize();
    res.freeBytes = m_state.freeBytes();
    res.freePercent = m_state.freePercent();
    cmd->setResult(true);
}
