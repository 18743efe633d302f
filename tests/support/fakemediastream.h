#pragma once

#include "core_utils/interfaces/ifmediastream.h"

#include <QtCore/QList>

#include <mutex>

// A per-camera playback stream the test drives: it answers the positions the test sets, records seeks
// and play modes, and reports to its observer when the test says so. next() moves the position to the
// next position and the next position on by step (0 leaves it). Thread-safe.
class FakeMediaStream : public IfMediaStream
{
public:
    explicit FakeMediaStream(qint64 position = 0, qint64 nextPosition = IfMediaStream::NotReady)
        : m_position(position)
        , m_next(nextPosition)
    {
    }

    QString name() const override { return QStringLiteral("fake"); }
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

    void set(qint64 position, qint64 nextPosition);
    void setTimes(qint64 first, qint64 last);
    void setStep(qint64 step);
    void setRefuseObserver(bool refuse);
    void setSeekResult(bool ok);
    // Sets the next position and tells the observer, as a camera's own thread would.
    void report(qint64 nextPosition);
    IfMediaStreamObserver* observer() const;
    QList<qint64> seeks() const;
    int nextCalls() const;

private:
    mutable std::mutex m_mutex;
    IfMediaStreamObserver* m_observer = nullptr;
    qint64 m_position;
    qint64 m_next;
    qint64 m_first = 0;
    qint64 m_last = 0;
    qint64 m_step = 0;
    int m_mode = 0;
    int m_speed = 1;
    bool m_refuseObserver = false;
    bool m_seekResult = true;
    int m_nextCalls = 0;
    QList<qint64> m_seeks;
};
