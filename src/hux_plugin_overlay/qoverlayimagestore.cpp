#include "qoverlayimagestore.h"

#include "files/qimagesmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "ifunknown.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtGui/QImageReader>

const QString QOverlayImageStore::GroupName = QStringLiteral("overlayImage");

QOverlayImageStore::QOverlayImageStore(IfSettingsManager* settings)
    : m_settings(settings)
    , m_maxPictureSize(QImagesManager::DefaultMaxPictureSide, QImagesManager::DefaultMaxPictureSide)
{
    // One decode at a time: pictures are few, and two large ones at once would hold twice the memory.
    m_pool.setMaxThreadCount(1);
    m_runner = [this](std::function<void()> job) { m_pool.start(std::move(job)); };
}

QOverlayImageStore::~QOverlayImageStore()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void QOverlayImageStore::setRunner(Runner runner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runner = std::move(runner);
}

bool QOverlayImageStore::waitForDecodes(int msecs) { return m_pool.waitForDone(msecs); }

void QOverlayImageStore::reset(Entry& entry)
{
    entry.picture = QImage();
    entry.state = State::Idle;
    entry.serial = ++m_serial;
}

QMap<QString, QString> QOverlayImageStore::pathsFrom(const QVariantHash& values)
{
    QMap<QString, QString> paths;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // A hand-edited value of another type names no file.
        if (it.value().type() != QVariant::String)
            continue;
        const QString path = it.value().toString();
        // A key with a slash is no area's key, and the settings would write it back as another key
        // (a trailing "/" dropped onto an existing one), losing an entry.
        if (it.key().contains(QLatin1Char('/')) || it.key().contains(QLatin1Char('\\')))
            continue;
        if (!it.key().isEmpty() && !path.isEmpty())
            paths.insert(it.key(), path);
    }
    return paths;
}

void QOverlayImageStore::load()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    IfSettings* group = nullptr;
    if (!m_settings || !m_settings->group(GroupName, &group) || !group)
        return;
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(group);
    const QMap<QString, QString> paths = pathsFrom(group->values());
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        Entry& entry = m_entries[it.key()];
        entry.path = it.value();
        reset(entry);
    }
}

void QOverlayImageStore::setImagePath(const QString& key, const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (key.isEmpty()) {
        m_entries.remove(key);
    } else {
        Entry& entry = m_entries[key];
        entry.path = path;
        reset(entry);
    }
    QVariantHash values;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        if (!it->path.isEmpty())
            values.insert(it.key(), it->path);
    }
    IfSettings* group = nullptr;
    if (!m_settings || !m_settings->group(GroupName, &group) || !group)
        return;
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(group);
    group->removeAll();
    group->setValues(values);
    group->sync();
}

QString QOverlayImageStore::imagePath(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.value(key).path;
}

QMap<QString, QString> QOverlayImageStore::paths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QMap<QString, QString> out;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        if (!it->path.isEmpty())
            out.insert(it.key(), it->path);
    }
    return out;
}

void QOverlayImageStore::setMaxPictureSize(const QSize& size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxPictureSize = size;
    // What the old bound refused is tried again under the new one.
    for (Entry& entry : m_entries)
        if (entry.state == State::Failed)
            reset(entry);
}

void QOverlayImageStore::setMaxTotalBytes(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxTotalBytes = bytes;
    for (Entry& entry : m_entries)
        if (entry.state == State::NoRoom)
            entry.state = State::Idle;
}

qint64 QOverlayImageStore::heldBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    qint64 bytes = 0;
    for (const Entry& entry : m_entries)
        bytes += entry.picture.sizeInBytes();
    return bytes;
}

qint64 QOverlayImageStore::bytesInUse(const QString& except) const
{
    qint64 bytes = 0;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        if (it.key() != except && m_users.value(it.key()) > 0)
            bytes += it->picture.sizeInBytes();
    return bytes;
}

void QOverlayImageStore::dropUnused(const QString& except)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it.key() != except && m_users.value(it.key()) == 0 && !it->picture.isNull())
            reset(*it);
}

