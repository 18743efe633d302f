#pragma once

// Readers of recorded channels: the plain reader walks one channel's media files in time order;
// the merging reader joins a channel with its alternate recording (channel + 1024), switching
// between them at key pictures; the record object reports the recording thread's write state.

#include <climits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "frames/frameprefix.h"
#include "index/carchlocationindex2.h"
#include "media/carchmediareader.h"

namespace strongbox {

class CArchLocation;

class CImplArchiveReader final : public TObject<IArchiveReader>, public IArchive {
public:
    static constexpr int32_t SeekRounds = 3;
    static constexpr int32_t FileSteps = 3;
    static constexpr int32_t AlternateOffset = 1024;
    static constexpr int32_t PrefixChannels = 5000;

    CImplArchiveReader(IUnknown* channelObject, int32_t channel, CArchLocation* location);
    ~CImplArchiveReader() override;

    IUnknown* Channel() noexcept override { return m_channelObject; }
    int32_t Seek(int64_t time) noexcept override;
    int32_t SetDirection(int32_t direction) noexcept override;
    int32_t ReadFrame(IFrame** out) noexcept override { return ReadFrameMode(out, false); }
    int32_t ReadRaw(int64_t* time, IArchiveByteBuffer* payload, int32_t* kind, IArchiveByteBuffer* extra) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    // All records, or key pictures only (the merging reader's inactive side).
    int32_t ReadFrameMode(IFrame** out, bool keyOnly) noexcept;
    int32_t ChannelNumber() const { return m_channel; }

private:
    struct Record {
        int64_t time = 0;
        int32_t kind = 0;
        int32_t length = 0;
        vsd::RecordHeader header;
    };
    bool openRow(const IArchive::FILE_STRUCT& row);
    bool openWriting(const std::string& path, int64_t start);
    // The channel's file being written whose start is in (after, upTo]: the newest one when
    // `newest`, else the oldest. Its row may not be in the index yet.
    bool writingFile(int64_t after, int64_t upTo, bool newest, std::string& path, int64_t& start);
    // tellFrames: a file met that cannot be read (damaged, cut short, missing, without a media
    // header) is also said in the frames, as a text frame naming it (once a file since the last
    // seek), handed out before the reading goes on.
    bool readRecord(Record& r, bool keyOnly, int32_t steps, bool tellFrames = false);
    IFrame* buildFrame(const Record& r);
    // One log line for each file of the channel that cannot be read, naming it and why.
    void reportDamage(const std::string& path, const std::string& why);
    // The text frame that names the file, next; false when it was said since the last seek.
    bool tell(const std::string& path, int64_t time);

    std::mutex m_lock;
    int32_t m_channel;
    IUnknown* m_channelObject;
    CArchLocation* m_location;
    IFrameAllocator* m_allocator = nullptr;
    CArchIndexCursor m_cursor;
    CArchMediaReader m_file;
    bool m_fileOpen = false;
    int64_t m_fileStart = 0; // the open file's start time
    int32_t m_direction = 1;
    int32_t m_ready = 0;
    std::vector<uint8_t> m_payload;
    const uint8_t* m_view = nullptr; // the last record's payload, in m_payload or the file reader's window
    std::vector<uint8_t> m_extra;
    CFramePrefixDesc m_prefix;
    std::set<std::string> m_reported; // the files reported, at most ReportedFiles
    std::set<std::string> m_told;     // the files said in the frames since the last seek
    std::string m_telling;            // the text frame to hand out next
    int64_t m_tellTime = 0;           // and its time
    int64_t m_lastTime = INT64_MIN;   // the newest record handed out since the last seek
    int64_t m_soughtTime = INT64_MIN; // the time of the last seek
    std::string m_rowPath;            // the file of the row opened last
    std::string m_rowDamage;          // why it could not be opened; empty when it was
    static constexpr size_t ReportedFiles = 1000;
};

class CImplArchiveReaderEx final : public TObject<IArchiveReader>, public IArchive {
public:
    static constexpr int32_t MaxSkipped = 250;

    CImplArchiveReaderEx(IUnknown* channelObject, int32_t channel, CArchLocation* location);
    ~CImplArchiveReaderEx() override;

    IUnknown* Channel() noexcept override { return m_channelObject; }
    int32_t Seek(int64_t time) noexcept override;
    int32_t SetDirection(int32_t direction) noexcept override;
    int32_t ReadFrame(IFrame** out) noexcept override;
    int32_t ReadRaw(int64_t*, IArchiveByteBuffer*, int32_t*, IArchiveByteBuffer*) noexcept override { return 0; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    int32_t ActiveSide() const { return m_active; }

private:
    void dropPending(int side);
    bool nextMerged(IFrame*& frame, int& side);

    std::mutex m_lock;
    int32_t m_channel;
    IUnknown* m_channelObject;
    CImplArchiveReader* m_readers[2] = {nullptr, nullptr};
    IFrame* m_pending[2] = {nullptr, nullptr};
    int32_t m_has[2] = {0, 0};
    int32_t m_active = 0;
};

// A merging reader when asked for and the channel has an alternate (below 1024), else a plain
// one; one reference for the caller.
IArchiveReader* CreateArchiveReader(IUnknown* channelObject, int32_t channel, CArchLocation* location, bool merging);

class CImplArchiveMapReaderEx;

class CImplArchiveReaderMap final : public TObject<IArchiveReaderMap>, public IArchive {
public:
    static constexpr int32_t Channels = 32;
    CImplArchiveReaderMap(IUnknown* storage, CArchLocation* location, int32_t first);
    ~CImplArchiveReaderMap() override;
    IUnknown* Storage() noexcept override { return m_storage; }
    int32_t ReadMasks(int32_t count, int64_t from, int64_t to, int32_t* a, int32_t* b, int32_t* c) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

private:
    std::mutex m_lock;
    IUnknown* m_storage;
    std::vector<uint8_t> m_buffer;
    CImplArchiveMapReaderEx* m_readers[Channels] = {};
};

class CImplArchiveRecord final : public TObject<IArchiveRecord>, public IArchive {
public:
    explicit CImplArchiveRecord(CArchLocation* location) : m_location(location) {}
    int32_t GetWriteState() noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    int32_t GetIndexState() noexcept override;

private:
    CArchLocation* m_location;
};

} // namespace strongbox
