#include "cimplarchivewriter.h"

#include <algorithm>
#include <cstring>

#include "clock.h"
#include "files.h"
#include "location/carchlocation.h"
#include "maps/cimplarchivemap.h"
#include "media/carchio.h"
#include "settings/modulesettings.h"

namespace strongbox {

bool CArchStagingList::refill()
{
    IFrame* f = m_queue.Pop();
    if (!f)
        return false;
    IFrameMeta* meta = f->Meta();
    m_bytes += f->Size() + (meta ? meta->MetaItemsSize() : 0);
    try {
        m_frames.push_back(f);
    } catch (...) {
        f->Release();
        return false;
    }
    m_ready = true;
    return true;
}

void CArchStagingList::post()
{
    if (m_port)
        m_port->Wake(uint32_t(m_channel));
}

IFrame* CArchStagingList::NextFrame()
{
    std::lock_guard<std::mutex> lock(m_lock);
    IFrame* out = nullptr;
    if (!m_frames.empty() && m_ready) {
        out = m_frames.front();
        m_frames.pop_front();
        IFrameMeta* meta = out->Meta();
        m_bytes -= out->Size() + (meta ? meta->MetaItemsSize() : 0);
        if (m_frames.empty())
            m_ready = false;
    }
    if (!m_ready)
        refill();
    if (!m_frames.empty() && m_ready)
        post();
    return out;
}

IFrame* CArchStagingList::Peek()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_frames.empty())
        return nullptr;
    m_frames.front()->AddRef();
    return m_frames.front();
}

void CArchStagingList::AfterPush()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_frames.empty() && m_ready)
        return;
    if (refill())
        post();
}

size_t CArchStagingList::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (IFrame* f : m_frames)
        f->Release();
    const size_t n = m_frames.size();
    m_frames.clear();
    m_ready = false;
    m_bytes = 0;
    return n;
}

int64_t CArchStagingList::ClearWithQueue()
{
    std::lock_guard<std::mutex> lock(m_lock);
    int64_t n = m_queue.Clear() + int64_t(m_frames.size());
    for (IFrame* f : m_frames)
        f->Release();
    m_frames.clear();
    m_ready = false;
    m_bytes = 0;
    return n;
}

int32_t CArchStagingList::StagedBytes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bytes;
}

size_t CArchStagingList::StagedCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames.size();
}

CArchMapUpdateBuffer::CArchMapUpdateBuffer(int32_t channel, IArchiveMapWriter* writer)
    : m_channel(channel), m_map(ActivityMapCapacity), m_writer(writer),
      m_laterWriter(dynamic_cast<CImplArchiveMapWriter*>(writer))
{
}

bool CArchMapUpdateBuffer::laterPass(int64_t time)
{
    int64_t first = 0, later = 0;
    const CArchPassTracker::Kind kind = m_pass.Classify(time, first, later);
    if (kind != CArchPassTracker::Repeated)
        return kind == CArchPassTracker::WentBack;
    // Live pictures: the clock tells the pass (half the change's length either way).
    const int64_t now = archiveos::clock().nowUtcFileTime();
    return now >= first + (later - first) / 2 && now <= later + CArchLocation::PutBackMost;
}

void CArchMapUpdateBuffer::Add(int64_t time, int32_t frameType)
{
    const bool later = laterPass(time);
    if (later != m_later) {
        Flush();
        m_later = later;
    }
    if (!later)
        m_pass.NoteFirst(time);
    // A time before the buffer's first half second (the clock put back): grown at its front, the
    // buffer's next write put zeros over the marks of everything recorded between, a day's files.
    if (m_map.Length() == 0)
        m_map.Place(time);
    else if (m_map.SlotIndex(time) > RestartSlots || time < m_map.FirstTime()) {
        Flush();
        m_map.Place(time);
    }
    m_map.MarkKind(time, frameType);
    if (!m_pending) {
        m_pending = true;
        m_pendingSince = archiveos::clock().ticksMs();
    }
}

void CArchMapUpdateBuffer::WriteIfDue()
{
    if (m_pending && archiveos::clock().ticksMs() - m_pendingSince >= WriteIntervalMs)
        write();
}

int64_t CArchMapUpdateBuffer::DueInMs() const
{
    if (!m_pending)
        return -1;
    return std::max<int64_t>(0, m_pendingSince + WriteIntervalMs - archiveos::clock().ticksMs());
}