void QOverlayImageStore::retain(const QString& key)
{
    if (key.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_users[key];
}

void QOverlayImageStore::release(const QString& key)
{
    if (key.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto users = m_users.find(key);
    if (users == m_users.end() || --*users > 0)
        return;
    m_users.erase(users);
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->picture.isNull())
        return;
    reset(*it);
    for (Entry& entry : m_entries)
        if (entry.state == State::NoRoom)
            entry.state = State::Idle;
}

bool QOverlayImageStore::pending(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.constFind(key);
    return it != m_entries.constEnd() && it->state == State::Decoding;
}

QSize QOverlayImageStore::maxPictureSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxPictureSize;
}

QImage QOverlayImageStore::decode(QIODevice* device, const QSize& max, QString* error, qint64 maxBytes, bool* noRoom)
{
    QImageReader reader(device);
    reader.setAutoTransform(false);
    const QSize size = QImagesManager::declaredSize(reader);
    // The header's size first: a huge picture is never allocated.
    if (!size.isValid() || size.isEmpty() || size.width() > max.width() || size.height() > max.height()) {
        if (error)
            *error = size.isValid() ? QStringLiteral("picture of %1x%2 above %3x%4")
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(max.width())
                                          .arg(max.height())
                                    : QStringLiteral("no picture size");
        return QImage();
    }
    if (maxBytes >= 0 && qint64(size.width()) * size.height() * 4 > maxBytes) {
        if (noRoom)
            *noRoom = true;
        if (error)
            *error = QStringLiteral("picture of %1x%2 above the %3 bytes left for overlay pictures")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(maxBytes);
        return QImage();
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull() || picture.width() > max.width()
        || picture.height() > max.height()) {
        if (error)
            *error = reader.errorString();
        return QImage();
    }
    if (picture.format() != QImage::Format_RGBA8888)
        picture = picture.convertToFormat(QImage::Format_RGBA8888);
    return picture;
}

std::function<void()> QOverlayImageStore::decodeJob(const QString& key, Entry& entry)
{
    entry.state = State::Decoding;
    const quint64 serial = entry.serial;
    const QString path = entry.path;
    const QSize max = m_maxPictureSize;
    // Room for it beside the pictures displays show; those nobody shows go when it arrives.
    const qint64 room = m_maxTotalBytes - bytesInUse(key);
    return [this, key, serial, path, max, room] {
        QString error;
        QImage picture;
        bool noRoom = false;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            picture = decode(&file, max, &error, room, &noRoom);
        else
            error = file.errorString();
        finish(key, serial, std::move(picture), error, noRoom);
    };
}

void QOverlayImageStore::finish(
    const QString& key, quint64 serial, QImage picture, const QString& error, bool noRoom)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    // Set again, deleted or reloaded meanwhile: that picture is no longer asked for.
    if (it == m_entries.end() || it->serial != serial || it->state != State::Decoding)
        return;
    // No room beside the pictures shown: not for good, the first use after a picture went tries again.
    if (noRoom || (!picture.isNull() && bytesInUse(key) + picture.sizeInBytes() > m_maxTotalBytes)) {
        qWarning() << "Overlay image" << it->path << "refused: the overlay pictures would hold more than"
                   << m_maxTotalBytes << "bytes";
        it->state = State::NoRoom;
        return;
    }
    if (picture.isNull()) {
        qWarning() << "Overlay image" << it->path << "refused:" << error;
        it->state = State::Failed;
        return;
    }
    dropUnused(key);
    it->picture = std::move(picture);
    it->state = State::Done;
}

QImage QOverlayImageStore::image(const QString& key, bool* pending)
{
    std::function<void()> job;
    Runner runner;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end() && it->state == State::Idle && !it->path.isEmpty()) {
            job = decodeJob(key, *it);
            runner = m_runner;
        }
    }
    if (job)
        runner(std::move(job));
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.constFind(key);
    if (pending)
        *pending = it != m_entries.constEnd() && it->state == State::Decoding;
    return it != m_entries.constEnd() ? it->picture : QImage();
}
