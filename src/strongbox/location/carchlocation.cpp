#include "carchlocation.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include "clock.h"
#include "guid.h"
#include "ini.h"
#include "maps/carchactivitymap.h"
#include "maps/cimplarchivemap.h"
#include "media/carchmediareader.h"
#include "media/sblayout.h"
#include "module/libstate.h"
#include "prealloc.h"
#include "settings/modulesettings.h"
#include "text.h"

namespace strongbox {

void CArchMarker::SetName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (name != m_name)
        m_created = false;
    m_name = name;
}

std::string CArchMarker::Name()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_name;
}

bool CArchMarker::Exists()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_name.empty() && archiveos::exists(m_name);
}

bool CArchMarker::Create()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_name.empty())
        return false;
    if (m_created)
        return true;
    m_created = CArchLocationFiles::CreateMarker(m_name);
    return m_created;
}

bool CArchMarker::Delete()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_created = false;
    if (m_name.empty() || !archiveos::exists(m_name))
        return true;
    archiveos::deleteFile(m_name);
    return !archiveos::exists(m_name);
}

void CArchReporter::SetLog(IAppLog* log)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_log = log;
}

IAppLog* CArchReporter::Log()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_log;
}

void CArchReporter::Report(const char* text, int32_t severity, bool summarise)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_log)
        return;
    const char* t = text ? text : "";
    m_log->Write(1, t, nullptr, nullptr);
    if (severity >= 0 && severity <= 3) {
        if (severity > m_severity)
            m_severity = severity;
        if (m_pending.size() < PendingLimit) {
            m_pending += t;
            if (summarise)
                m_pending += "\r\n";
            if (m_pending.size() > PendingLimit)
                m_pending += "\r\n\r\n and more ...";
        }
    }
    if (summarise) {
        int64_t now = archiveos::clock().nowUtcFileTime();
        int64_t since = now - m_lastSummary;
        if (since > SummaryInterval || since < -SummaryInterval) {
            std::u16string w = archiveos::utf8ToUtf16(m_pending);
            m_log->Event(2, w.c_str(), m_severity, "Video database", 0, 0, -1, 0, 0, 0, 0);
            m_lastSummary = now;
            m_pending.clear();
            m_severity = -1;
        }
    }
    if (severity == 3)
        m_log->Event(2, u"Media database write error!", 3, "Video database", 0, 0, 1, 0, 0, 0, 0);
}

void CArchReporter::Line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LineV(format, args);
    va_end(args);
}

void CArchReporter::LineV(const char* format, va_list args)
{
    char text[1025];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_log)
        m_log->Write(1, text, nullptr, nullptr);
}

std::string CArchReporter::Pending()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pending;
}

int32_t CArchReporter::PendingSeverity()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_severity;
}

CArchLocation::CArchLocation(IFrameAllocator* allocator) : m_allocator(allocator)
{
    if (m_allocator)
        m_allocator->AddRef();
    m_index.SetFullSync(readSetting("arch_full_index_sync", 0));
    setVerboseFlag(0);
    m_maps.SetRefusedLog([this](const std::string& line) { m_reporter.Report(line.c_str(), 2, true); });
}

CArchLocation::~CArchLocation()
{
    Close();
    if (m_allocator)
        m_allocator->Release();
}

HRESULT CArchLocation::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveLocation*>(this), iid, out, {IID_IUnknown, IID_IArchiveLocation});
}

