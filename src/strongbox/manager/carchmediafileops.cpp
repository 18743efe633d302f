#include "carchmediafileops.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "clock.h"
#include "files.h"
#include "filetime.h"
#include "index/carchlocationindex2.h"
#include "location/carchlocation.h"
#include "module/libstate.h"

namespace strongbox {

int64_t microsNow()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CArchMediaManagerList::Put(const FILE_STRUCT& row)
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_rows.push_back(row);
        wake = m_wake;
    }
    if (wake)
        wake();
    return true;
}

bool CArchMediaManagerList::TakeAll(std::vector<FILE_STRUCT>& out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    out.insert(out.end(), m_rows.begin(), m_rows.end());
    bool any = !m_rows.empty();
    m_rows.clear();
    return any;
}

int32_t CArchMediaManagerList::Flush(const std::function<int32_t(const std::vector<FILE_STRUCT>&)>& write,
                                     size_t* count)
{
    std::lock_guard<std::mutex> flushing(m_flushLock);
    std::vector<FILE_STRUCT> rows;
    TakeAll(rows);
    if (count)
        *count = rows.size();
    return rows.empty() ? 0 : write(rows);
}

namespace {

bool sameRow(const IArchive::FILE_STRUCT& a, const IArchive::FILE_STRUCT& b)
{
    return a.time == b.time && a.channel == b.channel && a.path == b.path && a.folder == b.folder;
}

} // namespace

int32_t CArchMediaManagerList::FlushKeeping(const std::function<int32_t(const std::vector<FILE_STRUCT>&)>& write,
                                            const std::function<bool()>& refused, size_t* dropped)
{
    if (dropped)
        *dropped = 0;
    std::lock_guard<std::mutex> flushing(m_flushLock);
    std::vector<FILE_STRUCT> rows;
    TakeAll(rows);
    if (rows.empty())
        return 0;
    const int32_t written = write(rows);
    if (!refused())
        return written;
    const size_t taken = size_t(std::max<int32_t>(0, std::min<int32_t>(written, int32_t(rows.size()))));
    std::lock_guard<std::mutex> lock(m_lock);
    m_rows.insert(m_rows.begin(), rows.begin() + long(taken), rows.end());
    if (m_rows.size() > HeldLimit) {
        const size_t over = m_rows.size() - HeldLimit;
        m_rows.erase(m_rows.begin(), m_rows.begin() + long(over));
        if (dropped)
            *dropped = over;
    }
    return written;
}

bool CArchMediaManagerList::Contains(const FILE_STRUCT& row)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const FILE_STRUCT& r) { return sameRow(r, row); });
}

int32_t CArchMediaManagerList::CountChannel(int32_t channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int32_t(std::count_if(m_rows.begin(), m_rows.end(), [&](const FILE_STRUCT& r) { return r.channel == channel; }));
}

bool CArchMediaManagerList::Remove(const FILE_STRUCT& row)
{
    std::lock_guard<std::mutex> flushing(m_flushLock);
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
        if (sameRow(*it, row)) {
            m_rows.erase(it);
            return true;
        }
    return false;
}

int32_t CArchMediaManagerList::Count()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int32_t(m_rows.size());
}

void CArchMediaManagerList::SetCurrentPath(int32_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_path = index;
}

int32_t CArchMediaManagerList::CurrentPath()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_path;
}

void CArchMediaManagerList::SetWakeEvent(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_wake = std::move(wake);
}

CArchMediaFileOps::CArchMediaFileOps(CArchLocation& location)
    : m_location(location), m_index(location.Index()), m_names(location.PathList())
{
}

CArchReporter& CArchMediaFileOps::Reporter() { return m_location.Reporter(); }

void CArchMediaFileOps::Timing(const char* format, int64_t micros, int64_t extra, bool withExtra)
{
    if (!verboseFlag())
        return;
    char text[256];
    if (withExtra)
        std::snprintf(text, sizeof text, format, int(micros / 1000), int(micros % 1000), int(extra));
    else
        std::snprintf(text, sizeof text, format, int(micros / 1000), int(micros % 1000));
    Reporter().Report(text, -1, true);
}

