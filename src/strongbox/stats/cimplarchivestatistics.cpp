#include "stats/cimplarchivestatistics.h"

#include <algorithm>
#include <climits>

#include "clock.h"
#include "files.h"
#include "location/carchlocation.h"
#include "media/carchmediareader.h"
#include "settings/modulesettings.h"

namespace strongbox {

namespace {
bool systemDiskQuery(const std::string& folder, int64_t& total, int64_t& free)
{
    total = archiveos::volumeSize(folder);
    free = archiveos::freeSpace(folder);
    return total > 0;
}
} // namespace

CImplArchiveStatistics::CImplArchiveStatistics(CArchLocation* location, std::function<bool()> isOpen,
                                               std::string settingsFolder)
    : m_location(location), m_isOpen(std::move(isOpen)), m_settingsFolder(std::move(settingsFolder)),
      m_disk(systemDiskQuery)
{
}

HRESULT CImplArchiveStatistics::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveStatistics*>(this), iid, out, {IID_IUnknown, IID_IArchiveStatistics});
}

void CImplArchiveStatistics::SetDiskQuery(DiskQuery query)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_disk = query ? std::move(query) : DiskQuery(systemDiskQuery);
}

void CImplArchiveStatistics::Reset()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_oldest = m_newest = 0;
    m_free = m_total = 0;
    m_percent = 0;
    m_lastRefresh = m_lastTimesCheck = 0;
    // The first getter after an open refreshes at once, however long the system has been running.
    m_due = true;
}

void CImplArchiveStatistics::Refresh()
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshLocked();
}

void CImplArchiveStatistics::refreshIfDue()
{
    uint32_t now = uint32_t(archiveos::clock().ticksMs());
    if (m_due || uint32_t(now - m_lastRefresh) > RefreshMs) {
        refreshLocked();
    } else if (m_newest == 0 && uint32_t(now - m_lastTimesCheck) > UnknownTimesMs && m_location && m_isOpen &&
               m_isOpen()) {
        // An archive opened before it recorded anything would otherwise show no recording for five
        // minutes after its first file; until one is seen, the times are looked at again.
        m_lastTimesCheck = now;
        refreshTimes();
    }
}

void CImplArchiveStatistics::refreshLocked()
{
    if (!m_location || !m_isOpen || !m_isOpen())
        return;
    m_lastRefresh = m_lastTimesCheck = uint32_t(archiveos::clock().ticksMs());
    m_due = false;
    refreshTimes();
    refreshSizes();
}

void CImplArchiveStatistics::refreshTimes()
{
    IArchiveLocationIndex* index = m_location->Index();
    FILE_STRUCT r{};
    if (index->QueryForward(ChannelAll, FirstRealTime, 1, &r, 0) > 0)
        m_oldest = r.time;
    // Free preallocated files sort below every recording, their "time" being a serial number: the
    // newest row is one of them only when nothing is recorded.
    if (index->QueryBackward(ChannelAll, INT64_MAX, 1, &r, 0) > 0 && r.time >= FirstRealTime)
        m_newest = r.time;
    for (int32_t c = 0; c < 32; ++c) {
        if (index->ChannelHasFiles(c))
            m_mask |= 1u << c;
        else
            m_mask &= ~(1u << c);
        // A row's time is its file's start: the newest frame is the end its file's header tells
        // (a finished file; one being written tells it through the recorders).
        FILE_STRUCT last{};
        int64_t begin = 0, end = 0;
        CArchMediaReader file(c);
        if ((m_mask & (1u << c)) && index->QueryBackward(c, INT64_MAX, 1, &last, 0) > 0 &&
            last.time >= FirstRealTime && file.Open(m_location->FileName(last)) && file.TimeRange(begin, end))
            m_newest = std::max(m_newest, end);
    }
}

void CImplArchiveStatistics::refreshSizes()
{
    if (m_location->Preallocated()) {
        IArchiveLocationIndex* index = m_location->Index();
        int64_t freeFiles = index->CountFreeFiles();
        int64_t all = index->CountFiles();
        int32_t percent = int32_t(freeFiles * 100 / (all > 1 ? all : 1));
        m_percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
        int32_t mb = readSettingIn(m_settingsFolder, "archive.file_size_mb", 32);
        // A size below one megabyte would make every archive look empty.
        int64_t size = int64_t(mb < 1 ? 32 : mb) * 1048576LL;
        m_total = all * size;
        m_free = freeFiles * size;
        return;
    }
    m_total = m_free = 0;
    CArchLocationPaths& paths = m_location->PathList();
    for (int32_t i = 0, n = paths.Count(); i < n; ++i) {
        CArchPath* p = paths.At(i);
        int64_t total = 0, free = 0;
        if (p && m_disk(p->Folder(), total, free)) {
            m_total += total;
            m_free += free;
        }
    }
    m_percent = m_total < 1 ? 0 : int32_t(m_free * 100 / m_total);
}

int64_t CImplArchiveStatistics::OldestTime() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshIfDue();
    return m_oldest;
}

int64_t CImplArchiveStatistics::NewestTime() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshIfDue();
    const bool open = m_location && m_isOpen && m_isOpen();
    const int64_t written = open ? m_location->NewestWritten() : 0;
    // After the clock was put back the frames written last have the smaller local times.
    if (written != 0 && m_location->WrittenAfterPutBack())
        return written;
    return std::max(m_newest, written);
}

int64_t CImplArchiveStatistics::TotalBytes() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshIfDue();
    return m_total;
}

int64_t CImplArchiveStatistics::FreeBytes() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshIfDue();
    return m_free;
}

int32_t CImplArchiveStatistics::FreePercent() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshIfDue();
    return m_percent;
}

uint32_t CImplArchiveStatistics::ChannelMask() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshIfDue();
    return m_mask;
}

} // namespace strongbox
