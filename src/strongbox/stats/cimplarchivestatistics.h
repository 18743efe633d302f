#pragma once

// Figures of an open archive for status displays: oldest and newest recording, total and free
// bytes, the free share and the channels 0..31 that hold recordings. Cached; a getter refreshes
// when more than 300000 ms passed on the library clock, and the first getter after a reset always
// does. Until a recording is known the times and the mask are looked at again every second; after
// a file of a channel was reused, deleted or removed, or a row came before its first, that
// channel's times at the next getter, and every channel's at most every 10 s; the sizes after
// every file change.

#include <functional>
#include <mutex>
#include <string>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"

namespace strongbox {

class CArchLocation;

class CImplArchiveStatistics final : public TObject<IArchiveStatistics>, public IArchive {
public:
    static constexpr uint32_t RefreshMs = 300000;
    // While no recording is known, the times are looked at again at most this often.
    static constexpr uint32_t UnknownTimesMs = 1000;
    // After a file was reused or deleted, the times are looked at again at most this often.
    static constexpr uint32_t ReusedTimesMs = 10000;
    // Total and free bytes of the volume holding a folder; false when the system cannot tell.
    using DiskQuery = std::function<bool(const std::string& folder, int64_t& total, int64_t& free)>;

    // `isOpen` tells whether the owning storage is open; `settingsFolder` holds kols.ini.
    CImplArchiveStatistics(CArchLocation* location, std::function<bool()> isOpen,
                           std::string settingsFolder = std::string());

    int64_t OldestTime() noexcept override;
    int64_t NewestTime() noexcept override;
    int64_t TotalBytes() noexcept override;
    int64_t FreeBytes() noexcept override;
    int32_t FreePercent() noexcept override;
    uint32_t ChannelMask() noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    int32_t OldestInLaterPass() noexcept override;
    int32_t NewestInLaterPass() noexcept override;

    void Reset();
    // Refreshes now (when a location is set and the storage is open), whatever the interval.
    void Refresh();
    void SetDiskQuery(DiskQuery query);

private:
    void refreshIfDue();
    void refreshLocked();
    // The times of the channels in `channels` (bits of 0..31) read again, the others' kept.
    void refreshTimes(uint32_t channels = ~0u);
    // A channel's first and last recorded times (local file times; 0: none), also across the clock
    // put back, from its files' own pictures.
    // `later` tells whether the oldest is of the repeated hour's second pass.
    int64_t oldestOfChannel(int32_t channel, bool* later);
    // `pass` as NewestInLaterPass tells it.
    int64_t newestOfChannel(int32_t channel, int32_t* pass);
    // The newest time and its pass, of the files and of the frames written since the open.
    void newestLocked(int64_t& time, int32_t& pass);
    void refreshSizes();

    std::mutex m_lock;
    uint32_t m_lastRefresh = 0;
    uint32_t m_lastTimesCheck = 0;
    bool m_due = true;
    int64_t m_free = 0;
    int64_t m_total = 0;
    int32_t m_percent = 0;
    int64_t m_oldest = 0;
    bool m_oldestLater = false;
    int64_t m_newest = 0;
    int32_t m_newestPass = 0;
    uint32_t m_mask = 0;
    // The location's count of reused files at the last look at the times.
    uint32_t m_seenReused = 0;
    // Each channel's times at its last look, and the location's count of its row changes then.
    struct ChannelTimes {
        int64_t oldest = 0;
        bool oldestLater = false;
        int64_t newest = 0;
        int32_t newestPass = 0;
    };
    static constexpr int32_t Channels = 32;
    ChannelTimes m_channels[Channels];
    uint32_t m_seenRows[Channels] = {};
    // The location's count of file changes at the last look at the sizes.
    uint32_t m_seenChanges = 0;
    CArchLocation* m_location;
    std::function<bool()> m_isOpen;
    std::string m_settingsFolder;
    DiskQuery m_disk;
};

} // namespace strongbox
