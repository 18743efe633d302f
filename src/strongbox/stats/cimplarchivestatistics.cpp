#include "stats/cimplarchivestatistics.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "clock.h"
#include "files.h"
#include "location/carchlocation.h"
#include "maps/carchactivitymap.h"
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
    m_oldestLater = false;
    m_newestPass = 0;
    m_free = m_total = 0;
    m_percent = 0;
    m_lastRefresh = m_lastTimesCheck = 0;
    for (ChannelTimes& times : m_channels)
        times = ChannelTimes();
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
    const uint32_t reused = m_location ? m_location->ReusedCount() : 0;
    const uint32_t changes = m_location ? m_location->FileChangeCount() : 0;
    // A row taken with its file, or one before the channel's first: its channel's times are looked
    // at again at once (the status shows the oldest picture kept, not one the ring has just written
    // over, nor a start the clock put back has passed).
    uint32_t changed = 0;
    for (int32_t c = 0; c < Channels && m_location; ++c) {
        const uint32_t count = m_location->RowsChangedCount(c);
        if (count != m_seenRows[c]) {
            m_seenRows[c] = count;
            changed |= 1u << c;
        }
    }
    if (m_due || uint32_t(now - m_lastRefresh) > RefreshMs) {
        m_seenReused = reused;
        m_seenChanges = changes;
        refreshLocked();
        return;
    }
    if (changed != 0 && m_isOpen && m_isOpen())
        refreshTimes(changed);
    // A file taken or made for recording, or made free: the free room is another at once. The look
    // is at two counts of the index, or the volumes' free space.
    if (changes != m_seenChanges && m_isOpen && m_isOpen()) {
        m_seenChanges = changes;
        refreshSizes();
    }
    if (reused != m_seenReused && uint32_t(now - m_lastTimesCheck) > ReusedTimesMs && m_isOpen && m_isOpen()) {
        // A file was reused or deleted: the oldest recording is another one from now on, not in
        // five minutes. Files that fill in seconds are reused that often: the look, which reads
        // files of every channel, comes at most every ReusedTimesMs.
        m_seenReused = reused;
        m_lastTimesCheck = now;
        refreshTimes();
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

namespace {
// What a channel's file holds: the header's end (that of its last closed segment) and its last key
// picture in the order written; false when the file cannot be read.
struct Written {
    int64_t end = 0;
    int64_t lastKey = 0;
    // Of a file begun in a repeated hour: which showing of the hour it was begun in.
    CArchLocation::Pass pass = CArchLocation::PassUnknown;
};

bool readWritten(CArchLocation* location, const IArchive::FILE_STRUCT& row, Written& out)
{
    CArchMediaReader file(row.channel);
    int64_t begin = 0;
    if (!file.Open(location->FileName(row)) || !file.TimeRange(begin, out.end))
        return false;
    if (!file.LastWrittenKeyTime(out.lastKey))
        out.lastKey = 0;
    out.pass = location->PassOfFile(row);
    return true;
}

// A local time as a time that grows with the instant across the clock put back: one of a file
// of the repeated hour's second pass counts the change's length later.
int64_t ordered(int64_t time, const Written& w)
{
    int64_t first = 0, later = 0;
    if (w.pass == CArchLocation::PassLater && archiveos::repeatedLocalFileTime(time, first, later))
        return time + (later - first);
    return time;
}

// A file's pass as NewestInLaterPass tells it: 1 the second, 0 the first, -1 not told.
int32_t passOf(CArchLocation::Pass pass)
{
    return pass == CArchLocation::PassLater ? 1 : pass == CArchLocation::PassFirst ? 0 : -1;
}

// The instant of a local time of a pass told so; one not told is of the second showing once that
// has come (nothing recorded is in the future).
int64_t instantOf(int64_t local, int32_t pass)
{
    int64_t first = 0, later = 0;
    if (!archiveos::repeatedLocalFileTime(local, first, later))
        return archiveos::utcOfLocalFileTime(local);
    if (pass < 0)
        pass = later <= archiveos::clock().nowUtcFileTime() ? 1 : 0;
    return pass == 1 ? later : first;
}

// The file was being written when the clock was put back: its last picture reads as before its start.
bool acrossPutBack(const IArchive::FILE_STRUCT& row, const Written& w)
{
    return CArchLocation::AcrossPutBack(row.time, w.lastKey);
}

// Rows of a channel read around the file written across the change.
constexpr int32_t Window = 48;
// A file of a continuous recording begins at the picture after the last of the file before it.
constexpr int64_t ChainGap = 60LL * 10000000;

struct Row {
    IArchive::FILE_STRUCT row{};
    Written written;
    bool readable = false;
};

// Rows sort by their local starts: after the clock was put back, the files begun in the repeated
// hour sort among those of the hour before, though they came after the file that was being written
// across the change. Of the rows before `across` (ascending), the files recorded before it: those
// that start before its last picture (no later file does), and the files of the recording that
// led up to it, each ending where the next begins. The others came after it. A file whose own last
// write tells its pass is placed by it.
std::vector<bool> recordedBefore(const std::vector<Row>& rows, size_t across)
{
    std::vector<bool> before(across, false);
    const int64_t lastKey = rows[across].written.lastKey;
    int64_t chainStart = rows[across].row.time;
    for (size_t k = across; k-- > 0;) {
        const Row& r = rows[k];
        const bool chained =
            r.readable && r.written.end <= chainStart && r.written.end >= chainStart - ChainGap;
        if (r.readable && r.written.pass != CArchLocation::PassUnknown) {
            before[k] = r.written.pass == CArchLocation::PassFirst;
            if (before[k] && chained)
                chainStart = r.row.time;
        } else if (r.row.time < lastKey) {
            before[k] = true;
        } else if (chained) {
            before[k] = true;
            chainStart = r.row.time;
        }
    }
    return before;
}

std::vector<Row> readRows(CArchLocation* location, const IArchive::FILE_STRUCT* rows, int32_t n)
{
    std::vector<Row> out(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        out[size_t(i)].row = rows[i];
        out[size_t(i)].readable = readWritten(location, rows[i], out[size_t(i)].written);
    }
    return out;
}
} // namespace

namespace {
// The first and last half seconds a file's pictures mark, read record by record in the order
// written (up to a step back further than a change of the zone): of a file written while the clock
// stepped back so (a fix of the time, a clock reset), whose header ends at its start.
bool markedSpan(CArchLocation* location, const IArchive::FILE_STRUCT& row, int64_t& first, int64_t& last)
{
    // Record by record in the order written (the segments' stored maps begin at their first record).
    CArchMediaReader file(row.channel);
    CArchActivityMap firstPass(ActivityMapCapacity), laterPass(ActivityMapCapacity);
    if (!file.Open(location->FileName(row)) || !file.ReadActivityPasses(firstPass, laterPass, false))
        return false;
    bool any = false;
    for (const CArchActivityMap* m : {&firstPass, &laterPass}) {
        if (m->Length() == 0)
            continue;
        const int64_t from = m->FirstTime(), to = m->FirstTime() + int64_t(m->Length() - 1) * FineSlot;
        first = any ? std::min(first, from) : from;
        last = any ? std::max(last, to) : to;
        any = true;
    }
    return any;
}

// The file was being written when the clock stepped back by more than a change of the zone: its
// last key picture reads as that far before its start.
bool steppedBack(const IArchive::FILE_STRUCT& row, const Written& w)
{
    return w.lastKey != 0 && w.lastKey < row.time - CArchLocation::PutBackMost;
}
} // namespace

int64_t CImplArchiveStatistics::oldestOfChannel(int32_t c, bool* later)
{
    *later = false;
    IArchiveLocationIndex* index = m_location->Index();
    FILE_STRUCT found[Window];
    int32_t n = index->QueryForward(c, FirstRealTime, Window, found, 0);
    if (n <= 0)
        return 0;
    while (n > 1 && found[n - 1].time >= found[0].time + CArchLocation::PutBackMost)
        --n;
    const std::vector<Row> rows = readRows(m_location, found, n);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].readable || !acrossPutBack(rows[i].row, rows[i].written))
            continue;
        const std::vector<bool> before = recordedBefore(rows, i);
        for (size_t k = 0; k < i; ++k)
            if (before[k])
                return rows[k].row.time;
        return rows[i].row.time;
    }
    // No file across the change: files of the repeated hour whose last write tells their pass sort
    // by it, the others by their local starts.
    size_t first = 0;
    for (size_t k = 1; k < rows.size(); ++k)
        if (rows[k].readable && ordered(rows[k].row.time, rows[k].written) <
                                    ordered(rows[first].row.time, rows[first].written))
            first = k;
    if (rows.empty())
        return found[0].time;
    *later = rows[first].readable && ordered(rows[first].row.time, rows[first].written) != rows[first].row.time;
    return rows[first].row.time;
}