int32_t CArchLocation::Open(const std::string& folder, bool readOnly, bool create, bool driveFixup, IAppLog* log)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int32_t status = m_master.Open(folder, !readOnly, create);
    if (status != 0)
        return status;
    m_readOnly = readOnly;
    m_folder = folder;
    std::vector<ArchPathEntry> entries;
    if (m_master.Read(driveFixup, entries) != 0)
        return StatusEmpty;
    m_paths.SetLocationFolder(folder);
    m_paths.Clear();
    for (const auto& e : entries)
        m_paths.Add(e.folder, e.sizeMb);
    m_reporter.SetLog(log);
    {
        std::lock_guard<std::mutex> s(m_settingsLock);
        m_settings = CArchLocationFiles::IniFile(folder);
    }
    orVerboseFlag(Verbose());
    m_maps.SetFolder(folder);
    m_index.SetFileName(CArchLocationFiles::IndexFile(folder).c_str());
    m_check1.SetName(CArchLocationFiles::Check1(folder));
    m_check2.SetName(CArchLocationFiles::Check2(folder));
    m_opened.Fire();
    m_open = 1;
    return StatusOk;
}

int32_t CArchLocation::OpenWithPath(const std::string& folder, const std::string& dataPath, IAppLog* log)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!archiveos::isFolder(folder) || !archiveos::isFolder(dataPath))
        return StatusNotFound;
    m_readOnly = false;
    m_folder = folder;
    m_paths.SetLocationFolder(folder);
    m_paths.Clear();
    m_paths.Add(dataPath, 0);
    m_reporter.SetLog(log);
    {
        std::lock_guard<std::mutex> s(m_settingsLock);
        m_settings = CArchLocationFiles::IniFile(folder);
    }
    orVerboseFlag(Verbose());
    m_maps.SetFolder(folder);
    m_index.SetFileName(CArchLocationFiles::IndexFile(folder).c_str());
    m_check1.SetName(CArchLocationFiles::Check1(folder));
    m_check2.SetName(CArchLocationFiles::Check2(folder));
    m_opened.Fire();
    m_open = 1;
    return StatusOk;
}

void CArchLocation::NoteWritten(int64_t time)
{
    std::lock_guard<std::mutex> lock(m_writtenLock);
    m_lastWritten = time;
    const int64_t seen = m_newestWritten.load();
    if (seen != 0 && time < seen - PutBackLeast && time >= seen - PutBackMost) {
        m_beforePutBack = std::max(m_beforePutBack, seen);
        m_newestWritten = time;
        m_putBack = true;
        return;
    }
    if (time <= seen)
        return;
    if (m_putBack && time > seen + PutBackLeast && time <= m_beforePutBack)
        return;
    m_newestWritten = time;
}

void CArchLocation::forgetWritten(int64_t from, int64_t to)
{
    // The newest written since the open was a picture of a file now taken (written before the clock
    // was put back further than a change of the zone, so no later frame passed it): the newest
    // written is the last one from now on.
    std::lock_guard<std::mutex> lock(m_writtenLock);
    const int64_t seen = m_newestWritten.load();
    if (seen != 0 && seen >= RoundDown(from, FineSlot) && seen < RoundDown(to, FineSlot) + FineSlot &&
        m_lastWritten < seen)
        m_newestWritten = m_lastWritten;
}

void CArchLocation::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    bool wasOpen = m_open.exchange(0) != 0;
    {
        std::lock_guard<std::mutex> written(m_writtenLock);
        m_newestWritten = 0;
        m_lastWritten = 0;
        m_putBack = false;
        m_beforePutBack = 0;
    }
    if (wasOpen)
        m_closing.Fire();
    for (int32_t i = 0, n = m_paths.Count(); i < n; ++i)
        if (CArchPath* p = m_paths.At(i))
            p->Unlock();
    m_index.SetFileName("");
    m_check1.SetName("");
    m_check2.SetName("");
    m_maps.SetFolder("");
    {
        std::lock_guard<std::mutex> s(m_settingsLock);
        m_settings.clear();
    }
    m_paths.Clear();
    m_paths.SetLocationFolder("");
    m_reporter.SetLog(nullptr);
    m_master.Close();
    m_folder.clear();
    m_indexHeld = false;
    m_awaitsRepair = false;
    m_heldFree = 0;
    m_waitingAdded = 0;
    m_waitingHeld = 0;
}