std::vector<IArchive::FILE_STRUCT> CArchMediaFileOps::OldestFiles(int32_t limit, bool take)
{
    std::vector<FILE_STRUCT> rows(size_t(limit > 0 ? limit : 0));
    if (rows.empty())
        return rows;
    int32_t n = m_index->QueryForward(ChannelAll, 0, limit, rows.data(), take ? 1 : 0);
    rows.resize(size_t(n > 0 ? n : 0));
    return rows;
}

bool CArchMediaFileOps::IndexRefused() { return m_location.IndexDb().WriteRefused(); }

void CArchMediaFileOps::walkOldest(int32_t rounds, const std::function<bool(const FILE_STRUCT&)>& consider)
{
    // Free files by their serial numbers, then recordings in the order the index took them: the
    // order the files were recorded in, where their local starts may go back (the clock put back an
    // hour in autumn, or a day by a fix; a battery-less clock reset to a past year). By local start
    // the recordings made after such a change sorted first, and the ring reused each new file in
    // turn while the older ones stayed.
    CArchLocationIndex2& index = m_location.IndexDb();
    constexpr int32_t Batch = 16;
    int32_t round = 0;
    for (int64_t from = 0; round < rounds; ++round) {
        FILE_STRUCT batch[Batch];
        const int32_t n = index.QueryForward(ChannelFree, from, Batch, batch, 0);
        for (int32_t i = 0; i < n; ++i)
            if (batch[i].time < FirstRealTime && !consider(batch[i]))
                return;
        if (n < Batch || batch[n - 1].time >= FirstRealTime)
            break;
        from = batch[n - 1].time + 1;
    }
    for (int64_t after = 0; round < rounds; ++round) {
        FILE_STRUCT batch[Batch];
        int64_t ids[Batch];
        const int32_t n = index.QueryAddedAfter(after, FirstRealTime, Batch, batch, ids);
        for (int32_t i = 0; i < n; ++i)
            if (!consider(batch[i]))
                return;
        if (n < Batch)
            return;
        after = ids[n - 1];
    }
}

bool CArchMediaFileOps::TakeOldestUnprotected(FILE_STRUCT& row, CArchMediaManagerList* held, bool* begunLater)
{
    // Protected files are never recycled: Linux permissions stop neither a rename nor a delete.
    // The held rows are the oldest: they are passed by on top of the usual rounds.
    const int32_t rounds = 64 + (held ? held->Count() / 16 + 1 : 0);
    bool taken = false;
    walkOldest(rounds, [&](const FILE_STRUCT& candidate) {
        if ((candidate.flags & 1) || m_location.WritingFiles().Contains(FileName(candidate)) ||
            (held && held->Contains(candidate)))
            return true;
        const bool later = begunLater && m_location.BegunInLaterPass(candidate);
        FILE_STRUCT out{};
        const bool deleted = m_index->DeleteFiles(&candidate, 1, &out) == 1;
        // The file is ours while its row waits for an index that can be written again.
        const bool heldBack = !deleted && held && IndexRefused() &&
                              held->Count() < int32_t(CArchMediaManagerList::HeldLimit) && held->Put(candidate);
        if (deleted || heldBack) {
            row = candidate;
            if (begunLater)
                *begunLater = later;
            if (row.time >= FirstRealTime)
                m_location.NoteReused();
            taken = true;
            return false;
        }
        return !IndexRefused();
    });
    return taken;
}

