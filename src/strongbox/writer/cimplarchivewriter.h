#pragma once

// Recording of one channel: the writer filters frames through the key-frame gate and queues them
// without touching the disk; the staging list hands them to the media writer thread one post on the
// completion port per frame; the map-update buffer collects the activity the thread writes.

#include <deque>
#include <mutex>
#include <string>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "frames/recordgates.h"
#include "maps/carchactivitymap.h"
#include "writer/carchmediaframequeue.h"

namespace strongbox {

class CArchLocation;
class CArchIoPort;

class CArchStagingList {
public:
    CArchStagingList(int32_t channel, CArchIoPort* port, CArchMediaFrameQueue& queue)
        : m_channel(channel), m_port(port), m_queue(queue)
    {
    }
    ~CArchStagingList() { Clear(); }
    // The next frame for the media writer thread (its reference goes to the caller), or null.
    IFrame* NextFrame();
    IFrame* Peek(); // with a reference added
    void AfterPush();
    size_t Clear(); // the frames released
    // Releases the queue's frames and then the staged ones with the staging held, so that the
    // writer thread cannot take a later frame out of order meanwhile; the frames released.
    int64_t ClearWithQueue();
    int32_t StagedBytes();
    size_t StagedCount();

private:
    bool refill();
    void post();
    std::mutex m_lock;
    int32_t m_bytes = 0;
    int32_t m_channel;
    bool m_ready = false;
    CArchIoPort* m_port;
    std::deque<IFrame*> m_frames;
    CArchMediaFrameQueue& m_queue;
};

// Activity of one channel since its last restart, written to its day maps. Marks reach the day
// map at most WriteIntervalMs after they were made, also when no frame follows (the writer thread
// asks between its waits): a map written only with a later frame, every 20 s, ended the recorded
// stretch up to 20 s before the last frame stored, and for good once the camera stopped. Each
// write is of the whole buffer, so a twelve-second slot is never written from part of its marks.
// Marks of the second pass of a repeated local hour (the clock put back) go to the day maps' later
// companion: those of a channel whose times went back into that hour, or, after a restart, those
// the clock now shows to be of the second pass.
class CImplArchiveMapWriter;
class CArchMapUpdateBuffer {
public:
    static constexpr int64_t WriteIntervalMs = 1000;
    static constexpr int64_t RestartSlots = 4096;
    CArchMapUpdateBuffer(int32_t channel, IArchiveMapWriter* writer);
    ~CArchMapUpdateBuffer() { Flush(); }
    void Add(int64_t time, int32_t frameType);
    // Writes marks older than WriteIntervalMs.
    void WriteIfDue();
    // Milliseconds until WriteIfDue has marks to write; -1 when it has none.
    int64_t DueInMs() const;
    // Writes what is not written yet and starts afresh.
    void Flush();
    const CArchActivityMap& Map() const { return m_map; }
    int32_t Channel() const { return m_channel; }

    // Whether the marks now collected are of a repeated hour's second pass.
    bool LaterPass() const { return m_later; }

private:
    void write();
    bool laterPass(int64_t time);
    bool m_pending = false;
    int64_t m_pendingSince = 0;
    int32_t m_channel;
    CArchActivityMap m_map;
    IArchiveMapWriter* m_writer;
    CImplArchiveMapWriter* m_laterWriter; // null for another writer: everything goes to Write
    bool m_later = false;
    CArchPassTracker m_pass;
};

class CImplArchiveWriter final : public TObject<IArchiveWriter>, public IArchive {
public:
    static constexpr int64_t OverflowReportMs = 10000;
    static constexpr int32_t ControlFrameBytes = 104;

    // Reads REC_QUEUE_SIZE and REC_QUEUE_LIMIT_KB from kols.ini of `settingsFolder` (the program's
    // folder when empty).
    CImplArchiveWriter(IUnknown* channelObject, int32_t channel, CArchLocation* location, CArchIoPort* port,
                       const std::string& settingsFolder = std::string());
    ~CImplArchiveWriter() override;

    IUnknown* Channel() noexcept override { return m_channelObject; }
    int32_t Write(IFrame* frame) noexcept override;
    int32_t Close(int32_t what) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    void Activate() { m_active = 1; }
    // Drops what is still queued and closes the channel's file; the number of frames dropped.
    int64_t Finish();
    bool IsActive() const { return m_active != 0; }
    int32_t ChannelNumber() const { return m_channel; }
    CArchMediaFrameQueue& Queue() { return m_queue; }
    CArchStagingList& Staging() { return m_staging; }

private:
    bool queueControl(int32_t kind, const char* text);
    void reportOverflow();

    int32_t m_active = 0;
    int32_t m_channel;
    int64_t m_lastOverflow = 0;
    // The time of the last frame queued (0 before the first).
    int64_t m_lastFrameTime = 0;
    bool m_overflowReported = false;
    CArchLocation* m_location;
    CKeyFrameGate m_gate;
    CArchMediaFrameQueue m_queue;
    CArchStagingList m_staging;
    IUnknown* m_channelObject;
    std::mutex m_lock;
};

} // namespace strongbox