int64_t CImplArchiveStatistics::newestOfChannel(int32_t c, int32_t* pass)
{
    *pass = 0;
    // A row's time is its file's start: the newest frame is the end its file's header tells (a
    // finished file; one being written tells it through the recorders).
    IArchiveLocationIndex* index = m_location->Index();
    FILE_STRUCT last{};
    if (index->QueryBackward(c, INT64_MAX, 1, &last, 0) <= 0 || last.time < FirstRealTime)
        return 0;
    Written w;
    if (!readWritten(m_location, last, w)) {
        *pass = passOf(w.pass);
        return last.time;
    }
    int64_t firstMarked = 0, lastMarked = 0;
    if (steppedBack(last, w) && markedSpan(m_location, last, firstMarked, lastMarked))
        return std::max(last.time, lastMarked); // its pictures before the step reach past its start
    if (!acrossPutBack(last, w)) {
        int64_t newest = std::max(last.time, w.end), first = 0, later = 0;
        if (!archiveos::repeatedLocalFileTime(newest, first, later))
            return newest;
        *pass = passOf(w.pass);
        // It ends in a repeated hour: a file of the second pass may sort before it, by its local start.
        FILE_STRUCT found[Window];
        const int32_t n = index->QueryBackward(c, last.time, Window, found, 0);
        int64_t most = ordered(newest, w);
        for (const Row& r : readRows(m_location, found, n)) {
            if (!r.readable || r.written.pass != CArchLocation::PassLater)
                continue;
            const int64_t end = std::max(r.row.time, r.written.end);
            if (ordered(end, r.written) > most) {
                most = ordered(end, r.written);
                newest = end;
                *pass = 1;
            }
        }
        return newest;
    }
    // The file that sorts last was written across the clock put back: the newest is the last file
    // recorded after it, or else its own last picture, both of the second pass.
    *pass = 1;
    FILE_STRUCT found[Window];
    const int32_t n = index->QueryBackward(c, last.time, Window, found, 0);
    std::vector<Row> rows = readRows(m_location, found, n);
    if (rows.empty() || rows.back().row.time != last.time)
        return w.lastKey;
    const std::vector<bool> before = recordedBefore(rows, rows.size() - 1);
    for (size_t k = rows.size() - 1; k-- > 0;)
        if (!before[k])
            return rows[k].readable ? std::max(rows[k].row.time, rows[k].written.end) : rows[k].row.time;
    return w.lastKey;
}

