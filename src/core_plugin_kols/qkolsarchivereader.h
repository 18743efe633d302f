#pragma once

#include "interfaces/ifframe.h"
#include "qkolsarchivereaderbuffer.h"
#include "qkolsarchivereadercmd.h"

#include <QtCore/QList>
#include <mutex>
#include <QtCore/QString>

class IfApp;
class IfObjectProxy;
class QKolsArchiveReaderSource;

// Told when frames arrived or an error happened after a read had answered ReadWait.
class QKolsArchiveReaderObserver
{
public:
    virtual ~QKolsArchiveReaderObserver() = default;
    virtual void dataAvailable(QKolsArchiveReaderSource* reader) = 0;
};

// The reader of one recorded channel of a recording server as its archive connection (the on*
// operations) and its playback stream (the rest) see it.
class QKolsArchiveReaderSource
{
public:
    enum ReadResult {
        ReadFrame = 0,
        ReadWait = 1,
        ReadEnd = 2,
        ReadNoData = 3,
    };

    virtual void onConnected(bool connected) = 0;
    virtual void onSeekDone(int requestId) = 0;
    // Null: the server has no more recorded data.
    virtual void onFrame(int requestId, IfFrame* frame) = 0;
    virtual void onReadError() = 0;
    virtual ~QKolsArchiveReaderSource() = default;
    virtual void setObserver(QKolsArchiveReaderObserver* observer) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void setSize(int cx, int cy) = 0;
    virtual void seek(qint64 time, int flags) = 0;
    // ReadFrame with a reference for the caller in *out, ReadEnd with null, or ReadWait / ReadNoData.
    virtual int read(IfFrame** out) = 0;
    virtual void cancelWait() = 0;
};

// Reads the recorded frames of one stream of one camera, or the server's audio, through the archive
// connection's reader-command object: it asks for 99 frames at a time, pauses the server when enough
// is buffered, and numbers its seeks so that late answers to an earlier one are dropped.
// Every operation runs under one recursive mutex; commands and dataAvailable go out after it is
// released, in the order they were made, so neither neighbour is called under the reader's lock.
class QKolsArchiveReader : public QKolsArchiveReaderSource
{
public:
    enum State {
        StateClosed = 0,
        StateConnecting = 1,
        StateConnected = 2,
        StateSeeking = 3,
        StateReady = 4,
        StateError = 5,
    };

    static constexpr int RequestCount = 99;

    QKolsArchiveReader(IfApp* app, int channel, const QString& connection);
    ~QKolsArchiveReader() override;
    QKolsArchiveReader(const QKolsArchiveReader&) = delete;
    QKolsArchiveReader& operator=(const QKolsArchiveReader&) = delete;

    void onConnected(bool connected) override;
    void onSeekDone(int requestId) override;
    void onFrame(int requestId, IfFrame* frame) override;
    void onReadError() override;
    void setObserver(QKolsArchiveReaderObserver* observer) override;
    void open() override;
    void close() override;
    bool isOpen() const override;
    void setSize(int cx, int cy) override;
    void seek(qint64 time, int flags) override;
    int read(IfFrame** out) override;
    void cancelWait() override;

    int channel() const { return m_channel; }
    int state() const;
    int requestId() const;
    int pending() const;
    qint64 time() const;
    int bufferedFrames() const;

private:
    // Under the mutex: queues a command and does its bookkeeping.
    void queue(int command, int id = 0, int count = 0, qint64 time = 0, int flags = 0);
    // Under the mutex: the observer to tell after unlocking, when a read waits.
    QKolsArchiveReaderObserver* takeWaiter();
    void failLocked();
    // Without the mutex: sends the queued commands in order, then tells the observer.
    void flush(QKolsArchiveReaderObserver* wake = nullptr);

    // std::recursive_mutex, not QMutex: ThreadSanitizer does not see inside Qt.
    mutable std::recursive_mutex m_mutex;
    IfApp* m_app;
    int m_state = StateClosed;
    bool m_open = false;
    int m_cx = 0;
    int m_cy = 0;
    int m_channel;
    int m_flags = 0;
    int m_requestId = 0;
    qint64 m_time = 0;
    int m_pending = 0;
    bool m_waiting = false;
    // One reference, released by the destructor.
    IfObjectProxy* m_connection = nullptr;
    QKolsArchiveReaderBuffer m_frameBuffer;
    QKolsArchiveReaderObserver* m_observer = nullptr;

    // Commands made and not yet sent. One caller at a time drains it (m_flushing), so commands of two
    // threads reach the connection in the order they were made without a lock held while sending; a
    // connection handler that calls back into the reader leaves its commands to the running drain.
    QList<QKolsArchiveReaderCmdData> m_outbox;
    bool m_flushing = false;
};
