#pragma once

// The engine's reader, timeline map reader, writer and builder over the storage library's objects.
// Times cross as local wall-clock file times, paths as 8-bit file names.

#include "interfaces/ifarchivestorage.h"

#include <QtCore/QString>

#include <memory>

class CAppLogWrapper;
class CFrameAllocatorWrapper;
class CProgressCallbackWrapper;
class IArchiveBuilder;
class IArchiveMapReader;
class IArchiveReader;
class IArchiveWriter;

// Playback of one channel. Holds the one reference of the library reader it is given.
class QKolsStorageReader final : public IfArchiveStorageReader
{
public:
    QKolsStorageReader(IfArchiveStorage* storage, const QString& channel, IArchiveReader* reader,
        CFrameAllocatorWrapper* allocator);
    ~QKolsStorageReader() override;
    QKolsStorageReader(const QKolsStorageReader&) = delete;
    QKolsStorageReader& operator=(const QKolsStorageReader&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString channel() const override { return m_channel; }
    IfArchiveStorage* storage() const override { return m_storage; }
    bool seek(qint64 time, int direction) override;
    bool read(IfFrame** out) override;

private:
    IfArchiveStorage* const m_storage;
    const QString m_channel;
    IArchiveReader* const m_reader;
    CFrameAllocatorWrapper* const m_allocator;
};

// The timeline of one channel. Holds the one reference of the library map reader it is given.
class QKolsStorageMapReader final : public IfArchiveStorageMapReader
{
public:
    QKolsStorageMapReader(IfArchiveStorage* storage, const QString& channel, IArchiveMapReader* reader);
    ~QKolsStorageMapReader() override;
    QKolsStorageMapReader(const QKolsStorageMapReader&) = delete;
    QKolsStorageMapReader& operator=(const QKolsStorageMapReader&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString channel() const override { return m_channel; }
    IfArchiveStorage* storage() const override { return m_storage; }
    bool read(qint64 from, qint64 to, QVector<quint32>& colours) override;
    bool settling() override;

    // The colour of one bucket's flag byte, tested in this order: alternate recording only, alarm,
    // further mark, recorded video, nothing.
    static quint32 colour(quint8 flags);

private:
    bool readFlags(qint64 from, qint64 to, uint8_t* flags, int n);

    IfArchiveStorage* const m_storage;
    const QString m_channel;
    IArchiveMapReader* const m_reader;
};

// Recording of one channel; the storage owns it. Adds its own reference to the library writer.
class QKolsStorageWriter final : public IfArchiveStorageWriter
{
public:
    QKolsStorageWriter(IfArchiveStorage* storage, const QString& channel, IArchiveWriter* writer,
        CFrameAllocatorWrapper* allocator);
    ~QKolsStorageWriter() override;
    QKolsStorageWriter(const QKolsStorageWriter&) = delete;
    QKolsStorageWriter& operator=(const QKolsStorageWriter&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    QString channel() const override { return m_channel; }
    IfArchiveStorage* storage() const override { return m_storage; }
    bool write(IfFrame* frame) override;

private:
    const QString m_channel;
    IfArchiveStorage* const m_storage;
    IArchiveWriter* const m_writer;
    CFrameAllocatorWrapper* const m_allocator;
};

// Creation and administration of archive locations. Owns the one reference of the library builder
// it is given (null makes every operation fail).
class QKolsArchiveStorageBuilder final : public IfArchiveStorageBuilder
{
public:
    QKolsArchiveStorageBuilder(CAppLogWrapper* log, IArchiveBuilder* builder);
    ~QKolsArchiveStorageBuilder() override;
    QKolsArchiveStorageBuilder(const QKolsArchiveStorageBuilder&) = delete;
    QKolsArchiveStorageBuilder& operator=(const QKolsArchiveStorageBuilder&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool begin(const QString& path, bool create, IfArchiveStorageObserver* observer) override;
    bool end() override;
    bool addPath(const QString& path) override;
    bool deletePath(const QString& path) override;
    bool setPathSize(const QString& path, qint64 sizeMb) override;

private:
    bool finish(int status);

    CAppLogWrapper* const m_log;
    IArchiveBuilder* const m_builder;
    IfArchiveStorageObserver* m_observer = nullptr;
    std::unique_ptr<CProgressCallbackWrapper> m_progress;
};
