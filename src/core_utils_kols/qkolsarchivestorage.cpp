#include "qkolsarchivestorage.h"

#include "capplogwrapper.h"
#include "cframeallocatorwrapper.h"
#include "cprogresscallbackwrapper.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "qkolsstorageadapters.h"
#include "qkolsutils.h"
#include "texts/qtimestamp.h"

#include <strongbox/sbarchive.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>

#include <algorithm>
#include <cstring>

namespace {

// The library's folder buffers: 260 bytes with the terminator.
constexpr int FolderBuffer = 260;

bool checkName(const QString& channel) { return QKolsChannelTable::checkName(channel); }

QString deviceOf(const QString& channel)
{
    QChannelInfo info;
    return info.parse(channel) ? info.device : QString();
}

QString tr(const char* text) { return QCoreApplication::translate("QKolsArchiveStorage", text); }

} // namespace

QKolsArchiveStorage::QKolsArchiveStorage(
    IArchiveStorage* storage, CFrameAllocatorWrapper* allocator, CAppLogWrapper* log)
    : m_log(log)
    , m_storage(storage)
    , m_allocator(allocator)
    , m_table([log](const QString& text) {
        if (log)
            log->Write(0, text.toLatin1().constData(), nullptr, nullptr);
    })
{
}

QKolsArchiveStorage::~QKolsArchiveStorage()
{
    close();
    m_table.clear();
    if (m_storage)
        m_storage->Release();
}

bool QKolsArchiveStorage::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorage, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QKolsArchiveStorage::open(const QString& path, bool readOnly, IfArchiveStorageObserver* observer)
{
    Q_ASSERTL(m_storage);
    Q_ASSERTL(observer);
    if (!m_storage || m_storage->IsOpen())
        return false;
    m_observer = observer;
    m_progress = std::make_unique<CProgressCallbackWrapper>(observer, tr("Progress:"));
    const QByteArray folder = QFile::encodeName(path);
    // Read-only opens skip the library's check, which would rebuild a broken index inside the folder:
    // such a folder is reported as broken and left as it is.
    int status = m_storage->Open(folder.constData(), readOnly ? 1 : 0, readOnly ? 0 : 1, 1, m_progress.get(), m_log, 0);
    // A folder without a master file, such as a backup, is read as bare media files.
    if (readOnly && status == -2)
        status = m_storage->OpenData(folder.constData(), 1, m_progress.get(), m_log);
    if (status == 0) {
        attach(path);
        if (m_observer)
            m_observer->progress(tr("Archive open"));
        return true;
    }
    if (m_observer)
        m_observer->error(archiveErrorText(status));
    return false;
}

void QKolsArchiveStorage::attach(const QString& path)
{
    if (!Q_ASSERTL(m_storage && m_storage->IsOpen()))
        return;
    QMutexLocker lock(&m_mutex);
    m_path = path;
    IArchiveStatistics* statistics = m_storage->Statistics();
    m_table.load(m_path, [statistics] { return statistics ? statistics->ChannelMask() : 0u; });
}

void QKolsArchiveStorage::close()
{
    {
        QMutexLocker lock(&m_mutex);
        m_writers.clear();
    }
    if (m_storage && m_storage->IsOpen()) {
        m_storage->Close();
        if (m_observer)
            m_observer->progress(tr("Archive closed."));
        m_observer = nullptr;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_table.clearChannels();
    }
    m_progress.reset();
}

bool QKolsArchiveStorage::isOpen() { return m_storage && m_storage->IsOpen() != 0; }

bool QKolsArchiveStorage::isReadOnly() { return m_storage && m_storage->IsReadOnly() != 0; }

namespace {

// The library's write state: 1 a picture written, 0 none yet, negative why the last was not.
int writeState(IArchiveStorage* storage)
{
    IArchiveRecord* record = storage ? storage->Record() : nullptr;
    return record ? record->GetWriteState() : 0;
}

} // namespace

bool QKolsArchiveStorage::isRecOk() { return writeState(m_storage) == 1; }

QString QKolsArchiveStorage::recordProblem()
{
    if (!isOpen())
        return QString();
    switch (writeState(m_storage)) {
    case -1:
        return tr("Recording stopped: the archive index cannot be written (is its disk full?) and holds as many "
                  "file changes as it may.");
    case -2:
        return tr("Recording stopped: no media file could be taken to record into (a path smaller than one file, "
                  "every file protected, or a file that could not be renamed).");
    case -3:
        return tr("Recording stopped: a media file could not be written.");
    case -4:
        return tr("Recording stopped: the archive index cannot be written (is its disk full?) and every file of "
                  "the path waits for it: the path holds too few files to record on until the index can be "
                  "written.");
    default:
        return QString();
    }
}

