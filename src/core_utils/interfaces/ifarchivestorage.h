#pragma once

// The engine's side of an archive storage: the factory that makes storages and builders, the
// storage with its channel table, and the per-channel reader, timeline map reader and writer.
// Channels are named by archive channel names ("video..arch..0..kols.localarchive..3"); times are
// UTC milliseconds since 1970. Implemented over the Strongbox library by core_utils_kols.

#include "ifunknown.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

class IfFrame;
class IfArchiveStorage;

// How a storage or a builder reports to its user while it works. Called on the library's calling
// thread, which may be another than the user's: implementations must be thread-safe.
class IfArchiveStorageObserver
{
public:
    virtual ~IfArchiveStorageObserver() = default;

    // A progress or notice text; false asks the running library operation to stop.
    virtual bool progress(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
};

// The writer of one channel. Owned by its storage, which keeps one per channel; not
// reference-counted and not deletable through the interface.
class IfArchiveStorageWriter : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{47A172DD-B63B-4B2D-BD23-941DB852669F}")

    virtual QString channel() const = 0;
    virtual IfArchiveStorage* storage() const = 0;
    // True when the frame was queued for writing. The frame's extended data is kept with it as its
    // metadata block.
    virtual bool write(IfFrame* frame) = 0;
};

// Playback of one channel in time order. Owned by the caller, who destroys it before the storage.
class IfArchiveStorageReader : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{0E05F013-49FA-4A4E-A2B4-17154FA43E2D}")

    virtual QString channel() const = 0;
    virtual IfArchiveStorage* storage() const = 0;
    // direction: the library's reading direction (0 is refused).
    virtual bool seek(qint64 time, int direction) = 0;
    // The next frame with the caller's one reference.
    virtual bool read(IfFrame** out) = 0;
};

// The recording timeline of one channel as colours. Owned by the caller.
class IfArchiveStorageMapReader : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{B7178469-364C-44B7-806C-A4F323A8C29A}")

    virtual QString channel() const = 0;
    virtual IfArchiveStorage* storage() const = 0;
    // Fills every element of colours (its length is kept) with the ARGB colour of its share of
    // [from, to].
    virtual bool read(qint64 from, qint64 to, QVector<quint32>& colours) = 0;
    // A read since the last call passed over a file changed a moment ago (its end may still be
    // written): a read a moment later may colour less as recorded.
    virtual bool settling() { return false; }
};

// Creation and administration of archive locations: data paths and their sizes. One operation
// between begin and end at a time. Owned by its user.
class IfArchiveStorageBuilder : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{CE2E5192-9342-44C9-9ED6-AC6210E05B1D}")

    virtual bool begin(const QString& path, bool create, IfArchiveStorageObserver* observer) = 0;
    virtual bool end() = 0;
    virtual bool addPath(const QString& path) = 0;
    virtual bool deletePath(const QString& path) = 0;
    virtual bool setPathSize(const QString& path, qint64 sizeMb) = 0;
};

// One archive location opened for reading or writing, with the table that maps archive channel
// names to the library's channel numbers, and the display names of channels and devices.
class IfArchiveStorage : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{B976D7F4-63FE-4C80-B386-BBC7CA8EEA1A}")

    virtual bool open(const QString& path, bool readOnly, IfArchiveStorageObserver* observer) = 0;
    virtual void attach(const QString& path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual bool isReadOnly() = 0;
    // True only while the recorders' last picture reached its file.
    virtual bool isRecOk() = 0;
    // Why nothing is recorded, when the storage knows (no file to record into, an index that cannot
    // be written); empty while recording goes well or nothing was tried yet.
    virtual QString recordProblem() { return QString(); }
    // What the index owes while recording goes on (file changes held until its disk has room, or a
    // repair that waits for it); empty while it owes nothing.
    virtual QString indexProblem() { return QString(); }
    // An archive master file stands in the folder; needs no open storage.
    virtual bool exists(const QString& path) = 0;
    virtual QStringList devices() = 0;
    virtual void setDeviceName(const QString& device, const QString& name) = 0;
    virtual bool removeDevice(const QString& device) = 0;
    virtual QString deviceName(const QString& device) = 0;
    virtual QStringList channels() = 0;
    virtual QStringList channels(const QString& device) = 0;
    // number -1 takes the first free one; a channel already in the table keeps its number.
    virtual bool addChannel(const QString& name, const QString& description, int number) = 0;
    // Stops the channel's writing. A channel whose recordings the archive still holds keeps its
    // number and name until they are gone, so that no channel added later takes them as its own.
    virtual bool removeChannel(const QString& name) = 0;
    // The archive holds recorded files of the channel.
    virtual bool hasRecordings(const QString& name) = 0;
    virtual QString channelName(const QString& name) = 0;
    virtual bool hasChannel(const QString& name) = 0;
    // Readers and map readers belong to the caller; null for an unknown channel.
    virtual IfArchiveStorageMapReader* mapReader(const QString& name) = 0;
    virtual IfArchiveStorageReader* reader(const QString& name) = 0;
    // The storage's writer of the channel, owned by the storage; null for an unknown channel or a
    // storage that is not open for writing.
    virtual IfArchiveStorageWriter* writer(const QString& name) = 0;
    virtual qint64 time1() = 0;
    virtual qint64 time2() = 0;
    virtual qint64 archiveSize() = 0;
    virtual qint64 freeBytes() = 0;
    virtual int freePercent() = 0;
    virtual QString path() = 0;
    // Data path folder -> configured size in megabytes.
    virtual QMap<QString, qint64> locationPaths() = 0;
};

// Makes storages and builders; the caller destroys what it gets, before the factory.
class IfArchiveStorageFactory : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{658BC246-0728-48F5-95F1-6F6E22FB7A97}")

    // Null when the library is not available.
    virtual IfArchiveStorage* createStorage() = 0;
    virtual IfArchiveStorageBuilder* createBuilder() = 0;
};
