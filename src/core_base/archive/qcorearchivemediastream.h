#pragma once

#include "core_utils/interfaces/ifmediastream.h"

#include <QtCore/QHash>
#include <QtCore/QMultiMap>
#include <QtCore/QString>

#include <memory>
#include <mutex>

class IfApp;
class IfTaskScheduler;

// The combination of every per-camera playback stream of one archive reader into the one stream the
// GUI's archive player drives: seek and play mode go out to every camera, a time-ordered map of the
// cameras' next frame times picks the leader (the camera whose frame is due next), and each step lets
// the leader deliver one frame. The reaction to a camera's state change runs on "mainThread".
//
// Two locks: m_opMutex serialises every operation that calls out (into the cameras and the observer),
// m_mutex guards the state and is never held while calling out, so a camera or the player may call
// back from any thread. A camera is never called once its unregistration has returned.
class QCoreArchiveMediaStream : public IfMediaStream, public IfMediaStreamObserver
{
public:
    QCoreArchiveMediaStream(IfApp* app, const QString& name);
    ~QCoreArchiveMediaStream() override;
    QCoreArchiveMediaStream(const QCoreArchiveMediaStream&) = delete;
    QCoreArchiveMediaStream& operator=(const QCoreArchiveMediaStream&) = delete;

    QString name() const override;
    bool registerObserver(IfMediaStreamObserver* observer) override;
    bool unregisterObserver(IfMediaStreamObserver* observer) override;
    bool hasObserver() const override;
    qint64 firstTime() const override;
    qint64 lastTime() const override;
    qint64 position() const override;
    void setPlayMode(int mode, int speed) override;
    int mode() const override;
    int speed() const override;
    bool seek(qint64 time) override;
    qint64 nextPosition() const override;
    bool next() override;

    // From a per-camera stream: queues the entry update on "mainThread" and returns at once.
    void stateChanged(IfMediaStream* stream, qint64 nextPosition) override;

    bool registerStream(IfMediaStream* stream);
    bool unregisterStream(IfMediaStream* stream);

    int streamCount() const;
    IfMediaStream* leader() const;

private:
    struct Entry
    {
        qint64 position = 0;
        qint64 nextPos = IfMediaStream::NotReady;
        bool reseek = false;
        // Whether m_nextPositions holds a key of this entry (a rebuild also inserts "not ready").
        bool inMap = false;
        // Tells a queued state task whether the stream it was queued for is still this registration.
        quint64 generation = 0;
    };
    struct Reading
    {
        IfMediaStream* stream;
        qint64 position;
        qint64 nextPosition;
    };
    // Shared with queued state tasks: cleared (under its lock) when the stream goes away.
    struct Life
    {
        std::mutex mutex;
        QCoreArchiveMediaStream* owner = nullptr;
    };
    class StateTask;

    static bool unknown(qint64 nextPosition)
    {
        return nextPosition == IfMediaStream::NothingToPlay || nextPosition == IfMediaStream::NotReady;
    }

    // Runs on "mainThread" for a state task whose stream may have gone meanwhile.
    void applyStateChange(IfMediaStream* stream, quint64 generation);
    // The rest take m_opMutex from their caller.
    QList<IfMediaStream*> streams() const;
    QList<Reading> read(const QList<IfMediaStream*>& streams) const;
    // The observer's call after the state change, or none (-3).
    qint64 rebuild();
    qint64 updateEntryLocked(IfMediaStream* stream, const Reading& reading, bool* becameReady);
    qint64 chooseLeaderLocked();
    void tell(qint64 nextPosition);

    static constexpr qint64 NoCall = -3;

    IfTaskScheduler* const m_mainThread;
    std::shared_ptr<Life> m_life;

    mutable std::recursive_mutex m_opMutex;
    mutable std::recursive_mutex m_mutex;
    QString m_name;
    qint64 m_position = -1;
    qint64 m_nextPosition = -1;
    int m_mode = 0;
    int m_speed = 1;
    IfMediaStream* m_leader = nullptr;
    bool m_seekPending = false;
    IfMediaStreamObserver* m_observer = nullptr;
    quint64 m_generation = 0;
    QHash<IfMediaStream*, Entry> m_streams;
    QMultiMap<qint64, IfMediaStream*> m_nextPositions;
};