std::vector<IArchive::FILE_STRUCT> CArchMediaFileOps::TakeOldestDeletable(int32_t limit, std::vector<bool>* begunLater)
{
    if (begunLater)
        begunLater->clear();
    std::vector<FILE_STRUCT> chosen;
    if (limit <= 0)
        return chosen;
    walkOldest(64 + limit / 16, [&](const FILE_STRUCT& r) {
        if (!(r.flags & 1) && !m_location.WritingFiles().Contains(FileName(r)))
            chosen.push_back(r);
        return int32_t(chosen.size()) < limit;
    });
    if (chosen.empty())
        return chosen;
    std::vector<bool> passes;
    for (const FILE_STRUCT& r : chosen)
        passes.push_back(begunLater && m_location.BegunInLaterPass(r));
    // Only the rows this delete removed are ours.
    std::vector<FILE_STRUCT> taken(chosen.size());
    int32_t n = m_index->DeleteFiles(chosen.data(), int32_t(chosen.size()), taken.data());
    taken.resize(size_t(n > 0 ? n : 0));
    if (begunLater)
        for (const FILE_STRUCT& t : taken) {
            size_t i = 0;
            while (i + 1 < chosen.size() && !sameRow(chosen[i], t))
                ++i;
            begunLater->push_back(passes[i]);
        }
    if (n > 0)
        m_location.NoteReused();
    return taken;
}

std::vector<IArchive::FILE_STRUCT> CArchMediaFileOps::OldestRecordings(int32_t limit)
{
    std::vector<FILE_STRUCT> rows(size_t(limit > 0 ? limit : 0));
    if (rows.empty())
        return rows;
    int32_t n = m_index->QueryForward(ChannelAll, FirstRealTime, limit, rows.data(), 0);
    rows.resize(size_t(n > 0 ? n : 0));
    return rows;
}

bool CArchMediaFileOps::NewestFile(FILE_STRUCT& row)
{
    return m_index->QueryBackward(ChannelAll, INT64_MAX, 1, &row, 0) == 1;
}

bool CArchMediaFileOps::DelFromDisk(const std::vector<FILE_STRUCT>& rows)
{
    int64_t start = microsNow();
    bool all = true;
    for (const auto& r : rows) {
        std::string name = FileName(r);
        archiveos::deleteFile(name);
        if (name.empty() || archiveos::exists(name)) {
            all = false;
            setVerboseFlag(1);
            Reporter().Report(("Can't delete file : " + name).c_str(), 2, true);
        }
    }
    Timing("\tDelFromDisk() %d msecs %d usecs result(%d)", microsNow() - start, all ? 1 : 0, true);
    return all;
}

bool CArchMediaFileOps::DeleteFiles(const std::vector<FILE_STRUCT>& rows)
{
    if (rows.empty())
        return true;
    if (verboseFlag()) {
        char text[64];
        std::snprintf(text, sizeof text, "DeleteFiles() count: %d", int(rows.size()));
        Reporter().Report(text, -1, true);
    }
    std::vector<FILE_STRUCT> removed(rows.size());
    int64_t start = microsNow();
    int32_t n = m_index->DeleteFiles(rows.data(), int32_t(rows.size()), removed.data());
    Timing("\tm_pIndex->DelFromIndex() %d msecs %d usecs result(%d)", microsNow() - start, n, true);
    if (n < int32_t(rows.size())) {
        setVerboseFlag(1);
        Reporter().Report("Can't remove files from index :", 2, true);
        auto list = [&](const FILE_STRUCT& r) {
            std::string line = "\t\t" + FileName(r) + " - " + archiveos::dateTimeText(r.time);
            Reporter().Report(line.c_str(), 2, false);
        };
        for (const auto& r : rows)
            list(r);
        Reporter().Report("Removed only :", 2, false);
        for (int32_t i = 0; i < n; ++i)
            list(removed[size_t(i)]);
    }
    return true;
}

bool CArchMediaFileOps::DelFromMapFast(const std::vector<FILE_STRUCT>& rows, const std::vector<bool>& begunLater)
{
    int64_t start = microsNow();
    for (size_t i = 0; i < rows.size(); ++i)
        m_location.ClearFromMaps(rows[i], FileName(rows[i]), i < begunLater.size() && begunLater[i]);
    Timing("\tDelFromMapFast() %d msecs %d usecs %d elements", microsNow() - start, int64_t(rows.size()), true);
    return true;
}

