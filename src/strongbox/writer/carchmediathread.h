#pragma once

// The media writer thread of an open storage: every channel's frames go from its staging list into
// media files on this one thread, driven by the I/O port's packets (a wake per queued frame, a
// completion per buffer write). One frame is taken per packet.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "base/cbasethread1.h"
#include "frames/recordgates.h"
#include "media/carchmediawriter.h"
#include "writer/cimplarchivewriter.h"

namespace strongbox {

class CArchLocation;
class CArchIoPort;
class CArchMediaManagerFileCreate;

class CArchChannelRecorder {
public:
    static constexpr int64_t PauseUnits = 5LL * 10000000;
    static constexpr int64_t TrailerLimit = 0x40000;
    static constexpr int64_t PreallocatedReserve = 0x200000;
    static constexpr int64_t FrameReserve = 0x20000;

    // `writer` may be null: a channel without a writer has nothing to record.
    CArchChannelRecorder(int32_t channel, CArchLocation& location, CArchIoPort* port,
                         CArchMediaManagerFileCreate* creator, CImplArchiveWriter* writer,
                         const std::string& settingsFolder);

    // One port packet for this channel with its status (0, or the failed write's errno).
    void Handle(int32_t status);

    int32_t SegmentLimitSec() const { return m_segmentSec; }
    int64_t FileLengthLimit() const { return m_fileLength; }
    int64_t FileSizeLimit() const { return m_fileSize; }
    int32_t BufferKb() const { return m_bufferKb; }
    int32_t PeakKbps() const;
    CArchMediaFileRecorder& File() { return m_file; }
    // Writes the frames that have waited `ageMs` or longer in the file's buffer, and the day-map
    // marks that are due.
    void WriteWaiting(int64_t now, int64_t ageMs);
    // Milliseconds until the channel's day-map marks are due to be written; -1 when none wait.
    int64_t MapDueInMs() const;
    // Closes a file still open as a closing record would (key list, lengths, time range);
    // whether there was one.
    bool CloseOpenFile();

private:
    bool rollover(IFrame* next);
    void adaptBuffer();
    bool control(IFrame* frame);
    void write(IFrame* frame);
    void errorReport(const std::string& text);

    int32_t m_adaptive;
    int32_t m_channel;
    int32_t m_segmentSec;
    int32_t m_bufferKb;
    int64_t m_fileLength;
    int64_t m_fileSize;
    int32_t m_preallocated;
    CDelayGate m_gate{PauseUnits};
    CArchLocation& m_location;
    CArchMediaManagerFileCreate* m_creator;
    CImplArchiveWriter* m_writer;
    std::unique_ptr<CArchMapUpdateBuffer> m_map;
    CArchMediaFileRecorder m_file;
};

class CArchMediaThread final : public CBaseThread1, public IArchive {
public:
    static constexpr int64_t StatisticsMs = 300001;
    static constexpr int32_t StatisticsChannels = 32;
    // No frame waits longer than this in a write buffer, so that a crash or a power cut loses at
    // most about this much of every channel, also of one that went quiet.
    static constexpr int64_t WaitingMs = 1000;
    using WriterLookup = std::function<CImplArchiveWriter*(int32_t channel)>;

    CArchMediaThread(CArchLocation& location, CArchIoPort* port, CArchMediaManagerFileCreate* creator,
                     WriterLookup writers, const std::string& settingsFolder = std::string());

    int Run() override;
    int ExitInstance() override;
    int Stop() override;

    // One wait on the port and what follows it; false once the loop is to end.
    bool Step();
    void HandlePacket(uint32_t channel, int32_t status);
    // The channel's recorder, made on first use.
    CArchChannelRecorder* Recorder(int32_t channel);
    size_t RecorderCount() const;

private:
    bool due(int64_t& last);
    void report(const std::string& text);
    void writePathStatistics();
    void channelStatistics();
    void memoryStatistics();
    void poolStatistics();
    void diskStatistics();
    bool closeOpenFiles();
    // Writes what waited long enough; the milliseconds until the next such write is due.
    uint32_t writeWaiting();

    CArchLocation& m_location;
    CArchIoPort* m_port;
    CArchMediaManagerFileCreate* m_creator;
    WriterLookup m_writers;
    std::string m_settingsFolder;
    bool m_stopping = false;
    int64_t m_lastWritePath = 0, m_lastChannels = 0, m_lastMemory = 0, m_lastPool = 0, m_lastDisk = 0;
    int64_t m_speedTick = 0;
    std::vector<std::unique_ptr<CArchChannelRecorder>> m_recorders;
};

} // namespace strongbox
