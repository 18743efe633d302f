#include "qkolsstorageadapters.h"

#include "capplogwrapper.h"
#include "cframeallocatorwrapper.h"
#include "cprogresscallbackwrapper.h"
#include "qkolsutils.h"
#include "texts/qtimestamp.h"

#include <strongbox/sbarchive.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

QKolsStorageReader::QKolsStorageReader(
    IfArchiveStorage* storage, const QString& channel, IArchiveReader* reader, CFrameAllocatorWrapper* allocator)
    : m_storage(storage)
    , m_channel(channel)
    , m_reader(reader)
    , m_allocator(allocator)
{
}

QKolsStorageReader::~QKolsStorageReader()
{
    if (m_reader)
        m_reader->Release();
}

bool QKolsStorageReader::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageReader, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QKolsStorageReader::seek(qint64 time, int direction)
{
    if (!m_reader || m_reader->SetDirection(direction) == 0)
        return false;
    return m_reader->Seek(QTimestamp::toWindowsTime(time)) != 0;
}

bool QKolsStorageReader::read(IfFrame** out)
{
    if (!m_reader || !out)
        return false;
    IFrame* frame = nullptr;
    if (!m_reader->ReadFrame(&frame) || !frame)
        return false;
    const bool ok = fromArchiveFrame(m_allocator ? m_allocator->engineAllocator() : nullptr, frame, out);
    frame->Release();
    return ok;
}

QKolsStorageMapReader::QKolsStorageMapReader(
    IfArchiveStorage* storage, const QString& channel, IArchiveMapReader* reader)
    : m_storage(storage)
    , m_channel(channel)
    , m_reader(reader)
{
}

QKolsStorageMapReader::~QKolsStorageMapReader()
{
    if (m_reader)
        m_reader->Release();
}

bool QKolsStorageMapReader::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageMapReader, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

quint32 QKolsStorageMapReader::colour(quint8 flags)
{
    if (flags & 0x20)
        return 0xFF80A400u;
    if (flags & 0x80)
        return 0xFFFF0000u;
    if (flags & 0x40)
        return 0xFFFFFF00u;
    if (flags & 0x0F)
        return 0xFF00FF00u;
    return 0xFF0000FFu;
}

bool QKolsStorageMapReader::read(qint64 from, qint64 to, QVector<quint32>& colours)
{
    if (!m_reader)
        return false;
    const int n = colours.size();
    QByteArray flags(n, '\0');
    if (!m_reader->Read(QTimestamp::toWindowsTime(from), QTimestamp::toWindowsTime(to),
            reinterpret_cast<uint8_t*>(flags.data()), n))
        return false;
    for (int i = 0; i < n; ++i)
        colours[i] = colour(quint8(flags[i]));
    return true;
}

QKolsStorageWriter::QKolsStorageWriter(
    IfArchiveStorage* storage, const QString& channel, IArchiveWriter* writer, CFrameAllocatorWrapper* allocator)
    : m_channel(channel)
    , m_storage(storage)
    , m_writer(writer)
    , m_allocator(allocator)
{
    if (m_writer)
        m_writer->AddRef();
}

QKolsStorageWriter::~QKolsStorageWriter()
{
    if (m_writer)
        m_writer->Release();
}

bool QKolsStorageWriter::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageWriter, IfUnknownInterface>(this, iid, out);
}

bool QKolsStorageWriter::write(IfFrame* frame)
{
    if (!m_writer)
        return false;
    IFrame* library = nullptr;
    if (!toArchiveFrame(m_allocator, frame, &library))
        return false;
    const bool queued = m_writer->Write(library) != 0;
    library->Release();
    return queued;
}

QKolsArchiveStorageBuilder::QKolsArchiveStorageBuilder(CAppLogWrapper* log, IArchiveBuilder* builder)
    : m_log(log)
    , m_builder(builder)
{
}

QKolsArchiveStorageBuilder::~QKolsArchiveStorageBuilder()
{
    if (!m_builder)
        return;
    if (m_builder->IsOpen())
        m_builder->Close();
    m_builder->SetProgress(nullptr);
    m_progress.reset();
    m_builder->Release();
}

bool QKolsArchiveStorageBuilder::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageBuilder, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QKolsArchiveStorageBuilder::begin(const QString& path, bool create, IfArchiveStorageObserver* observer)
{
    if (!m_builder)
        return false;
    end();
    m_observer = observer;
    m_progress = std::make_unique<CProgressCallbackWrapper>(
        observer, QCoreApplication::translate("QKolsArchiveStorageBuilder", "Archive build progress:"));
    m_builder->SetProgress(m_progress.get());
    const int status = m_builder->Open(QFile::encodeName(path).constData(), create ? 1 : 0, m_log);
    if (status == 0) {
        m_builder->SetPreallocated(1);
        return true;
    }
    m_builder->SetProgress(nullptr);
    m_progress.reset();
    m_observer = nullptr;
    return false;
}

bool QKolsArchiveStorageBuilder::end()
{
    if (!m_builder || !m_builder->IsOpen())
        return false;
    m_builder->Close();
    m_builder->SetProgress(nullptr);
    m_progress.reset();
    m_observer = nullptr;
    return true;
}

bool QKolsArchiveStorageBuilder::finish(int status)
{
    if (status == 0)
        return true;
    if (m_observer)
        m_observer->error(archiveErrorText(status));
    return false;
}

bool QKolsArchiveStorageBuilder::addPath(const QString& path)
{
    return m_builder && finish(m_builder->AddPath(QFile::encodeName(path).constData()));
}

bool QKolsArchiveStorageBuilder::deletePath(const QString& path)
{
    return m_builder && finish(m_builder->DeletePath(QFile::encodeName(path).constData()));
}

bool QKolsArchiveStorageBuilder::setPathSize(const QString& path, qint64 sizeMb)
{
    return m_builder && finish(m_builder->SetPathSize(QFile::encodeName(path).constData(), sizeMb, 1));
}
