#include "backup/cimplarchivebackup.h"

#include <algorithm>
#include <cerrno>

#include "base/cwrapstringw.h"
#include "copyprogress.h"
#include "files.h"
#include "ini.h"
#include "location/carchlocationfiles.h"
#include "filetime.h"
#include "media/carchio.h"
#include "media/carchmediareader.h"
#include "media/carchmediawriter.h"
#include "media/sblayout.h"
#include "prealloc.h"
#include "storage/cimplarchivestorage.h"
#include "text.h"

namespace strongbox {

namespace {
constexpr const char* SrcPrefix = "Backup/src local/:: ";
constexpr const char* DstPrefix = "Backup /dst local/:: ";
constexpr const char* SplitPrefix = "Split:: ";

char16_t* systemString(const std::u16string& s) { return sbSysAllocStringLen(s.data(), uint32_t(s.size())); }

// An archive folder, or where it holds no archive a folder of bare data files.
int32_t openArchiveOrData(CImplArchiveStorage& storage, const std::u16string& folder, int32_t readOnly, int32_t check,
                          IProgressCallback* progress, IAppLog* log)
{
    std::string path = archiveos::utf16ToUtf8(folder);
    int32_t status = storage.Open(path.c_str(), readOnly, check, 0, progress, log, 0);
    if (status == StatusNotFound)
        status = storage.OpenData(path.c_str(), 0, progress, log);
    return status;
}

// A channel's text (its name or a parameter) as a system string in *out.
template <class Read>
int32_t channelText(CImplArchiveStorage& storage, int32_t channel, char16_t** out, Read read) noexcept
{
    if (!out)
        return 0;
    *out = nullptr;
    IArchiveChannel* c = storage.Channel(channel);
    if (!c)
        return 0;
    try {
        std::u16string text;
        CWrapStringW w(&text);
        read(c, &w);
        *out = systemString(text);
        return 1;
    } catch (...) {
        return 0;
    }
}
} // namespace

void BackupLogLine(IAppLog* log, const std::string& line)
{
    if (log)
        log->Write(1, line.c_str(), nullptr, nullptr);
}

int64_t FolderFilesSize(const std::string& folder)
{
    std::vector<archiveos::FolderEntry> entries;
    int64_t total = 0;
    if (archiveos::listFolder(folder, entries))
        for (const auto& e : entries)
            if (!e.folder)
                total += e.size;
    return total;
}

// --- progress -------------------------------------------------------------------------------

int32_t CArchBackupProgress::Begin(IBackupNotify* notify, int32_t id)
{
    int32_t expected = 0;
    if (!m_running.compare_exchange_strong(expected, 1)) {
        if (notify) {
            notify->Started(id);
            notify->Finished(id, StatusInUse, 0, 1);
        }
        return 0;
    }
    m_id = id;
    m_notify = notify;
    if (notify)
        notify->Started(id);
    return 1;
}

int32_t CArchBackupProgress::End(int32_t status, int32_t error, int32_t final)
{
    IBackupNotify* notify = m_notify;
    int32_t id = m_id;
    m_notify = nullptr;
    m_running = 0;
    if (notify)
        notify->Finished(id, status, error, final);
    return 0;
}

int32_t CArchBackupProgress::Done(IBackupNotify* notify, int32_t id)
{
    if (!Begin(notify, id))
        return 0;
    return End(0, 0, 1);
}

int32_t CArchBackupProgress::Progress(int32_t, int64_t position, int64_t minimum, int64_t maximum) noexcept
{
    if (m_notify) {
        m_notify->Progress(m_id, position, minimum, maximum);
        m_notify->Pump();
    }
    return m_running.load();
}

bool CArchBackupProgress::CopyStep(int64_t total, int64_t done)
{
    return Progress(0, done / 1048576, 0, total / 1048576) != 0;
}

HRESULT CArchBackupProgress::QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IProgressCallback*>(this), iid, out, {IID_IUnknown, IID_IProgressCallback});
}

// --- file list ------------------------------------------------------------------------------

void CImplArchiveBackupFiles::Clear() noexcept
{
    m_entries.clear();
    m_cursor = 0;
    m_totalSize = m_doneSize = m_doneCount = 0;
}

