#include "qlprsnapshotsmanager.h"

#include "files/qwholefile.h"

#include "ifapplog.h"
#include "qassert.h"
#include "texts/qfilenames.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStorageInfo>

#include <cerrno>
#include <cstring>

namespace {

const QString LogSource = QStringLiteral("LPR Snapshots");
const QString LogCategory = QStringLiteral("Core");
constexpr int MaxLoadedScreenshots = 4;

bool isDayFolder(const QString& name)
{
    static const QRegularExpression day(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}$"));
    return day.match(name).hasMatch();
}

} // namespace

QLprSnapshotsManager::QLprSnapshotsManager(IfAppLog* log)
    : m_log(log)
    , m_freeSpace([](const QString& folder) { return QStorageInfo(folder).bytesAvailable(); })
{
}

QLprSnapshotsManager::~QLprSnapshotsManager() = default;

void QLprSnapshotsManager::setFolder(const QString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    QImagesManager::setFolder(path);
    m_listings.clear();
}

void QLprSnapshotsManager::setOwnsFolder(bool owns)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_ownsFolder = owns;
    m_listings.clear();
}

void QLprSnapshotsManager::setMinFreeSpace(qint64 bytes)
{
    // Under the lock: the limit is read by store on other threads.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_minFreeSpace = bytes;
    applyFreeSpaceRule();
}

qint64 QLprSnapshotsManager::minFreeSpace() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_minFreeSpace;
}

void QLprSnapshotsManager::setFreeSpaceSource(FreeSpaceSource source)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_freeSpace = std::move(source);
}

QString QLprSnapshotsManager::timeText(qint64 time)
{
    return QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz"));
}

QString QLprSnapshotsManager::dateFolder(qint64 time)
{
    return QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy.MM.dd"));
}

namespace {

QString baseNameAt(const QString& time, const QLprEvent& event)
{
    QString name = QStringLiteral("%1_%2_C%3").arg(time, qSafeFileName(event.licenceNo)).arg(qint64(event.source) + 1);
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString screenshotName(const QString& base, int index)
{
    return base + QStringLiteral("_screenshot") + QString::number(qint64(index) + 1) + QStringLiteral(".jpg");
}

} // namespace

// The day folder and the base name of an event, its time turned into local time once: every
// conversion looks the zone up again, and a store or load needs both names.
struct QLprSnapshotsManager::Names
{
    QString day;
    QString base;
};

QLprSnapshotsManager::Names QLprSnapshotsManager::namesOf(const QLprEvent& event)
{
    // Years 1 to 9999 (UTC) read the same at the offset in force then; any other time (from a
    // peer) is named one conversion at a time as ever.
    constexpr qint64 First = -62135596800000LL;
    constexpr qint64 Last = 253402300799999LL;
    if (event.time < First || event.time > Last)
        return { dateFolder(event.time), baseNameAt(timeText(event.time), event) };
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(event.time);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(event.time, Qt::OffsetFromUTC, local.offsetFromUtc());
    return { at.toString(QStringLiteral("yyyy.MM.dd")), baseNameAt(at.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz")), event) };
}

QString QLprSnapshotsManager::baseName(const QLprEvent& event)
{
    return namesOf(event).base;
}

QString QLprSnapshotsManager::fileName(const QLprEvent& event, int index)
{
    const Names names = namesOf(event);
    if (index < 0)
        return names.day + QLatin1Char('/') + names.base + QStringLiteral(".jpg");
    return names.day + QLatin1Char('/') + screenshotName(names.base, index);
}

bool QLprSnapshotsManager::mayExist(const QString& day, const QString& name)
{
    if (!m_ownsFolder)
        return true;
    auto it = m_listings.find(day);
    if (it == m_listings.end()) {
        const QDir dir(day.isEmpty() ? folder() : folder() + QLatin1Char('/') + day);
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        it = m_listings.insert(day, QSet<QString>(names.begin(), names.end()));
    }
    return it->contains(name);
}

bool QLprSnapshotsManager::write(const QString& day, const QString& name, const QByteArray& bytes, QString* failure)
{
    if (bytes.isEmpty() || !isPlainName(day) || !isPlainName(name))
        return false;
    const QString dayPath = folder() + QLatin1Char('/') + day;
    const QString path = dayPath + QLatin1Char('/') + name;
    // Whole or not there: a full disk never leaves a cut picture under the name. The day folder is
    // made when the first write finds it missing.
    QString reason;
    if (!QWholeFile::save(path, bytes, &reason)) {
        bool saved = false;
        if (!QFileInfo(dayPath).isDir()) {
            errno = 0;
            if (QDir().mkpath(dayPath))
                saved = QWholeFile::save(path, bytes, &reason);
            else
                reason = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
        }
        if (!saved) {
            if (failure && failure->isEmpty())
                *failure = QStringLiteral("Plate pictures cannot be saved: \"%1\": %2.").arg(path, reason);
            return false;
        }
    }
    auto listed = m_listings.find(day);
    if (listed != m_listings.end())
        listed->insert(name);
    return true;
}

bool QLprSnapshotsManager::read(const QString& day, const QString& name, QByteArray* bytes)
{
    if (isPlainName(day) && isPlainName(name) && mayExist(day, name)) {
        QFile file(folder() + QLatin1Char('/') + day + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly)) {
            *bytes = file.readAll();
            if (!bytes->isEmpty())
                return true;
        }
    }
    // An older layout kept the pictures in the images folder itself.
    return isPlainName(name) && mayExist(QString(), name) && QImagesManager::load(name, bytes);
}

void QLprSnapshotsManager::store(const QLprEvent& event)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const Names names = namesOf(event);
    QString failure;
    write(names.day, names.base + QStringLiteral(".jpg"), event.plateImg, &failure);
    for (int i = 0; i < event.screenshots.size(); ++i)
        write(names.day, screenshotName(names.base, i), event.screenshots.at(i), &failure);
    // Said once a cause: a full disk fails every event's store until it has room again.
    if (!failure.isEmpty() && failure != m_failure && m_log)
        m_log->warning(failure, LogSource, LogCategory);
    m_failure = failure;
    applyFreeSpaceRule();
}

QString QLprSnapshotsManager::failure() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_failure;
}

