#include "carchmediathread.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "clock.h"
#include "files.h"
#include "location/carchlocation.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "media/carchio.h"
#include "memstatus.h"
#include "module/libstate.h"
#include "settings/modulesettings.h"
#include "threadpriority.h"

namespace strongbox {

namespace {

bool isBoundaryKind(int32_t kind)
{
    switch (kind) {
    case FrameKey:
    case FrameText:
    case FrameTextAlt:
    case FrameRawVideo:
    case FrameAudio:
    case FrameRawAudio:
    case FrameMetadata:
        return true;
    default:
        return false;
    }
}

int64_t metaSize(IFrame* f)
{
    IFrameMeta* meta = f->Meta();
    return meta ? meta->MetaItemsSize() : 0;
}

// The text of a frame the library's writer queued itself (its flags, a text kind and its fixed
// size), or null for a frame of the host.
const char* writerText(IFrame* f)
{
    IFrameMeta* meta = f->Meta();
    if (!meta || meta->Flags() != 0xFF)
        return nullptr;
    int32_t kind = meta->FrameType();
    if ((kind != FrameText && kind != FrameTextAlt) || f->Size() != CImplArchiveWriter::ControlFrameBytes ||
        !f->Data() || f->Data()[CImplArchiveWriter::ControlFrameBytes - 1] != 0)
        return nullptr;
    return reinterpret_cast<const char*>(f->Data() + 4);
}

// The operation a control frame carries, or null for an ordinary frame.
const char* controlText(IFrame* f)
{
    const char* text = writerText(f);
    if (!text)
        return nullptr;
    for (const char* op : {"op:close_segment", "op:close_file", "op:finish"})
        if (std::strcmp(text, op) == 0)
            return op;
    return nullptr;
}

// The mark "X" the writer's finish puts after a channel's last frame.
bool isEndMark(IFrame* f)
{
    const char* text = writerText(f);
    return text && f->Meta()->FrameType() == FrameTextAlt && std::strcmp(text, "X") == 0;
}

} // namespace

CArchChannelRecorder::CArchChannelRecorder(int32_t channel, CArchLocation& location, CArchIoPort* port,
                                           CArchMediaManagerFileCreate* creator, CImplArchiveWriter* writer,
                                           const std::string& settingsFolder)
    : m_channel(channel)
    , m_location(location)
    , m_creator(creator)
    , m_writer(writer)
    , m_file(channel, port, readSettingIn(settingsFolder, "REC_ASYNC_MODE", 1))
{
    int32_t chunkKb = readSettingIn(settingsFolder, "REC_CHUNK_SIZE_KB", 0);
    m_file.SetWritingFiles(&location.WritingFiles());
    m_adaptive = chunkKb == 0 ? 1 : 0;
    m_bufferKb = chunkKb != 0 ? chunkKb : 512;
    m_segmentSec = std::max<int32_t>(5, location.MaxSegmentLenSec());
    m_fileLength = int64_t(std::max<int32_t>(60, location.MaxFileLenSec())) * 10000000;
    // The limit is a 32-bit byte count: 2047 MiB is the most a file may be given.
    m_fileSize = int64_t(std::min<int32_t>(2047, std::max<int32_t>(4, location.MaxFileSizeMb()))) << 20;
    m_preallocated = location.Preallocated();
    m_file.SD().SetBufferKb(m_bufferKb);
    m_map.reset(new CArchMapUpdateBuffer(channel, location.Maps()->MapWriter(channel)));
}

int32_t CArchChannelRecorder::PeakKbps() const
{
    return m_writer ? m_writer->Queue().PeakKbps() : 0;
}

void CArchChannelRecorder::Handle(int32_t status)
{
    if (!m_writer)
        return;
    CArchStagingList& staging = m_writer->Staging();
    if (status != 0) {
        // Not one byte of a new file reached the disk: it goes with its row.
        if (m_creator && m_file.State() != CArchMediaFileRecorder::Closed && m_file.File().WritesLanded() == 0)
            m_creator->DropUnwritten(m_channel, m_file.Path());
        errorReport(archiveos::errorText(status));
        m_location.SetWriteState(CArchLocation::WriteFailed);
        if (IFrame* lost = staging.NextFrame())
            lost->Release();
        return;
    }
    if (IFrame* next = staging.Peek()) {
        bool ok = rollover(next);
        next->Release();
        if (!ok)
            return;
    }
    if (m_file.WritesInFlight() >= 2 || m_file.State() == CArchMediaFileRecorder::Closing)
        return;
    IFrame* f = staging.NextFrame();
    if (!f)
        return;
    if (!control(f)) {
        if (IFrame* passed = m_gate.Pass(f)) {
            write(passed);
            passed->Release();
        }
    }
    f->Release();
}

bool CArchChannelRecorder::rollover(IFrame* f)
{
    if (m_file.State() != CArchMediaFileRecorder::Opened || !f->Meta())
        return true;
    int64_t time = f->Meta()->Time();
    int64_t need = int64_t(f->Size()) + metaSize(f) + FrameReserve;
    if (isBoundaryKind(f->Meta()->FrameType())) {
        if (m_file.SegmentOpen() &&
            ((time - m_file.SegmentStartTime()) / 10000000 >= m_segmentSec || m_file.TrailerEstimate() >= TrailerLimit)) {
            if (!m_file.CloseSegment()) {
                errorReport("m_pFile->CloseSegment()");
                return false;
            }
        }
        if (m_preallocated) {
            if (m_file.PreallocatedRoom() < PreallocatedReserve)
                m_file.Close();
        } else if (time - m_file.FileBeginTime() >= m_fileLength || m_file.LengthOnDisk() >= m_fileSize) {
            m_file.Close();
        }
        adaptBuffer();
    } else if (m_preallocated) {
        if (m_file.PreallocatedRoom() < need)
            m_file.Close();
    }
    // Offsets in a media file are 32-bit: a file that would pass 2^31 - 1 before its next key
    // picture is closed here, and the pictures that depend on earlier ones wait for the next key.
    if (m_file.State() == CArchMediaFileRecorder::Opened && m_file.FileWriter().Size() + need + m_file.TrailerEstimate() > INT32_MAX) {
        m_file.Close();
        m_gate.CloseGate();
    }
    return true;
}

void CArchChannelRecorder::adaptBuffer()
{
    if (!m_adaptive)
        return;
    int32_t p = PeakKbps();
    m_bufferKb = p > 1024 ? 4096 : p > 512 ? 2048 : p > 256 ? 1024 : p > 128 ? 512 : 128;
    m_file.SD().SetBufferKb(m_bufferKb);
}

bool CArchChannelRecorder::control(IFrame* f)
{
    const char* op = controlText(f);
    if (!op)
        return false;
    m_map->Flush();
    if (std::strcmp(op, "op:close_segment") == 0)
        m_file.CloseSegment();
    else if (std::strcmp(op, "op:finish") == 0 || !m_preallocated)
        m_file.Close();
    return true;
}

void CArchChannelRecorder::WriteWaiting(int64_t now, int64_t ageMs)
{
    // A failed write comes back as its completion's status, which reports it.
    m_file.WriteWaiting(now, ageMs);
    m_map->WriteIfDue();
}

int64_t CArchChannelRecorder::MapDueInMs() const { return m_map->DueInMs(); }

bool CArchChannelRecorder::CloseOpenFile()
{
    if (m_file.State() != CArchMediaFileRecorder::Opened)
        return false;
    m_map->Flush();
    m_file.Close();
    return true;
}

void CArchChannelRecorder::write(IFrame* f)
{
    int32_t state = m_file.State();
    if (state == CArchMediaFileRecorder::Closing)
        return;
    int64_t time = f->Meta()->Time();
    if (state == CArchMediaFileRecorder::Closed) {
        // The end mark of a recording has nothing to end while no file is open (nothing recorded
        // since the open, or the file already closed): a file taken for it alone would hold the
        // mark only, and in a preallocated archive recycle the oldest recording for it.
        if (isEndMark(f))
            return;
        // Each map write is of the whole buffer: marks held from files before would come back over
        // the span of a file the next one reuses, which leaves the day map as it is taken.
        m_map->Flush();
        bool opened = m_creator && m_creator->GetNextFileForWrite(&m_file, m_channel, time);
        if (!opened || m_file.State() != CArchMediaFileRecorder::Opened) {
            // The file manager says why when it knows (an index that cannot take the change).
            if (m_location.WriteState() >= 0)
                m_location.SetWriteState(CArchLocation::WriteNoFile);
            errorReport("NewFile(pFrame)");
            return;
        }
    }
    if (!m_file.WriteMediaFrame(f)) {
        m_location.SetWriteState(CArchLocation::WriteFailed);
        errorReport("m_pFile->WriteMediaFrame(pFrame)");
        return;
    }
    // Recording is well only while pictures go on reaching their files.
    m_location.SetWriteState(CArchLocation::WriteOk);
    m_map->Add(time, f->Meta()->FrameType());
    m_map->WriteIfDue();
    // The archive's newest time follows the frames written, not the start of the newest file.
    m_location.NoteWritten(time);
}

void CArchChannelRecorder::errorReport(const std::string& text)
{
    std::string line = text + " " + std::to_string(int64_t(m_channel) + 1);
    m_location.Reporter().Report(line.c_str(), 2, true);
    m_file.Reset();
    m_gate.Hold();
    m_location.MarkRepairNeeded();
}

CArchMediaThread::CArchMediaThread(CArchLocation& location, CArchIoPort* port, CArchMediaManagerFileCreate* creator,
                                   WriterLookup writers, const std::string& settingsFolder)
    : m_location(location)
    , m_port(port)
    , m_creator(creator)
    , m_writers(std::move(writers))
    , m_settingsFolder(settingsFolder)
    , m_speedTick(archiveos::clock().ticksMs())
{
    if (verboseFlag())
        report("Async: " + std::to_string(readSettingIn(m_settingsFolder, "REC_ASYNC_MODE", 1)));
}

int CArchMediaThread::Run()
{
    archiveos::raiseThreadPriority(2, &libraryLogLine);
    while (Step()) {
    }
    return ExitInstance();
}

int CArchMediaThread::ExitInstance()
{
    m_recorders.clear();
    return 0;
}

int CArchMediaThread::Stop()
{
    if (m_port)
        m_port->PostStop();
    return CBaseThread1::Stop();
}

bool CArchMediaThread::Step()
{
    if (!m_port)
        return false;
    uint32_t key = 0;
    int32_t status = 0;
    if (m_stopping) {
        // Once asked to stop, the thread ends as soon as every write handed to the pool has
        // completed and its completion was taken, instead of waiting out an idle port timeout.
        m_port->Writers().waitAll();
        // A file whose closing record never came (the host had no frame for it, or the storage
        // went without Close) is closed before the thread ends; its writes are then taken.
        if (m_port->Queue().size() == 0 && !closeOpenFiles())
            return false;
    }
    const uint32_t wait = writeWaiting();
    switch (m_port->WaitOne(key, status, wait)) {
    case CArchIoPort::Stop:
        m_stopping = true;
        return true;
    case CArchIoPort::Nothing:
        writePathStatistics();
        writeWaiting();
        return !m_stopping;
    default:
        HandlePacket(key, status);
        writeWaiting();
        return true;
    }
}

uint32_t CArchMediaThread::writeWaiting()
{
    const int64_t now = archiveos::clock().ticksMs();
    int64_t next = INT64_MAX;
    for (auto& r : m_recorders) {
        if (!r)
            continue;
        r->WriteWaiting(now, WaitingMs);
        if (int64_t since = r->File().WaitingSince())
            next = std::min(next, since + WaitingMs - now);
        if (int64_t due = r->MapDueInMs(); due >= 0)
            next = std::min(next, due);
    }
    return next == INT64_MAX ? UINT32_MAX : uint32_t(std::max<int64_t>(1, std::min<int64_t>(next, UINT32_MAX - 1)));
}

void CArchMediaThread::HandlePacket(uint32_t channel, int32_t status)
{
    if (CArchChannelRecorder* r = Recorder(int32_t(channel)))
        r->Handle(status);
    writePathStatistics();
    channelStatistics();
    memoryStatistics();
    poolStatistics();
    diskStatistics();
}

bool CArchMediaThread::closeOpenFiles()
{
    bool any = false;
    for (auto& r : m_recorders)
        if (r && r->CloseOpenFile())
            any = true;
    return any;
}

CArchChannelRecorder* CArchMediaThread::Recorder(int32_t channel)
{
    if (channel < 0 || channel > 0xFFFF)
        return nullptr;
    if (size_t(channel) >= m_recorders.size())
        m_recorders.resize(size_t(channel) + 1);
    auto& slot = m_recorders[size_t(channel)];
    if (!slot)
        slot.reset(new CArchChannelRecorder(channel, m_location, m_port, m_creator,
                                            m_writers ? m_writers(channel) : nullptr, m_settingsFolder));
    return slot.get();
}

size_t CArchMediaThread::RecorderCount() const
{
    return size_t(std::count_if(m_recorders.begin(), m_recorders.end(), [](const auto& r) { return r != nullptr; }));
}

bool CArchMediaThread::due(int64_t& last)
{
    if (!verboseFlag())
        return false;
    int64_t now = archiveos::clock().ticksMs();
    if (now < last + StatisticsMs)
        return false;
    last = now;
    return true;
}

void CArchMediaThread::report(const std::string& text)
{
    m_location.Reporter().Report(text.c_str(), -1, true);
}

void CArchMediaThread::writePathStatistics()
{
    if (!due(m_lastWritePath) || !m_port)
        return;
    report("-------------------");
    CArchIoBufferPool& pool = m_port->Pool();
    for (int c = 0; c < CArchIoBufferPool::Classes; ++c)
        report("Block: \r\n size (kb) :" + std::to_string(CArchIoBufferPool::ClassKb[c]) +
               "\r\n allocations :" + std::to_string(pool.Allocations(c)) +
               "\r\n used_blocks :" + std::to_string(pool.InUse(c)) +
               "\r\n free_blocks :" + std::to_string(pool.FreeCount(c)));
    int64_t now = archiveos::clock().ticksMs();
    int64_t elapsed = std::max<int64_t>(1, now - m_speedTick);
    m_speedTick = now;
    report("Write speed (kb): " + std::to_string(int64_t(m_port->BytesWrittenSinceAsked()) / elapsed));
    report("Queue usage (kb): " + std::to_string(CArchMediaFrameQueue::KbQueued()));
    report("Queue limit (kb): " + std::to_string(readSettingIn(m_settingsFolder, "REC_QUEUE_LIMIT_KB", 262144)));
    report("Queue frames    : " + std::to_string(CArchMediaFrameQueue::FramesQueued()));
}

void CArchMediaThread::channelStatistics()
{
    if (!due(m_lastChannels))
        return;
    report("-------------------");
    for (int32_t ch = 0; ch < StatisticsChannels; ++ch) {
        CArchChannelRecorder* r = Recorder(ch);
        if (r && r->PeakKbps() > 0)
            report("Channel " + std::to_string(ch) + "\r\n chunk size  (kb): " + std::to_string(r->BufferKb()) +
                   "\r\n max bitrate (kb): " + std::to_string(r->PeakKbps()));
    }
}

void CArchMediaThread::memoryStatistics()
{
    if (!due(m_lastMemory))
        return;
    archiveos::MemoryStatus m;
    archiveos::memoryStatus(m);
    report("-------------------");
    report("Status: Total phys. " + std::to_string(m.totalPhys >> 20));
    report("Status: Avail phys. " + std::to_string(m.availPhys >> 20));
    report("Status: Total page file " + std::to_string(m.totalPageFile >> 20));
    report("Status: Avail page file " + std::to_string(m.availPageFile >> 20));
    report("Status: Process " + std::to_string(m.processVirtual >> 20));
}

void CArchMediaThread::poolStatistics()
{
    if (!due(m_lastPool))
        return;
    IFrameAllocator* a = m_location.Allocator();
    report("-------------------");
    report("Status: Frame pool kbytes " + std::to_string(a ? a->PoolBytes() / 1024 : 0));
    report("Status: Frame pool free frames " + std::to_string(a ? a->IdleFrames() : 0));
    report("Status: Frame pool used frames " + std::to_string(a ? a->FramesInUse() : 0));
}

void CArchMediaThread::diskStatistics()
{
    if (!due(m_lastDisk))
        return;
    report("-------------------");
    const std::string& master = m_location.Folder();
    report("Master: " + master + " size [GB] : " + std::to_string(archiveos::volumeSize(master) >> 30) +
           " free [kB] : " + std::to_string(archiveos::freeSpace(master) / 1024));
    CArchLocationPaths& paths = m_location.PathList();
    for (int32_t i = 0; CArchPath* p = paths.At(i); ++i)
        report("Data: " + p->Folder() + " size [GB] : " + std::to_string(p->Size() / 1000) +
               " free [kB] : " + std::to_string(p->FreeSpace()));
}

} // namespace strongbox