bool CArchLocation::PathsMatchIndex()
{
    std::lock_guard<std::mutex> lock(m_lock);
    int32_t n = m_paths.Count();
    std::vector<GUID> ours;
    for (int32_t i = 0; i < n; ++i) {
        CArchPath* p = m_paths.At(i);
        // Read-only: a folder without an identity file gets one in memory only.
        ours.push_back(p ? p->Identity(m_readOnly) : archiveos::nilGuid());
    }
    // The index answers 1 only when it holds exactly n rows.
    std::vector<GUID> theirs(size_t(n) + 1);
    if (m_index.GetPathGuids(theirs.data(), n) != 1)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (ours[size_t(i)] != theirs[size_t(i)])
            return false;
    return true;
}

namespace {
// When the entry's status last changed (made, renamed, linked), as a UTC file time; 0 when unreadable.
int64_t statusChangeTime(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0)
        return 0;
    return archiveos::FileTimeUnixEpoch + int64_t(st.st_ctim.tv_sec) * archiveos::FileTimePerSecond +
           st.st_ctim.tv_nsec / 100;
}

// The last change of a data path's own folder that concerns the archive. A foreign entry made there
// (the player's settings, which Revuon keeps in the folder it opens) moves the folder's time too:
// when the folder's newest change is such an entry's arrival, the archive's own entries tell it
// instead (their newest write). A removal of an own entry before that arrival is not seen this way;
// one after it still moves the folder's time past the entry's.
int64_t ownFolderChange(const std::string& folder, int64_t since)
{
    const int64_t changed = archiveos::lastWriteTime(folder);
    if (changed <= since)
        return changed;
    std::vector<archiveos::FolderEntry> entries;
    if (!archiveos::listFolder(folder, entries))
        return changed;
    bool foreignArrival = false;
    int64_t own = 0;
    for (const auto& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        int32_t channel = 0;
        int64_t time = 0;
        const std::string path = folder + "/" + e.name;
        if (CArchLocationFiles::IsPathEntry(e.name) || (!e.folder && vsd::ParseFileName(e.name, channel, time))) {
            // The data folder's own entries are looked at by the caller; the lock file is written
            // at every open and says nothing of the files.
            if (e.name != "data" && e.name != "path.vlock")
                own = std::max(own, archiveos::lastWriteTime(path));
        } else {
            foreignArrival |= statusChangeTime(path) >= changed;
        }
    }
    return foreignArrival ? own : changed;
}
} // namespace

bool CArchLocation::IndexUpToDate()
{
    std::lock_guard<std::mutex> lock(m_lock);
    int64_t t = m_index.LastWriteTime();
    // A change up to 10 s after the index's last write is of the same session.
    const int64_t slack = 100000000LL;
    int64_t m = 0;
    for (const auto& e : m_paths.Entries()) {
        m = std::max(m, ownFolderChange(e.folder, t + slack - 1));
        std::string data = e.folder + "/data";
        std::vector<archiveos::FolderEntry> entries;
        if (!archiveos::listFolder(data, entries))
            continue;
        for (const auto& entry : entries) {
            if (entry.name == "." || entry.name == "..")
                continue;
            m = std::max(m, archiveos::lastWriteTime(data + "/" + entry.name));
        }
    }
    return m < t + slack;
}

bool CArchLocation::LockAllPaths()
{
    std::lock_guard<std::mutex> lock(m_lockSetLock);
    int32_t n = m_paths.Count();
    for (int32_t i = 0; i < n; ++i) {
        CArchPath* p = m_paths.At(i);
        if (p && (p->Locked() || p->Lock()))
            continue;
        for (int32_t j = 0; j < n; ++j)
            if (CArchPath* q = m_paths.At(j))
                q->Unlock();
        return false;
    }
    return true;
}

bool CArchLocation::UnlockAllPaths()
{
    std::lock_guard<std::mutex> lock(m_lockSetLock);
    bool all = true;
    for (int32_t i = 0, n = m_paths.Count(); i < n; ++i) {
        CArchPath* p = m_paths.At(i);
        if (!p || !p->Unlock())
            all = false;
    }
    return all;
}

