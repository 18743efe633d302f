#include "qlprsnapshotsmanager.h"

#include "ifapplog.h"
#include "qassert.h"
#include "texts/qfilenames.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStorageInfo>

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

QString QLprSnapshotsManager::baseName(const QLprEvent& event)
{
    QString name = QStringLiteral("%1_%2_C%3")
                       .arg(timeText(event.time), qSafeFileName(event.licenceNo))
                       .arg(qint64(event.source) + 1);
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString QLprSnapshotsManager::fileName(const QLprEvent& event, int index)
{
    if (index < 0)
        return QStringLiteral("%1/%2.jpg").arg(dateFolder(event.time), baseName(event));
    return QStringLiteral("%1/%2_screenshot%3.jpg").arg(dateFolder(event.time), baseName(event)).arg(qint64(index) + 1);
}

bool QLprSnapshotsManager::write(const QString& relative, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    const QString day = relative.section(QLatin1Char('/'), 0, 0);
    const QString name = relative.section(QLatin1Char('/'), 1);
    if (!isPlainName(day) || !isPlainName(name))
        return false;
    QFile file(QDir(folder()).filePath(day + QLatin1Char('/') + name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool QLprSnapshotsManager::read(const QString& relative, QByteArray* bytes)
{
    const QString day = relative.section(QLatin1Char('/'), 0, 0);
    const QString name = relative.section(QLatin1Char('/'), 1);
    if (isPlainName(day) && isPlainName(name)) {
        QFile file(QDir(folder()).filePath(day + QLatin1Char('/') + name));
        if (file.open(QIODevice::ReadOnly)) {
            *bytes = file.readAll();
            if (!bytes->isEmpty())
                return true;
        }
    }
    // An older layout kept the pictures in the images folder itself.
    return QImagesManager::load(name, bytes);
}

void QLprSnapshotsManager::store(const QLprEvent& event)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const QString day = dateFolder(event.time);
    if (isPlainName(day))
        QDir(folder()).mkpath(day);
    write(fileName(event, -1), event.plateImg);
    for (int i = 0; i < event.screenshots.size(); ++i)
        write(fileName(event, i), event.screenshots.at(i));
    applyFreeSpaceRule();
}

void QLprSnapshotsManager::load(QLprEvent& event, bool plate, bool screenshots)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (plate) {
        QByteArray bytes;
        if (read(fileName(event, -1), &bytes))
            event.plateImg = bytes;
    }
    if (screenshots) {
        for (int i = 0; i < MaxLoadedScreenshots; ++i) {
            QByteArray bytes;
            if (read(fileName(event, i), &bytes))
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
