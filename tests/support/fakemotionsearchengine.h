#pragma once

#include "callbacks/qobjectproxyobserver.h"
#include "motionsearch/qmotionsearchmessages.h"

#include <QtCore/QList>
#include <QtCore/QSet>

#include <mutex>

class IfApp;

// A device's motion-search engine ("object.motionSearch..<device>"), in-process and handled on the
// given queue, as the motion-search family describes the engine:
// - Every command completes with 9 while the engine is not ready. Start, Cancel and GetState need the
//   right "motionSearch", the meta-channel commands an administrator (4 otherwise); Start also
//   "video.arch" (4). The rights are those of the command's user, or, for a command without one (an
//   in-process sender), of the connection user the test sets (by default an administrator with both
//   rights).
// - Start: 5 for from < 1, to < 1, from >= to or a sensitivity outside 1..255; 11 while a search
//   runs (a queue of one); 9 without a recording source; else the search is queued, its id is
//   "search.<n>" and the status 1. An empty device means the engine's own.
// - The recording is the list of motion events the test sets (per camera, time1, time2, raw levels
//   per cell, the thumbnail). advanceTo(t) moves the search to t: it finds the events of its camera
//   whose time1 lies in [from, t] and to; a cell counts when its level is at least 255 - sensitivity
//   and it is in the mask; an event without such a cell is no result. Progress is the percent of
//   the range reached (integer); reaching to finishes the search. More results than
//   maxResultCount (1000) end it with "Event number limit exceeded!"; a fast search of a camera
//   that is no meta channel ends with "No metadada!"; endSearch(text) ends it with any error, such
//   as "Archive end reached!".
// - GetState for the engine's search restarts its timeout and answers the state with the results
//   from max(start, 0) to start + count (all for -1), with images only when asked; another id gets
//   the defaults. On the injected clock (setNow), a search not asked for timeout seconds ends with
//   "Timeout!" (checked by advanceTo and GetState).
// - Cancel: 4 for another id; else the search ends and the status is 1.
// - Add/Del/GetMetaChannels: the meta channels; adding sets the device's "motionData" property on
//   the camera's video channel (5 when the device has no such channel, 1 when already there),
//   removing clears it (5 when it is no meta channel).
class FakeMotionSearchEngine
{
public:
    struct Rights
    {
        bool admin = true;
        bool motionSearch = true;
        bool videoArch = true;
    };

    FakeMotionSearchEngine(IfApp* app, IfTaskQueue* queue, const QString& device);
    ~FakeMotionSearchEngine();
    FakeMotionSearchEngine(const FakeMotionSearchEngine&) = delete;
    FakeMotionSearchEngine& operator=(const FakeMotionSearchEngine&) = delete;

    QString objectName() const { return m_name; }
    bool bind();

    void setReady(bool ready);
    void setConnectionRights(const Rights& rights);
    void setRecordingSource(bool available);
    void setRecording(const QList<QMotionSearchResult>& events);
    void setMaxResultCount(int count);
    void setNow(qint64 ms);
    // A search that reaches its end reports 100 but says finished only at the next endSearch, as an
    // engine still writing its last result does.
    void setHoldAtEnd(bool hold);

    void advanceTo(qint64 time);
    void endSearch(const QString& error);

    QList<QMotionSearchStartReq> starts() const;
    QList<QMotionSearchGetStateReq> stateRequests() const;
    QStringList cancels() const;
    QList<qint32> metaChannels() const;
    QList<QPair<QString, qint32>> metaCommands() const; // ("add" or "del", camera)
    bool isSearching() const;

private:
    struct Search
    {
        QString id;
        QMotionSearchStartReq request;
        QString user;
        qint64 currentTime = 0;
        qint64 scanned = 0;
        bool finished = false;
        QString error;
        QList<QMotionSearchResult> results;
        qint64 lastPoll = 0;
    };

    void onStart(int, IfMotionSearchStart* cmd);
    void onCancel(int, IfMotionSearchCancel* cmd);
    void onGetState(int, IfMotionSearchGetState* cmd);
    void onAdd(int, IfMotionSearchAddMetaChannel* cmd);
    void onDel(int, IfMotionSearchDelMetaChannel* cmd);
    void onGetMeta(int, IfMotionSearchGetMetaChannels* cmd);
    // Under the lock: 9 when not ready, 4 without the rights; true when the command may go on.
    bool admit(IfCmdBase* cmd, bool needAdmin, bool needArch);
    void checkTimeoutLocked();
    void advanceLocked(qint64 time);
    bool setDeviceProperty(qint32 camera, bool on, bool* hasChannel);

    IfApp* m_app;
    QString m_device;
    QString m_name;
    mutable std::mutex m_mutex;
    bool m_ready = true;
    Rights m_rights;
    bool m_source = true;
    QList<QMotionSearchResult> m_recording;
    int m_maxResults = 1000;
    qint64 m_now = 0;
    bool m_holdAtEnd = false;
    int m_nextId = 1;
    Search m_search;
    bool m_hasSearch = false;
    QSet<qint32> m_meta;
    QList<QMotionSearchStartReq> m_starts;
    QList<QMotionSearchGetStateReq> m_states;
    QStringList m_cancels;
    QList<QPair<QString, qint32>> m_metaCommands;

public:
    QObjectProxyObserver observer;
};