bool CArchLocation::AllPathsLocked()
{
    std::lock_guard<std::mutex> lock(m_lockSetLock);
    for (int32_t i = 0, n = m_paths.Count(); i < n; ++i) {
        CArchPath* p = m_paths.At(i);
        if (!p || !p->Locked())
            return false;
    }
    return true;
}

std::string CArchLocation::iniName()
{
    std::lock_guard<std::mutex> s(m_settingsLock);
    return m_settings;
}

int32_t CArchLocation::readInt(const char* key, int32_t def)
{
    std::string ini = iniName();
    return ini.empty() ? def : archiveos::iniReadInt(ini, "LOCATION", key, def);
}

bool CArchLocation::writeInt(const char* key, int32_t value)
{
    std::string ini = iniName();
    return !ini.empty() && archiveos::iniWriteInt(ini, "LOCATION", key, value);
}

int32_t CArchLocation::Days() { return readInt("DAYS", 0); }
int32_t CArchLocation::Margin1() { return readInt("MARGIN1", 5000); }
int32_t CArchLocation::Margin2() { return readInt("MARGIN2", 5500); }
int32_t CArchLocation::MaxFileSizeMb() { return readInt("MAX_FILE_SIZE_MB", 64); }
int32_t CArchLocation::MaxFileLenSec() { return readInt("MAX_FILE_LEN_SEC", 900); }
int32_t CArchLocation::MaxSegmentLenSec() { return readInt("MAX_SEGMENT_LEN_SEC", 300); }
int32_t CArchLocation::Type() { return readInt("TYPE", 0); }
int32_t CArchLocation::Preallocated() { return readInt("PREALLOCATED", 0); }
int32_t CArchLocation::Verbose() { return readInt("VERBOSE", 0); }
bool CArchLocation::SetDays(int32_t days) { return writeInt("DAYS", days); }
bool CArchLocation::SetType(int32_t type) { return writeInt("TYPE", type); }
bool CArchLocation::SetPreallocated(int32_t on) { return writeInt("PREALLOCATED", on ? 1 : 0); }

std::string CArchLocation::ChannelName(int32_t channel) { return ChannelValue(channel, "NAME"); }

bool CArchLocation::SetChannelName(int32_t channel, const std::string& name)
{
    return SetChannelValue(channel, "NAME", name);
}

std::string CArchLocation::ChannelValue(int32_t channel, const char* key)
{
    std::string ini = iniName();
    return ini.empty() ? std::string()
                       : archiveos::iniReadString(ini, CArchLocationFiles::ChannelSection(channel), key, "");
}

bool CArchLocation::SetChannelValue(int32_t channel, const char* key, const std::string& value)
{
    std::string ini = iniName();
    return !ini.empty() && archiveos::iniWriteString(ini, CArchLocationFiles::ChannelSection(channel), key, value);
}

int32_t CArchLocation::BestPath()
{
    int32_t best = 0;
    int64_t most = -1;
    // Paths on one volume share its free space: the first of them stands for all, so that two
    // readings a moment apart (the volume changes meanwhile) never pick a later one of equals.
    std::vector<uint64_t> volumes;
    for (int32_t i = 0, n = m_paths.Count(); i < n; ++i) {
        CArchPath* p = m_paths.At(i);
        const uint64_t volume = p ? p->VolumeId() : 0;
        if (volume != 0 && std::find(volumes.begin(), volumes.end(), volume) != volumes.end())
            continue;
        if (volume != 0)
            volumes.push_back(volume);
        int64_t free = p ? p->FreeSpace() : -1;
        if (free > most) {
            most = free;
            best = i;
        }
    }
    return best;
}