void CArchMapUpdateBuffer::write()
{
    if (m_map.Length() > 0 && m_later && m_laterWriter)
        m_laterWriter->WriteLater(m_map.FirstTime(), m_map.Bytes().data(), m_map.Length());
    else if (m_map.Length() > 0 && m_writer)
        m_writer->Write(m_map.FirstTime(), m_map.Bytes().data(), m_map.Length());
    m_pending = false;
}

void CArchMapUpdateBuffer::Flush()
{
    if (m_pending)
        write();
    m_map.Clear();
}

CImplArchiveWriter::CImplArchiveWriter(IUnknown* channelObject, int32_t channel, CArchLocation* location,
                                       CArchIoPort* port, const std::string& settingsFolder)
    : m_channel(channel), m_location(location), m_staging(channel, port, m_queue),
      m_channelObject(channelObject)
{
    const std::string folder = settingsFolder.empty() ? archiveos::programFolder() : settingsFolder;
    m_queue.SetLimit(readSettingIn(folder, "REC_QUEUE_SIZE", 1024));
    CArchMediaFrameQueue::SetGlobalLimitKb(readSettingIn(folder, "REC_QUEUE_LIMIT_KB", 262144));
}

CImplArchiveWriter::~CImplArchiveWriter()
{
    m_staging.Clear();
    m_queue.Clear();
}

HRESULT CImplArchiveWriter::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveWriter*>(this), iid, out, {IID_IUnknown, IID_IArchiveWriter});
}

int32_t CImplArchiveWriter::Write(IFrame* frame) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_active || !frame) {
        m_gate.Close();
        return 0;
    }
    IFrame* held = m_gate.Pass(frame);
    if (!held)
        return 0;
    int32_t queued = m_queue.Push(held);
    m_staging.AfterPush();
    if (queued && held->Meta())
        m_lastFrameTime = held->Meta()->Time();
    if (!queued) {
        m_gate.Close();
        reportOverflow();
    }
    held->Release();
    return queued ? 1 : 0;
}

void CImplArchiveWriter::reportOverflow()
{
    int64_t now = archiveos::clock().ticksMs();
    // The first overflow is reported whenever it comes.
    if (m_overflowReported && now - m_lastOverflow <= OverflowReportMs)
        return;
    queueControl(0, "disk buffer overflow");
    if (m_location) {
        if (IFrameAllocator* a = m_location->Allocator())
            a->Purge();
        std::string text = "Disk buffer overflow, channel " + std::to_string(int64_t(m_channel) + 1);
        m_location->Reporter().Report(text.c_str(), 1, true);
    }
    m_lastOverflow = now;
    m_overflowReported = true;
}

bool CImplArchiveWriter::queueControl(int32_t kind, const char* text)
{
    if (!m_active || !m_location || !m_location->Allocator())
        return false;
    IFrame* f = m_location->Allocator()->Allocate(ControlFrameBytes);
    if (!f)
        return false;
    if (f->Size() < ControlFrameBytes || !f->Data()) {
        f->Release();
        return false;
    }
    uint8_t* d = f->Data();
    std::memset(d, 0, ControlFrameBytes);
    std::memcpy(d, &kind, 4);
    std::strncpy(reinterpret_cast<char*>(d + 4), text, 99);
    if (IFrameMeta* meta = f->Meta()) {
        meta->SetType(0, kind == 1 ? FrameTextAlt : FrameText);
        meta->SetFieldA(m_channel);
        // In the stream's own time, after the last frame queued: a record stamped with the clock
        // could open a file that begins after the frames that follow it, and a file's records
        // before its begin time are not read.
        meta->SetTime(m_lastFrameTime > 0 ? m_lastFrameTime : archiveos::clock().nowLocalFileTime());
        meta->SetMarker(1);
        meta->SetFlags(0xFF);
    }
    bool queued = m_queue.PushUnlimited(f) != 0;
    m_staging.AfterPush();
    f->Release();
    m_gate.Close();
    return queued;
}

int32_t CImplArchiveWriter::Close(int32_t what) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_active)
        return 0;
    if (what == 0)
        return queueControl(1, "op:close_segment") ? 1 : 0;
    if (what == 1)
        return queueControl(1, "op:close_file") ? 1 : 0;
    return 0;
}

int64_t CImplArchiveWriter::Finish()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_active)
        return 0;
    // Counted as released: the writer thread may have taken the staged frame just before.
    const int64_t dropped = m_staging.ClearWithQueue();
    queueControl(1, "X");
    queueControl(1, "op:finish");
    m_active = 0;
    return dropped;
}

} // namespace strongbox