void CImplArchiveStatistics::refreshTimes(uint32_t channels)
{
    IArchiveLocationIndex* index = m_location->Index();
    FILE_STRUCT r{};
    // The channels 0..31 are read through their own files; rows of other channels by their starts.
    const auto ownChannel = [](int32_t c) { return c >= 0 && c < 32; };
    int64_t oldest = 0, newest = 0;
    bool oldestLater = false;
    int32_t newestPass = 0;
    if (index->QueryForward(ChannelAll, FirstRealTime, 1, &r, 0) > 0 && !ownChannel(r.channel))
        oldest = r.time;
    if (index->QueryForward(ChannelMulti, FirstRealTime, 1, &r, 0) > 0 && (oldest == 0 || r.time < oldest))
        oldest = r.time;
    // Free preallocated files sort below every recording, their "time" being a serial number: the
    // newest row is one of them only when nothing is recorded.
    if (index->QueryBackward(ChannelAll, INT64_MAX, 1, &r, 0) > 0 && r.time >= FirstRealTime &&
        !ownChannel(r.channel))
        newest = r.time;
    for (int32_t c = 0; c < Channels; ++c) {
        ChannelTimes& times = m_channels[c];
        if (channels & (1u << c)) {
            if (index->ChannelHasFiles(c))
                m_mask |= 1u << c;
            else
                m_mask &= ~(1u << c);
            times = ChannelTimes();
            if (m_mask & (1u << c)) {
                times.oldest = oldestOfChannel(c, &times.oldestLater);
                times.newest = newestOfChannel(c, &times.newestPass);
            }
        }
        if (!(m_mask & (1u << c)))
            continue;
        const bool later = times.oldestLater;
        const int64_t first = times.oldest;
        // Channels compare by instant: a second-pass start is later than a first-pass one read alike.
        auto instant = [](int64_t t, bool l) {
            int64_t a = 0, b = 0;
            return l && archiveos::repeatedLocalFileTime(t, a, b) ? t + (b - a) : t;
        };
        if (first != 0 && (oldest == 0 || instant(first, later) < instant(oldest, oldestLater))) {
            oldest = first;
            oldestLater = later;
        }
        // Channels compare by instant here too: the newest of one may be of the second pass.
        const int32_t pass = times.newestPass;
        const int64_t last = times.newest;
        if (last != 0 && (newest == 0 || instantOf(last, pass) > instantOf(newest, newestPass))) {
            newest = last;
            newestPass = pass;
        }
    }
    if (oldest != 0) {
        m_oldest = oldest;
        m_oldestLater = oldestLater;
    }
    if (newest != 0) {
        m_newest = newest;
        m_newestPass = newestPass;
    }
}