void CImplArchiveBackupFiles::Sort() noexcept
{
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    Rewind();
}

void CImplArchiveBackupFiles::Add(const FILE_STRUCT* file, int64_t size, int64_t key) noexcept
{
    if (!file)
        return;
    try {
        m_entries.push_back({*file, size, key, 0});
        m_totalSize += size;
    } catch (...) {
    }
}

void CImplArchiveBackupFiles::Rewind() noexcept
{
    m_cursor = 0;
    m_doneSize = m_doneCount = 0;
}

int32_t CImplArchiveBackupFiles::Step() noexcept
{
    if (atEntry()) {
        m_doneSize += m_entries[m_cursor].size;
        ++m_doneCount;
        ++m_cursor;
    }
    return atEntry() ? 1 : 0;
}

int32_t CImplArchiveBackupFiles::RemoveCurrent() noexcept
{
    if (!atEntry())
        return 0;
    m_totalSize -= m_entries[m_cursor].size;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(m_cursor));
    return 1;
}

int32_t CImplArchiveBackupFiles::GetCurrent(FILE_STRUCT* out) noexcept
{
    if (!atEntry() || !out)
        return 0;
    *out = m_entries[m_cursor].file;
    return 1;
}

int64_t CImplArchiveBackupFiles::CurrentSize() noexcept { return atEntry() ? m_entries[m_cursor].size : 0; }

int32_t CImplArchiveBackupFiles::SetCurrentState(int32_t state) noexcept
{
    if (!atEntry())
        return 0;
    m_entries[m_cursor].state = state;
    return 1;
}

int32_t CImplArchiveBackupFiles::SetAllStates(int32_t state) noexcept
{
    Rewind();
    for (Entry& e : m_entries)
        e.state = state;
    Rewind();
    return 1;
}

int32_t CImplArchiveBackupFiles::CurrentState() noexcept { return atEntry() ? m_entries[m_cursor].state : 0; }

HRESULT CImplArchiveBackupFiles::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveBackupFiles*>(this), iid, out, {IID_IUnknown, IID_IArchiveBackupFiles});
}

// --- source ---------------------------------------------------------------------------------

CImplArchiveBackupSrcLocal::CImplArchiveBackupSrcLocal(IArchiveFactory* factory, IFrameAllocator* allocator)
    : TArchBackupObject(SrcPrefix), m_storage(new CImplArchiveStorage(factory, allocator)),
      m_files(new CImplArchiveBackupFiles())
{
}

CImplArchiveBackupSrcLocal::~CImplArchiveBackupSrcLocal() { m_storage->Close(); }

void CImplArchiveBackupSrcLocal::folderChanged() noexcept
{
    m_storage->Close();
    m_files->Clear();
}