QString QKolsArchiveStorage::indexProblem()
{
    IArchiveRecord* record = isOpen() ? m_storage->Record() : nullptr;
    switch (record ? record->GetIndexState() : 0) {
    case 1:
        return tr("Recording goes on, but the archive index cannot be written (is its disk full?): file changes "
                  "are held until it can.");
    case 2:
        return tr("Recording goes on, but the archive index missed file changes and waits for room on its disk to "
                  "be repaired: the files recorded meanwhile are listed once it is.");
    default:
        return QString();
    }
}

bool QKolsArchiveStorage::exists(const QString& path)
{
    return QFileInfo(QDir(QDir::fromNativeSeparators(path)).filePath(QStringLiteral("archive.vini"))).isFile();
}

QStringList QKolsArchiveStorage::devices()
{
    QStringList out;
    for (const QString& channel : channels()) {
        const QString device = deviceOf(channel);
        if (!out.contains(device))
            out.append(device);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void QKolsArchiveStorage::save()
{
    if (!m_path.isEmpty() && !m_table.save(m_path) && m_log)
        m_log->warning(0, "Can't write channels.ini", nullptr, QFile::encodeName(m_path).constData());
}

void QKolsArchiveStorage::setDeviceName(const QString& device, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    if (!isOpen())
        return;
    m_table.setDeviceName(device, name);
    save();
}

bool QKolsArchiveStorage::removeDevice(const QString& device)
{
    QMutexLocker lock(&m_mutex);
    if (!isOpen() || !m_table.removeDevice(device))
        return false;
    save();
    return true;
}

QString QKolsArchiveStorage::deviceName(const QString& device)
{
    QMutexLocker lock(&m_mutex);
    return m_table.deviceName(device);
}

QStringList QKolsArchiveStorage::channels()
{
    QMutexLocker lock(&m_mutex);
    return m_table.names();
}

QStringList QKolsArchiveStorage::channels(const QString& device)
{
    QStringList out;
    for (const QString& channel : channels())
        if (deviceOf(channel) == device)
            out.append(channel);
    std::sort(out.begin(), out.end());
    return out;
}

bool QKolsArchiveStorage::addChannel(const QString& channel, const QString& description, int number)
{
    QMutexLocker lock(&m_mutex);
    if (!Q_ASSERTL(checkName(channel)) || !isOpen())
        return false;
    if (!m_table.add(channel, description, number))
        return false;
    save();
    return true;
}

bool QKolsArchiveStorage::removeChannel(const QString& channel)
{
    QMutexLocker lock(&m_mutex);
    Q_ASSERTL(checkName(channel));
    m_writers.erase(channel);
    if (!isOpen() || !m_table.contains(channel))
        return false;
    // A number that still holds recordings is kept with them: the first free number of a channel
    // added later would be this one, and that channel would play them back as its own.
    if (!recorded(channel)) {
        m_table.remove(channel);
        save();
    }
    return true;
}

bool QKolsArchiveStorage::recorded(const QString& channel)
{
    IArchiveChannel* library = libraryChannel(channel);
    return library && library->IsEmpty() == 0;
}

bool QKolsArchiveStorage::hasRecordings(const QString& channel)
{
    QMutexLocker lock(&m_mutex);
    Q_ASSERTL(checkName(channel));
    return isOpen() && recorded(channel);
}

QString QKolsArchiveStorage::channelName(const QString& channel)
{
    QMutexLocker lock(&m_mutex);
    Q_ASSERTL(checkName(channel));
    return m_table.channel(channel).name;
}

bool QKolsArchiveStorage::hasChannel(const QString& channel)
{
    QMutexLocker lock(&m_mutex);
    Q_ASSERTL(checkName(channel));
    return m_table.contains(channel);
}

IArchiveChannel* QKolsArchiveStorage::libraryChannel(const QString& channel)
{
    if (!m_storage || !m_table.contains(channel))
        return nullptr;
    return m_storage->Channel(m_table.channel(channel).number);
}

IfArchiveStorageMapReader* QKolsArchiveStorage::mapReader(const QString& channel)
{
    QMutexLocker lock(&m_mutex);
    Q_ASSERTL(checkName(channel));
    IArchiveChannel* library = libraryChannel(channel);
    IArchiveMapReader* reader = nullptr;
    // The library's answer is not a success flag: what it hands out is.
    if (library)
        library->CreateMapReader(&reader, 1);
    if (!reader)
        return nullptr;
    // The adapter takes over the creation reference.
    return new QKolsStorageMapReader(this, channel, reader);
}

IfArchiveStorageReader* QKolsArchiveStorage::reader(const QString& channel)
{
    QMutexLocker lock(&m_mutex);
    Q_ASSERTL(checkName(channel));
    IArchiveChannel* library = libraryChannel(channel);
    IArchiveReader* reader = nullptr;
    if (library)
        library->CreateReader(&reader, 1);
    if (!reader)
        return nullptr;
    return new QKolsStorageReader(this, channel, reader, m_allocator);
}

IfArchiveStorageWriter* QKolsArchiveStorage::writer(const QString& channel)
{
    QMutexLocker lock(&m_mutex);
    Q_ASSERTL(checkName(channel));
    if (!isOpen() || isReadOnly())
        return nullptr;
    auto cached = m_writers.find(channel);
    if (cached != m_writers.end())
        return cached->second.get();
    IArchiveChannel* library = libraryChannel(channel);
    IArchiveWriter* writer = library ? library->Writer() : nullptr;
    if (!writer)
        return nullptr;
    auto& slot = m_writers[channel];
    slot = std::make_unique<QKolsStorageWriter>(this, channel, writer, m_allocator);
    return slot.get();
}

namespace {

// Values below 1900-01-01 are no recording time (free preallocated files carry serial numbers
// there); the library no longer answers them, but a host keeps its guard for older libraries.
qint64 engineTime(int64_t fileTime)
{
    return fileTime < strongbox::FirstRealTime ? 0 : QTimestamp::fromWindowsTime(fileTime);
}

} // namespace

qint64 QKolsArchiveStorage::time1()
{
    IArchiveStatistics* s = m_storage ? m_storage->Statistics() : nullptr;
    if (!s)
        return 0;
    // The oldest picture of a repeated hour is an instant of the pass the library read it in.
    const int64_t fileTime = s->OldestTime();
    const qint64 wall = QTimestamp::windowsTimeToLocal(fileTime);
    if (fileTime >= strongbox::FirstRealTime && QTimestamp::isRepeatedLocalTime(wall) && s->OldestInLaterPass())
        return QTimestamp::localToUtc(wall, QTimestamp::RepeatedHour::Later);
    return engineTime(fileTime);
}

qint64 QKolsArchiveStorage::time2()
{
    IArchiveStatistics* s = m_storage ? m_storage->Statistics() : nullptr;
    const int64_t fileTime = s ? s->NewestTime() : 0;
    const qint64 wall = QTimestamp::windowsTimeToLocal(fileTime);
    if (fileTime >= strongbox::FirstRealTime && QTimestamp::isRepeatedLocalTime(wall)) {
        // The pass its files tell; where they do not, the second once it has begun: nothing
        // recorded is in the future.
        const int pass = s->NewestInLaterPass();
        const qint64 later = QTimestamp::localToUtc(wall, QTimestamp::RepeatedHour::Later);
        if (pass == 1 || (pass < 0 && later <= QTimestamp::now()))
            return later;
        return QTimestamp::localToUtc(wall, QTimestamp::RepeatedHour::Earlier);
    }
    return engineTime(fileTime);
}

qint64 QKolsArchiveStorage::archiveSize()
{
    IArchiveStatistics* s = m_storage ? m_storage->Statistics() : nullptr;
    return s ? s->TotalBytes() : 0;
}

qint64 QKolsArchiveStorage::freeBytes()
{
    IArchiveStatistics* s = m_storage ? m_storage->Statistics() : nullptr;
    return s ? s->FreeBytes() : 0;
}

int QKolsArchiveStorage::freePercent()
{
    IArchiveStatistics* s = m_storage ? m_storage->Statistics() : nullptr;
    return s ? s->FreePercent() : 0;
}

QString QKolsArchiveStorage::path() { return m_path; }

QMap<QString, qint64> QKolsArchiveStorage::locationPaths()
{
    QMap<QString, qint64> out;
    IArchiveLocation* location = m_storage ? m_storage->Location(0) : nullptr;
    IArchiveLocationPaths* paths = location ? location->Paths() : nullptr;
    if (!paths)
        return out;
    for (int i = 0, n = paths->Count(); i < n; ++i) {
        char buffer[FolderBuffer] = {};
        paths->Folder(i, buffer);
        buffer[FolderBuffer - 1] = 0;
        const size_t length = std::strlen(buffer);
        // A folder that fills the buffer may have been cut: a wrong folder is worse than none.
        if (length >= size_t(FolderBuffer - 1)) {
            if (m_log)
                m_log->warning(0, "Location path too long", nullptr, buffer);
            continue;
        }
        out.insert(QFile::decodeName(QByteArray(buffer, int(length))), paths->Size(i));
    }
    return out;
}