int32_t CArchMediaFileOps::MakeFree(std::vector<FILE_STRUCT>& rows)
{
    if (rows.empty())
        return 0;
    FILE_STRUCT last{};
    int64_t a = m_index->QueryBackward(ChannelFree, FirstRealTime - 1, 1, &last, 0) == 1 ? last.time + 1 : 0;
    std::vector<FILE_STRUCT> moved;
    for (size_t i = 0; i < rows.size(); ++i) {
        FILE_STRUCT& r = rows[i];
        std::string from = FileName(r);
        r = FILE_STRUCT{a + int64_t(i), r.folder, ChannelFree, r.path, r.flags};
        std::string to = FileName(r);
        if (from.empty() || to.empty() || !archiveos::moveFile(from, to)) {
            // No row names a file that is not there; the file left under its old name, in no row,
            // is found again by the repair the marker asks for.
            setVerboseFlag(1);
            Reporter().Report(("Can't rename file : " + from + " -> " + to).c_str(), 2, true);
            m_location.MarkRepairNeeded();
            continue;
        }
        moved.push_back(r);
    }
    rows = moved;
    return WriteMediaFilesToIndex(rows);
}

int32_t CArchMediaFileOps::WriteMediaFilesToIndex(const std::vector<FILE_STRUCT>& rows)
{
    if (rows.empty())
        return 0;
    // A file begun after the clock was put back past a channel's first start: the channel's oldest
    // time is its start once its row is there, not at the next refresh.
    std::vector<int32_t> earlier;
    for (const FILE_STRUCT& r : rows) {
        FILE_STRUCT first{};
        if (r.channel >= 0 && r.channel < CArchLocation::CountedChannels && r.time >= FirstRealTime &&
            std::find(earlier.begin(), earlier.end(), r.channel) == earlier.end() &&
            m_index->QueryForward(r.channel, FirstRealTime, 1, &first, 0) == 1 && r.time < first.time)
            earlier.push_back(r.channel);
    }
    const int32_t added = m_index->AddFiles(rows.data(), int32_t(rows.size()), nullptr);
    for (int32_t channel : earlier)
        m_location.NoteRowsChanged(channel);
    return added;
}

std::vector<IArchive::FILE_STRUCT> CArchMediaFileOps::ExpiredRecordings(int32_t days, int32_t limit)
{
    std::vector<FILE_STRUCT> expired;
    // By the instants of their starts: in the hour repeated when the clock is put back, local starts
    // sort the second pass before the first and name an instant an hour off either way.
    const int64_t cutoff = archiveos::clock().nowUtcFileTime() - int64_t(days) * archiveos::FileTimePerDay;
    // No local start past this one is of an instant before the cutoff.
    const int64_t lastLocal =
        cutoff + archiveos::localOffsetSeconds(cutoff) * archiveos::FileTimePerSecond + CArchLocation::PutBackMost;
    constexpr int32_t Batch = 64;
    int64_t from = FirstRealTime;
    for (int32_t round = 0; round < RetentionRounds && int32_t(expired.size()) < limit; ++round) {
        FILE_STRUCT batch[Batch];
        const int32_t n = m_index->QueryForward(ChannelAll, from, Batch, batch, 0);
        for (int32_t i = 0; i < n && int32_t(expired.size()) < limit; ++i) {
            if (batch[i].time > lastLocal)
                return expired;
            if (!(batch[i].flags & 1) && m_location.StartInstant(batch[i]) < cutoff)
                expired.push_back(batch[i]);
        }
        if (n < Batch)
            break;
        from = batch[n - 1].time + 1;
    }
    return expired;
}

bool CArchMediaFileOps::RetentionPass(int32_t days, bool deleteFiles)
{
    if (days <= 0)
        return false;
    std::vector<FILE_STRUCT> expired = ExpiredRecordings(days, 16);
    if (expired.empty())
        return false;
    std::vector<bool> later;
    for (const FILE_STRUCT& r : expired)
        later.push_back(m_location.BegunInLaterPass(r));
    bool ok = DeleteFiles(expired);
    // Their spans leave the day maps while the files are still under their names.
    DelFromMapFast(expired, later);
    m_location.NoteReused();
    m_location.NoteFileChange();
    if (deleteFiles)
        return DelFromDisk(expired) && ok;
    return MakeFree(expired) > 0 && ok;
}

} // namespace strongbox