int32_t CImplArchiveBackupSrcLocal::SelectChannel(int32_t channel, int32_t value) noexcept
{
    if (channel < 0)
        return 0;
    try {
        if (size_t(channel) >= m_selection.size())
            m_selection.resize(size_t(channel) + 1, 0);
        if (m_selection[size_t(channel)] != value) {
            m_selection[size_t(channel)] = value;
            m_files->Clear();
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t CImplArchiveBackupSrcLocal::IsSelected(int32_t channel) noexcept
{
    return channel >= 0 && size_t(channel) < m_selection.size() ? m_selection[size_t(channel)] : 0;
}

int32_t CImplArchiveBackupSrcLocal::NoneSelected() noexcept
{
    return std::all_of(m_selection.begin(), m_selection.end(), [](int32_t v) { return v == 0; }) ? 1 : 0;
}

int32_t CImplArchiveBackupSrcLocal::setBound(int64_t& bound, int64_t time) noexcept
{
    if (time <= FirstRealTime)
        return 0;
    if (time != bound)
        m_files->Clear();
    bound = time;
    return 1;
}

void CImplArchiveBackupSrcLocal::SetMode(int32_t mode) noexcept
{
    if (mode != m_mode)
        m_files->Clear();
    m_mode = mode;
}

int32_t CImplArchiveBackupSrcLocal::Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept
{
    return m_progress.Run(notify, id, 1, [&](int32_t& status) {
        m_log = log;
        status = openArchiveOrData(*m_storage, m_folder, 1, 0, &m_progress, log);
    });
}

int32_t CImplArchiveBackupSrcLocal::IsOpen() noexcept { return m_storage->IsOpen(); }

int32_t CImplArchiveBackupSrcLocal::IsGrowing() noexcept
{
    return m_storage->IsOpen() && m_storage->Files()->IsGrowing() ? 1 : 0;
}

int64_t CImplArchiveBackupSrcLocal::OldestTime() noexcept { return m_storage->Statistics()->OldestTime(); }
int64_t CImplArchiveBackupSrcLocal::NewestTime() noexcept { return m_storage->Statistics()->NewestTime(); }

int32_t CImplArchiveBackupSrcLocal::HasData(int32_t channel) noexcept
{
    IArchiveChannel* c = m_storage->Channel(channel);
    return c && c->IsEmpty() == 0 ? 1 : 0;
}

int32_t CImplArchiveBackupSrcLocal::GetChannelName(int32_t channel, char16_t** out) noexcept
{
    return channelText(*m_storage, channel, out, [](IArchiveChannel* c, CWrapStringW* w) { c->GetName(w); });
}

int32_t CImplArchiveBackupSrcLocal::GetChannelParam(int32_t channel, const char* key, char16_t** out) noexcept
{
    return channelText(*m_storage, channel, out, [key](IArchiveChannel* c, CWrapStringW* w) { c->GetParam(key, w); });
}

void CImplArchiveBackupSrcLocal::add(const FILE_STRUCT& row)
{
    std::string path = m_storage->LocationImpl().FileName(row);
    int64_t size = archiveos::fileSize(path);
    int64_t key = archiveos::lastWriteTime(path);
    if (size < 0 || key == 0) {
        say("Can't get file size, returning 0.");
        size = key = 0;
    }
    m_files->Add(&row, size, key);
}

int32_t CImplArchiveBackupSrcLocal::collectChannel(int32_t channel)
{
    IArchiveLocationIndex* index = m_storage->LocationImpl().Index();
    FILE_STRUCT before{};
    // The file under way at `from`, when it reaches it.
    if (index->QueryBackward(channel, m_from - 1, 1, &before, 0) > 0) {
        CArchMediaReader reader(channel);
        int64_t begin = 0, end = 0;
        if (reader.Open(m_storage->LocationImpl().FileName(before)) && reader.TimeRange(begin, end) &&
            begin <= m_from && m_from <= end)
            add(before);
    }
    std::vector<FILE_STRUCT> rows(static_cast<size_t>(Batch));
    int64_t start = m_from;
    for (;;) {
        int32_t n = index->QueryForward(channel, start, Batch, rows.data(), 0);
        bool added = false;
        for (int32_t i = 0; i < n; ++i) {
            const FILE_STRUCT& r = rows[size_t(i)];
            if (r.time > m_to)
                continue;
            add(r);
            added = true;
            start = r.time + 1;
        }
        if (!added)
            return StatusOk;
        if (m_progress.Progress(0, m_files->TotalSize() / 1048576, 0, 0) == 0)
            return StatusCancelled;
    }
}

int32_t CImplArchiveBackupSrcLocal::collect()
{
    m_files->Clear();
    if (!m_storage->IsOpen())
        return StatusNotOpen;
    for (size_t c = 0; c < m_selection.size(); ++c)
        if (m_selection[c])
            if (int32_t s = collectChannel(int32_t(c)))
                return s;
    return StatusOk;
}

int32_t CImplArchiveBackupSrcLocal::CollectFiles(IBackupNotify* notify, int32_t id) noexcept
{
    return m_progress.Run(notify, id, 0, [&](int32_t& status) {
        status = collect();
        m_files->Sort();
    });
}

int32_t CImplArchiveBackupSrcLocal::DeleteFile(const FILE_STRUCT* file, IBackupNotify* notify, int32_t id) noexcept
{
    if (!m_progress.Begin(notify, id))
        return 0;
    int32_t status = StatusNotFound;
    std::string path;
    try {
        if (file) {
            path = m_storage->LocationImpl().FileName(*file);
            status = m_storage->IsOpen() ? m_storage->Files()->DeleteFile(file) : StatusNotOpen;
        }
    } catch (...) {
        status = StatusSystemError;
    }
    m_progress.End(status, 0, 0);
    say((status == 0 ? "Deleted file :" : "Delete error :") + path);
    return 0;
}

int32_t CImplArchiveBackupSrcLocal::Ping(int32_t, IBackupNotify* notify, int32_t id) noexcept
{
    return m_progress.Done(notify, id);
}

int32_t CImplArchiveBackupSrcLocal::GetFilePath(const FILE_STRUCT* file, char16_t** out) noexcept
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!file)
        return 0;
    try {
        *out = systemString(archiveos::utf8ToUtf16(m_storage->LocationImpl().FileName(*file)));
        return 1;
    } catch (...) {
        return 0;
    }
}

void CImplArchiveBackupSrcLocal::Close() noexcept
{
    m_files->Clear();
    m_storage->Close();
    m_log = nullptr;
}

// --- destinations ---------------------------------------------------------------------------

CArchBackupDstBase::CArchBackupDstBase(const char* logPrefix)
    : TArchBackupObject(logPrefix), m_programFolder(archiveos::programFolder())
{
}

int64_t CArchBackupDstBase::BackupFolderSize() noexcept
{
    return m_option ? FolderFilesSize(m_programFolder + "/backup") : 0;
}

int32_t CArchBackupDstBase::SetChannelName(int32_t channel, const char16_t* name) noexcept
{
    return SetChannelParam(channel, "NAME", name);
}

int32_t CArchBackupDstBase::CopyBackupFolder(IBackupNotify* notify, int32_t id) noexcept
{
    try {
        std::string to;
        if (backupTarget(to)) {
            const std::string from = m_programFolder + "/backup";
            std::vector<archiveos::FolderEntry> entries;
            archiveos::listFolder(from, entries);
            for (const auto& e : entries) {
                if (e.folder)
                    continue;
                int error = 0;
                if (archiveos::copyFileWithProgress(from + "/" + e.name, to + "/" + e.name, nullptr, error) != 0) {
                    say("Copy backup file failed: " + from + "/" + e.name);
                    say(archiveos::errorText(error));
                }
            }
        }
    } catch (...) {
    }
    return m_progress.Done(notify, id);
}

// --- local destination ----------------------------------------------------------------------

CImplArchiveBackupDstLocal::CImplArchiveBackupDstLocal(IArchiveFactory* factory, IFrameAllocator* allocator)
    : CArchBackupDstBase(DstPrefix), m_storage(new CImplArchiveStorage(factory, allocator))
{
}

CImplArchiveBackupDstLocal::~CImplArchiveBackupDstLocal() { m_storage->Close(); }

void CImplArchiveBackupDstLocal::folderChanged() noexcept { m_storage->Close(); }

bool CImplArchiveBackupDstLocal::backupTarget(std::string& folder)
{
    if (!m_option)
        return false;
    folder = archiveos::utf16ToUtf8(m_folder);
    return true;
}

int32_t CImplArchiveBackupDstLocal::Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept
{
    m_log = log;
    return m_progress.Run(notify, id, 1, [&](int32_t& status) {
        // Copies are registered in the destination's index, so it is opened for writing.
        status = openArchiveOrData(*m_storage, m_folder, 0, 1, &m_progress, log);
        if (status == StatusOk && !m_storage->Files()->IsGrowing()) {
            m_storage->Close();
            status = StatusPreallocatedOnly;
        }
    });
}

int32_t CImplArchiveBackupDstLocal::IsOpen() noexcept { return m_storage->IsOpen(); }

int64_t CImplArchiveBackupDstLocal::FreeSpace() noexcept
{
    return m_storage->IsOpen() ? m_storage->Files()->FreeSpace() : 0;
}

int32_t CImplArchiveBackupDstLocal::SetChannelParam(int32_t channel, const char* key, const char16_t* value) noexcept
{
    if (!key)
        return 0;
    try {
        std::string ini = CArchLocationFiles::IniFile(archiveos::utf16ToUtf8(m_folder));
        archiveos::iniWriteString(ini, CArchLocationFiles::ChannelSection(channel), key,
                                  value ? archiveos::utf16ToUtf8(value) : std::string());
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t CImplArchiveBackupDstLocal::CopyFile(const FILE_STRUCT* file, const char16_t* source, int32_t* started,
                                             IBackupNotify* notify, int32_t id) noexcept
{
    if (!m_progress.Begin(notify, id))
        return 0;
    if (started)
        *started = 1;
    int32_t status = StatusSystemError, error = 0;
    try {
        FILE_STRUCT dst{};
        if (!m_storage->IsOpen()) {
            status = StatusNotOpen;
        } else if (!file || !source || !m_storage->Files()->PrepareFile(file, &dst)) {
            status = StatusSystemError;
            error = EOPNOTSUPP;
        } else {
            std::string to = m_storage->LocationImpl().FileName(dst);
            int result = archiveos::copyFileWithProgress(
                archiveos::utf16ToUtf8(source), to,
                [this](int64_t total, int64_t done) { return m_progress.CopyStep(total, done); }, error);
            if (result == 0)
                status = m_storage->Files()->AddFile(&dst);
            else
                status = result == -3 ? StatusCancelled : StatusSystemError;
        }
    } catch (...) {
    }
    return m_progress.End(status, error, 0);
}

void CImplArchiveBackupDstLocal::Close() noexcept
{
    m_storage->Close();
    m_log = nullptr;
}

// --- split destination ----------------------------------------------------------------------

namespace {
// Every missing folder of the path, from the top.
bool makeFolders(const std::string& path)
{
    for (size_t p = 1; p <= path.size(); ++p)
        if (p == path.size() || path[p] == '/') {
            std::string part = path.substr(0, p);
            if (!archiveos::isFolder(part) && !archiveos::createFolder(part))
                return false;
        }
    return archiveos::isFolder(path);
}
} // namespace

CImplArchiveBackupDstSplit::CImplArchiveBackupDstSplit() : CArchBackupDstBase(SplitPrefix) {}

bool CImplArchiveBackupDstSplit::backupTarget(std::string& folder)
{
    folder = m_parts[0];
    return !folder.empty();
}

int32_t CImplArchiveBackupDstSplit::Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept
{
    m_log = log;
    return m_progress.Run(notify, id, 1, [&](int32_t& status) {
        std::string folder = archiveos::utf16ToUtf8(m_folder);
        m_parts[0] = folder + "/1";
        m_parts[1] = folder + "/2";
        bool one = makeFolders(m_parts[0]);
        bool two = makeFolders(m_parts[1]);
        status = one && two ? StatusOk : StatusSystemError;
        m_open = status == StatusOk ? 1 : 0;
    });
}

int64_t CImplArchiveBackupDstSplit::FreeSpace() noexcept
{
    try {
        return archiveos::freeSpace(archiveos::utf16ToUtf8(m_folder));
    } catch (...) {
        return 0;
    }
}

int32_t CImplArchiveBackupDstSplit::SetChannelParam(int32_t channel, const char* key, const char16_t* value) noexcept
{
    if (!key)
        return 0;
    try {
        std::string v = value ? archiveos::utf16ToUtf8(value) : std::string();
        for (const std::string& part : m_parts)
            if (!part.empty())
                archiveos::iniWriteString(CArchLocationFiles::IniFile(part), CArchLocationFiles::ChannelSection(channel),
                                          key, v);
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t CImplArchiveBackupDstSplit::copySegments(const FILE_STRUCT& file, const std::string& source, int32_t part,
                                                 int32_t a, int32_t b)
{
    if (a >= b)
        return StatusOk;
    CArchMediaReader reader(file.channel);
    if (!reader.Open(source)) {
        say("cReader.FileReader()->SetCurrSegment( i ) error !");
        return StatusRefused;
    }
    CArchIoPort port(1000);
    int32_t status = StatusOk;
    {
        CArchAsyncFile out(uint32_t(file.channel), &port, 0);
        CArchMediaFileWriter writer(file.channel);
        const std::string destination = m_parts[part] + "/" + vsd::FileName(file.channel, file.time);
        std::vector<uint8_t> buffer;
        bool opened = false;
        for (int32_t k = a; k < b && status == StatusOk; ++k) {
            if (!reader.FileReader().SetCurrSegment(k)) {
                say("cReader.FileReader()->SetCurrSegment( i ) error !");
                status = StatusRefused;
                break;
            }
            if (!reader.FileReader().ReadRawData(buffer)) {
                say("cReader.FileReader()->Seg().ReadRawData( &cBuffer ) error !");
                status = StatusRefused;
                break;
            }
            int64_t t = reader.FileReader().Entry(k).startTime;
            std::string error;
            if (!opened) {
                archiveos::deleteFile(destination); // a file of an earlier run is replaced
                if (!out.Open(destination, false, error) || !writer.OpenCreate(&out, t, error)) {
                    say("cWriter.Open( llTime, szDestination, FALSE, szErrors ) error !");
                    status = StatusRefused;
                    break;
                }
                opened = true;
            }
            if (!writer.NewSeg(t)) {
                say("cWriter.FileWriter()->NewSeg( llTime+0 ) error !");
                status = StatusRefused;
            } else if (!writer.Seg().WriteRawData(buffer)) {
                say("cWriter.FileWriter()->Seg().WriteRawData( &cBuffer ) error !");
                status = StatusRefused;
            } else if (!writer.EndSeg(t + 1)) {
                say("cWriter.FileWriter()->EndSeg( llTime+1 ) error !");
                status = StatusRefused;
            } else if (m_progress.Progress(0, k, a, b) == 0) {
                status = StatusCancelled;
            }
            // Synchronous writes post their completions: take them, which frees their buffers.
            uint32_t key = 0;
            int32_t result = 0;
            while (port.Queue().size() > 0)
                port.WaitOne(key, result);
        }
        writer.Reset();
        // Synchronous writes post their completions: take them before the file goes.
        uint32_t key = 0;
        int32_t result = 0;
        while (port.Queue().size() > 0)
            port.WaitOne(key, result);
        out.Close();
    }
    return status;
}

int32_t CImplArchiveBackupDstSplit::CopyFile(const FILE_STRUCT* file, const char16_t* source, int32_t* started,
                                             IBackupNotify* notify, int32_t id) noexcept
{
    if (!m_progress.Begin(notify, id))
        return 0;
    if (started)
        *started = 1;
    int32_t status = StatusOk;
    try {
        if (!m_open) {
            status = StatusNotOpen;
        } else if (file && source) {
            std::string path = archiveos::utf16ToUtf8(source);
            CArchMediaReader reader(file->channel);
            if (reader.Open(path)) {
                const int32_t n = reader.FileReader().SegmentCount();
                ChannelState& state = m_states[file->channel];
                int32_t first = 0;
                bool ended = false;
                for (int32_t i = 0; i < n; ++i) {
                    int64_t t = reader.FileReader().Entry(i).startTime;
                    if (t <= 0)
                        continue;
                    if (t < state.last && state.part == 0) {
                        char text[128];
                        std::snprintf(text, sizeof text, "Split channel %d at %s ", file->channel,
                                      archiveos::timeText(t).c_str());
                        say(text);
                        status = copySegments(*file, path, 0, 0, i);
                        state.part = 1;
                        first = i;
                        if (status != StatusOk) {
                            ended = true;
                            break;
                        }
                    }
                    state.last = t;
                }
                if (!ended) {
                    status = copySegments(*file, path, state.part, first, n);
                    int64_t begin = 0, end = 0;
                    if (reader.TimeRange(begin, end))
                        state.last = std::max(state.last, end);
                }
            }
        }
    } catch (...) {
        status = StatusSystemError;
    }
    return m_progress.End(status, 0, status == StatusCancelled ? 1 : 0);
}

void CImplArchiveBackupDstSplit::Close() noexcept
{
    m_states.clear();
    m_open = 0;
    m_log = nullptr;
    m_folder.clear();
    m_parts[0].clear();
    m_parts[1].clear();
}

} // namespace strongbox