CArchLocation::Pass CArchLocation::PassOfFile(const FILE_STRUCT& record)
{
    int64_t firstUtc = 0, laterUtc = 0;
    if (record.time < FirstRealTime || !archiveos::repeatedLocalFileTime(record.time, firstUtc, laterUtc))
        return PassUnknown;
    std::vector<FILE_STRUCT> rows(static_cast<size_t>(PassRowsMost));
    const int32_t n = m_index.QueryInOrderAdded(record.channel, record.time - PutBackMost, record.time + PutBackMost,
                                                PassRowsMost, rows.data());
    int32_t at = -1;
    for (int32_t i = 0; i < n && at < 0; ++i)
        if (rows[size_t(i)].time == record.time && rows[size_t(i)].path == record.path &&
            rows[size_t(i)].folder == record.folder)
            at = i;
    // A row the index does not hold (yet: an index being rebuilt) is told by the day maps alone.
    if (at < 0)
        return passOfMaps(record);
    // A file begun before it, later in the hour: the clock went back in between.
    for (int32_t i = 0; i < at; ++i)
        if (rows[size_t(i)].time > record.time)
            return PassLater;
    // The files begun after it: one earlier in the hour came after the clock went back.
    for (int32_t i = at + 1; i < n; ++i)
        if (rows[size_t(i)].time < record.time)
            return PassFirst;
    // One past the hour (a local time after it that is shown once) came only after its second
    // pass, where the order is the recording's: an index rebuilt from the files took them by the
    // instants they tell, and by their local starts where they tell none, so its rows do not go back
    // where the pass was not known.
    bool wentBack = false;
    for (int32_t i = 1; i < n && !wentBack; ++i)
        wentBack = rows[size_t(i)].time < rows[size_t(i - 1)].time;
    for (int32_t i = at + 1; i < n && wentBack; ++i) {
        int64_t a = 0, b = 0;
        if (!archiveos::repeatedLocalFileTime(rows[size_t(i)].time, a, b))
            return PassLater;
    }
    return passOfMaps(record);
}

CArchLocation::Pass CArchLocation::passOfMaps(const FILE_STRUCT& record)
{
    // The day maps, which the recorder wrote live: its start marked in one pass's map only.
    const std::string root = m_maps.GetFolder();
    if (root.empty())
        return PassUnknown;
    CImplArchiveMapReader maps(nullptr, record.channel, root);
    uint8_t first[1] = {}, later[1] = {};
    maps.ReadFine(record.time, first, 1);
    maps.ReadLater(record.time, record.time + FineSlot, later, 1);
    if ((first[0] != 0) != (later[0] != 0))
        return later[0] != 0 ? PassLater : PassFirst;
    return PassUnknown;
}

bool CArchLocation::BegunInLaterPass(CArchMediaReader& reader, const FILE_STRUCT& record, bool& across)
{
    int64_t lastKey = 0, begin = 0, end = 0, firstUtc = 0, laterUtc = 0;
    reader.LastWrittenKeyTime(lastKey);
    across = AcrossPutBack(record.time, lastKey) && archiveos::repeatedLocalFileTime(lastKey, firstUtc, laterUtc);
    if (across || !reader.TimeRange(begin, end))
        return false;
    const int64_t last = std::max(end, lastKey);
    const Pass pass = PassOfFile(record);
    // Begun in a repeated hour and on past it without going back: begun in its second pass.
    return pass == PassLater || (pass == PassUnknown && last > record.time &&
                                 archiveos::repeatedLocalFileTime(record.time, firstUtc, laterUtc) &&
                                 !archiveos::repeatedLocalFileTime(last, firstUtc, laterUtc));
}

int64_t CArchLocation::StartInstant(const FILE_STRUCT& record)
{
    int64_t firstUtc = 0, laterUtc = 0;
    if (record.time >= FirstRealTime && archiveos::repeatedLocalFileTime(record.time, firstUtc, laterUtc))
        return BegunInLaterPass(record) ? laterUtc : firstUtc;
    return archiveos::utcOfLocalFileTime(record.time);
}

void CArchLocation::NoteReused() { m_reused.fetch_add(1, std::memory_order_relaxed); }