void QLprSnapshotsManager::load(QLprEvent& event, bool plate, bool screenshots)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!plate && !screenshots)
        return;
    const Names names = namesOf(event);
    if (plate) {
        QByteArray bytes;
        if (read(names.day, names.base + QStringLiteral(".jpg"), &bytes))
            event.plateImg = bytes;
    }
    if (screenshots) {
        for (int i = 0; i < MaxLoadedScreenshots; ++i) {
            QByteArray bytes;
            if (read(names.day, screenshotName(names.base, i), &bytes))
                event.screenshots << bytes;
        }
    }
}

void QLprSnapshotsManager::applyFreeSpaceRule()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_minFreeSpace <= 0 || !m_freeSpace)
        return;
    const qint64 missing = m_minFreeSpace - m_freeSpace(folder());
    if (missing > 0)
        cleanup(missing + CleanupMargin);
}

qint64 QLprSnapshotsManager::cleanup(qint64 sizeToRemove)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const QDir images(folder());
    Q_ASSERTL(sizeToRemove > 0);
    Q_ASSERTL(images.exists());
    if (m_log)
        m_log->info(QStringLiteral("Starting snapshots directory cleanup. At least %1 bytes should be removed.")
                        .arg(sizeToRemove),
            LogSource, LogCategory);
    // The images folder itself first, then its day folders oldest first; no other folder below it.
    QStringList folders { images.absolutePath() };
    QStringList days = images.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& day : days)
        if (isDayFolder(day))
            folders << images.absoluteFilePath(day);
    qint64 remaining = sizeToRemove;
    qint64 freed = 0;
    for (const QString& path : folders) {
        const qint64 f = removeImages(path, remaining);
        freed += f;
        if (f >= remaining)
            break;
        remaining -= f;
    }
    if (m_log)
        m_log->info(QStringLiteral("Cleanup finished. %1 bytes was freed.").arg(freed), LogSource, LogCategory);
    return freed;
}

qint64 QLprSnapshotsManager::removeImages(const QString& path, qint64 limit)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Listed again when next asked: what is deleted here is no longer there.
    m_listings.clear();
    const QDir dir(path);
    qint64 sum = 0;
    const QFileInfoList files = dir.entryInfoList(
        { QStringLiteral("*.png"), QStringLiteral("*.jpg") }, QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        if (sum >= limit)
            break;
        const qint64 size = file.size();
        if (QFile::remove(file.absoluteFilePath()))
            sum += size;
    }
    return sum;
}