void CImplArchiveStatistics::refreshSizes()
{
    if (m_location->Preallocated()) {
        IArchiveLocationIndex* index = m_location->Index();
        // Rows wait for the index between its flushes, and all the while it cannot be written: the
        // ring's files are its rows, less those taken and still there, and the new ones waiting.
        int64_t freeFiles = std::max<int64_t>(0, index->CountFreeFiles() - m_location->HeldFreeFiles());
        int64_t all = std::max<int64_t>(freeFiles, index->CountFiles() + m_location->RowsWaitingAdded() -
                                                       m_location->RowsWaitingHeld());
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

int32_t CImplArchiveStatistics::OldestInLaterPass() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshIfDue();
    return m_oldestLater ? 1 : 0;
}

int64_t CImplArchiveStatistics::OldestTime() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    refreshIfDue();
    return m_oldest;
}

void CImplArchiveStatistics::newestLocked(int64_t& time, int32_t& pass)
{
    refreshIfDue();
    time = m_newest;
    pass = m_newestPass;
    const bool open = m_location && m_isOpen && m_isOpen();
    const int64_t written = open ? m_location->NewestWritten() : 0;
    if (written == 0)
        return;
    // A frame written live is of the later showing of its time once that showing has come (or the
    // clock was seen put back), never of one still to come.
    int64_t first = 0, later = 0;
    int32_t writtenPass = 0;
    if (archiveos::repeatedLocalFileTime(written, first, later)) {
        const int64_t now = archiveos::clock().nowUtcFileTime();
        writtenPass = m_location->WrittenAfterPutBack() || later <= now ? 1 : 0;
    }
    // After the clock was put back the frames written last have the smaller local times.
    if (m_location->WrittenAfterPutBack() || time == 0 || instantOf(written, writtenPass) >= instantOf(time, pass)) {
        time = written;
        pass = writtenPass;
    }
}

int64_t CImplArchiveStatistics::NewestTime() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    int64_t time = 0;
    int32_t pass = 0;
    newestLocked(time, pass);
    return time;
}

int32_t CImplArchiveStatistics::NewestInLaterPass() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    int64_t time = 0, first = 0, later = 0;
    int32_t pass = 0;
    newestLocked(time, pass);
    return time >= FirstRealTime && archiveos::repeatedLocalFileTime(time, first, later) ? pass : 0;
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