void CArchLocation::NoteRowsChanged(int32_t channel)
{
    if (channel >= 0 && channel < CountedChannels)
        m_rowsChanged[channel].fetch_add(1, std::memory_order_release);
}

uint32_t CArchLocation::RowsChangedCount(int32_t channel) const
{
    return channel >= 0 && channel < CountedChannels ? m_rowsChanged[channel].load(std::memory_order_acquire) : 0;
}

std::string CArchLocation::FileName(const FILE_STRUCT& record) { return CArchPathComposer(m_paths).FileName(record); }

bool CArchLocation::AddToMaps(const FILE_STRUCT& record) { return AddToMaps(record, FileName(record)); }

bool CArchLocation::AddToMaps(const FILE_STRUCT& record, const std::string& fileName)
{
    if (record.channel == ChannelFree)
        return false;
    if (record.channel == ChannelMulti) {
        CArchReader reader;
        if (!reader.Open(0, fileName))
            return false;
        int64_t first = 0;
        std::vector<uint8_t> buckets[CArchReader::Channels];
        if (reader.ChannelActivity(first, buckets))
            for (int c = 0; c < CArchReader::Channels; ++c)
                if (!buckets[c].empty())
                    if (IArchiveMapWriter* w = m_maps.MapWriter(c))
                        w->Write(first, buckets[c].data(), int32_t(buckets[c].size()));
        return true;
    }
    CArchMediaReader reader(record.channel);
    if (!reader.Open(fileName))
        return false;
    IArchiveMapWriter* w = m_maps.MapWriter(record.channel);
    if (auto* own = dynamic_cast<CImplArchiveMapWriter*>(w)) {
        // A file with pictures of a repeated local hour's second pass: that pass goes to the day
        // map's companion, as the recorder's map update writes it.
        bool across = false;
        const bool startsLater = BegunInLaterPass(reader, record, across);
        if (across || startsLater) {
            CArchActivityMap first(ActivityMapCapacity), later(ActivityMapCapacity);
            reader.ReadActivityPasses(first, later, startsLater);
            if (first.Length() > 0)
                own->Write(first.FirstTime(), first.Bytes().data(), int32_t(first.Length()));
            if (later.Length() > 0)
                own->WriteLater(later.FirstTime(), later.Bytes().data(), int32_t(later.Length()));
            return true;
        }
    }
    int64_t first = 0;
    std::vector<uint8_t> bytes;
    if (reader.ReadActivity(first, bytes) && !bytes.empty())
        if (w)
            w->Write(first, bytes.data(), int32_t(bytes.size()));
    return true;
}

bool CArchLocation::BegunInLaterPass(const FILE_STRUCT& record)
{
    int64_t firstUtc = 0, laterUtc = 0;
    if (record.channel < 0 || record.time < FirstRealTime ||
        !archiveos::repeatedLocalFileTime(record.time, firstUtc, laterUtc))
        return false;
    CArchMediaReader reader(record.channel);
    const std::string name = FileName(record);
    bool across = false;
    if (!name.empty() && reader.Open(name))
        return BegunInLaterPass(reader, record, across);
    return PassOfFile(record) == PassLater;
}

void CArchLocation::clearSpan(int32_t channel, int64_t from, int64_t last, bool later)
{
    auto* map = dynamic_cast<CImplArchiveMapWriter*>(m_maps.MapWriter(channel));
    if (!map)
        return;
    // At a file change the next file's first pictures may share the half second of the last ones,
    // and the file before's last pictures that of the first (a file kept, protected, ends there).
    int64_t start = RoundDown(from, FineSlot), end = RoundDown(last, FineSlot);
    FILE_STRUCT next{}, before{};
    if (m_index.QueryForward(channel, end, 1, &next, 0) == 1 && next.time < end + FineSlot)
        end -= FineSlot;
    if (m_index.QueryBackward(channel, from - 1, 1, &before, 0) == 1 && before.time >= FirstRealTime) {
        CArchMediaReader reader(channel);
        int64_t begin = 0, stop = 0, lastKey = 0;
        if (reader.Open(FileName(before)) && reader.TimeRange(begin, stop)) {
            reader.LastWrittenKeyTime(lastKey);
            if (RoundDown(std::max(stop, lastKey), FineSlot) == start)
                start += FineSlot;
        }
    }
    if (end >= start)
        map->ClearPass(start, end, later);
}

