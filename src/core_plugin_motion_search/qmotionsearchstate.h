#pragma once

#include "motionsearch/qmotionsearchmessages.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <mutex>

// What the clients of a motion search see while and after it runs: range, position, progress, error
// text and the events found. Shared by the plugin's handlers and the search task: every access
// takes the state's mutex. Times are UTC ms.
class QMotionSearchState
{
public:
    // The wall clock in UTC ms; tests give their own.
    using Clock = std::function<qint64()>;

    QMotionSearchState();
    explicit QMotionSearchState(Clock clock);

    void reset(const QString& id, const QString& device, int camera, qint64 start, qint64 end, int timeout,
        const QString& user);
    void addResult(const QMotionSearchResult& result);
    void setCurrentTime(qint64 time);
    void setError(const QString& text);
    void setFinished(bool finished);

    QString id() const;
    QString device() const;
    int camera() const;
    qint64 startTime() const;
    qint64 currentTime() const;
    qint64 endTime() const;
    QString error() const;
    bool finished() const;
    QString user() const;
    int resultCount() const;
    QList<QMotionSearchResult> results() const;
    // The results with indexes from start to end (excluded), clamped to the list.
    QList<QMotionSearchResult> results(int start, int end) const;
    int progress() const;
    // No poll for more than the time-out.
    bool isTimedOut() const;
    // A poll: keeps the search alive.
    void touch();

private:
    using Lock = std::lock_guard<std::mutex>;

    Clock m_clock;
    mutable std::mutex m_mutex;
    bool m_finished = true;
    int m_camera = 0;
    QString m_id;
    QString m_device;
    qint64 m_startTime = 0;
    qint64 m_currentTime = 0;
    qint64 m_endTime = 0;
    QString m_error;
    qint64 m_lastAccess = 0;
    int m_timeout = 0;
    QString m_user;
    QList<QMotionSearchResult> m_results;
};
