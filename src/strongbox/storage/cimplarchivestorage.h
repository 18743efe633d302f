#pragma once

// The archive storage: opens a location for recording (path locks, check1.vlock, the manager and
// media writer threads) or for playback, or a bare data folder through a temporary index; hands
// out channels and the per-archive service objects. Close writes what the channels still hold
// (for at most 5 s) before it stops the threads.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "bookmarks/cbookmarks.h"
#include "channel/cimplarchivechannel.h"
#include "files/cimplarchivefiles.h"
#include "location/carchlocation.h"
#include "manager/carchmediamanagerthread.h"
#include "media/carchio.h"
#include "reader/cimplarchivereader.h"
#include "repair/cimplarchiverepair.h"
#include "stats/cimplarchivestatistics.h"

namespace strongbox {

class CArchMediaThread;

class CImplArchiveStorage final : public TObject<IArchiveStorage>, public IArchive {
public:
    static constexpr int32_t InitialChannels = 10000;
    // The table grows to a higher number asked for, but not without end: a number read from a file
    // must not be able to ask for gigabytes of empty slots.
    static constexpr int32_t MaxChannels = 65536;
    static constexpr uint32_t StartDelayMs = 2000;
    static constexpr int64_t CloseDrainMs = 5000;
    static constexpr uint32_t PortTimeoutMs = 1000;

    // `settingsFolder` holds kols.ini (the program's folder when empty).
    CImplArchiveStorage(IArchiveFactory* factory, IFrameAllocator* allocator,
                        const std::string& settingsFolder = std::string());
    ~CImplArchiveStorage() override;
    CImplArchiveStorage(const CImplArchiveStorage&) = delete;
    CImplArchiveStorage& operator=(const CImplArchiveStorage&) = delete;

    int32_t Open(const char* folder, int32_t readOnly, int32_t check, int32_t driveFixup, IProgressCallback* progress,
                 IAppLog* log, int32_t sevenDayCap) noexcept override;
    int32_t OpenData(const char* dataFolder, int32_t rebuildMaps, IProgressCallback* progress,
                     IAppLog* log) noexcept override;
    char16_t* Path() noexcept override;
    int32_t Close() noexcept override;
    int32_t IsOpen() noexcept override { return m_open.load(); }
    int32_t IsReadOnly() noexcept override { return m_readOnly; }
    int32_t ChannelCount() noexcept override;
    IArchiveChannel* Channel(int32_t number) noexcept override;
    int32_t One() noexcept override { return 1; }
    IArchiveLocation* Location(int32_t which) noexcept override { return which == 0 ? &m_location : nullptr; }
    IArchiveReaderMap* CreateReaderMap(int32_t first) noexcept override;
    IArchiveFiles* Files() noexcept override { return m_files.get(); }
    IArchiveStatistics* Statistics() noexcept override { return m_statistics.get(); }
    IArchiveEvLog* EvLog() noexcept override { return m_evLog.get(); }
    IArchiveRecord* Record() noexcept override { return m_record.get(); }
    IArchiveFactory* Factory() noexcept override { return m_factory; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    // For tests: the growing manager's free-space query, and the location.
    void SetFreeSpaceQuery(CArchMediaManagerThread2::FreeSpaceQuery query) { m_freeSpace = std::move(query); }
    CArchLocation& LocationImpl() { return m_location; }
    CImplArchiveStatistics& StatisticsImpl() { return *m_statistics; }
    const std::string& TemporaryFolder() const { return m_tempFolder; }
    // The writer of a channel that exists (the media writer thread's lookup), else null.
    CImplArchiveWriter* WriterOf(int32_t channel);

private:
    void say(const std::string& text, int32_t severity = -1);
    void setLog(IAppLog* log);
    int32_t tail(bool readOnly);
    void startThreads();
    void stopThreads();
    bool drainWriters(); // false when the bound ran out first
    std::vector<CImplArchiveChannel*> channels();

    std::atomic<int32_t> m_open{0};
    int32_t m_cap = 0;
    int32_t m_readOnly = 0;
    std::string m_tempFolder;
    std::string m_settingsFolder;
    CArchLocation m_location;
    CArchIoPort m_port{PortTimeoutMs};
    CArchMediaThread* m_mediaThread = nullptr;
    CArchMediaManagerThread* m_managerThread = nullptr;
    IArchiveFactory* m_factory;
    IAppLog* m_log = nullptr;
    std::unique_ptr<CImplArchiveStatistics> m_statistics;
    std::unique_ptr<CImplArchiveFiles> m_files;
    std::unique_ptr<CImplArchiveEvLog> m_evLog;
    std::unique_ptr<CImplArchiveRecord> m_record;
    std::unique_ptr<CImplArchiveRepair> m_repair;
    CArchMediaManagerThread2::FreeSpaceQuery m_freeSpace;
    std::mutex m_tableLock;
    bool m_refusedNumber = false; // under m_tableLock: a refused number is logged once
    std::vector<std::unique_ptr<CImplArchiveChannel>> m_channels;
};

} // namespace strongbox