bool CArchLocation::ClearFromMaps(const FILE_STRUCT& record, const std::string& fileName, bool begunLater)
{
    if (record.channel < 0 || record.time < FirstRealTime)
        return false;
    NoteRowsChanged(record.channel);
    CArchMediaReader reader(record.channel);
    const bool opened = !fileName.empty() && reader.Open(fileName);
    int64_t begin = 0, end = 0, lastKey = 0, firstUtc = 0, laterUtc = 0;
    if (opened && reader.TimeRange(begin, end) && reader.LastWrittenKeyTime(lastKey) &&
        std::max(end, lastKey) >= record.time && !archiveos::repeatedLocalFileTime(record.time, firstUtc, laterUtc) &&
        !archiveos::repeatedLocalFileTime(std::max(end, lastKey), firstUtc, laterUtc) && reader.KeyTimesRunOn()) {
        // No time of it is shown twice and its clock ran on: its start to its last picture, as its
        // header and key lists tell, in the day map (the file taken is the oldest, seldom in the
        // cache: no walk of it).
        clearSpan(record.channel, record.time, std::max(end, lastKey), false);
        forgetWritten(record.time, std::max(end, lastKey));
        return true;
    }
    // What the recorder marked, stretch by stretch and pass by pass, read from the pictures: a clock
    // put back or forward while it was written left marks on both sides of the step, and the files
    // kept may mark the times between, or the same local times of a repeated hour in the other
    // pass's map.
    std::vector<CArchMediaReader::Run> runs;
    if (opened && reader.ReadRuns(runs, begunLater)) {
        for (const CArchMediaReader::Run& run : runs) {
            clearSpan(record.channel, run.from, run.to, run.later);
            forgetWritten(run.from, run.to);
        }
        return true;
    }
    // Unread: up to the channel's next file, which no file of the channel begins before.
    FILE_STRUCT next{};
    if (m_index.QueryForward(record.channel, record.time + 1, 1, &next, 0) != 1)
        return false;
    end = next.time;
    if (archiveos::repeatedLocalFileTime(record.time, firstUtc, laterUtc)) {
        // Past the times shown twice the other pass's files mark the same map.
        int64_t lo = record.time, hi = record.time + PutBackMost;
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (archiveos::repeatedLocalFileTime(mid, firstUtc, laterUtc) ? lo : hi) = mid;
        }
        end = std::min(end, hi);
    }
    clearSpan(record.channel, record.time, end - 1, begunLater);
    return false;
}

bool CArchLocation::RemoveFromMaps(const FILE_STRUCT& record, const std::string& fileName, bool begunLater)
{
    if (record.channel == ChannelFree)
        return false;
    if (record.channel == ChannelMulti) {
        int64_t from = 0, to = 0;
        CArchReader reader;
        if (!reader.Open(0, fileName) || !reader.TimeRange(from, to))
            return false;
        for (int c = 0; c < CArchReader::Channels; ++c)
            if (IArchiveMapWriter* w = m_maps.MapWriter(c))
                w->Clear(from, to);
        return true;
    }
    return ClearFromMaps(record, fileName, begunLater);
}

int32_t CArchLocation::Protect(const FILE_STRUCT& record, bool on)
{
    FILE_STRUCT r = record;
    r.flags = on ? (r.flags | 1) : (r.flags & ~1);
    if (m_index.SetFlags(&r, 1) != 1)
        return StatusIndexNotUpdated;
    archiveos::setReadOnly(FileName(r), on);
    return StatusOk;
}

} // namespace strongbox
