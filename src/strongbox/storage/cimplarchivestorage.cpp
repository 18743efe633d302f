#include "storage/cimplarchivestorage.h"

#include "clock.h"
#include "files.h"
#include "location/carchlocationfiles.h"
#include "text.h"
#include "writer/carchmediathread.h"
#include "writer/cimplarchivewriter.h"

namespace strongbox {

namespace {
constexpr const char* Prefix = "IArchiveStorage:: ";
constexpr uint32_t DrainPollMs = 10;
} // namespace

CImplArchiveStorage::CImplArchiveStorage(IArchiveFactory* factory, IFrameAllocator* allocator,
                                         const std::string& settingsFolder)
    : m_settingsFolder(settingsFolder), m_location(allocator), m_factory(factory)
{
    m_statistics.reset(new CImplArchiveStatistics(&m_location, [this] { return m_open.load() != 0; }, settingsFolder));
    m_files.reset(new CImplArchiveFiles(&m_location, m_statistics.get()));
    m_evLog.reset(new CImplArchiveEvLog());
    m_record.reset(new CImplArchiveRecord(&m_location));
    m_repair.reset(new CImplArchiveRepair(factory, allocator));
    m_channels.resize(InitialChannels);
}

CImplArchiveStorage::~CImplArchiveStorage()
{
    stopThreads();
    {
        std::lock_guard<std::mutex> g(m_tableLock);
        m_channels.clear();
    }
    if (m_log)
        m_log->Release();
}

HRESULT CImplArchiveStorage::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveStorage*>(this), iid, out, {IID_IUnknown, IID_IArchiveStorage});
}

void CImplArchiveStorage::say(const std::string& text, int32_t severity)
{
    if (!m_log)
        return;
    std::string line = Prefix + text;
    m_log->Write(1, line.c_str(), nullptr, nullptr);
    if (severity >= 0) {
        std::u16string w = archiveos::utf8ToUtf16(line);
        m_log->Event(2, w.c_str(), severity, "Video database", 0, 0, -1, 0, 0, 0, 0);
    }
}

void CImplArchiveStorage::setLog(IAppLog* log)
{
    if (log)
        log->AddRef();
    if (m_log)
        m_log->Release();
    m_log = log;
}

int32_t CImplArchiveStorage::Open(const char* folder, int32_t readOnly, int32_t check, int32_t driveFixup,
                                  IProgressCallback* progress, IAppLog* log, int32_t sevenDayCap) noexcept
{
    try {
        if (m_open) {
            if (log)
                log->Write(1, (std::string(Prefix) + "Archive already open.").c_str(), nullptr, nullptr);
            return StatusAlreadyOpen;
        }
        std::string f = folder ? folder : "";
        setLog(log);
        m_cap = sevenDayCap;
        bool repairWaits = false;
        if (check) {
            if (m_repair->Open(f.c_str(), driveFixup, log) == StatusOk) {
                if (m_repair->CheckIndex(readOnly) == 1)
                    repairWaits = m_repair->RebuildIndex(progress) != StatusOk && m_repair->RebuildWantedRoom();
                m_repair->Close();
            }
        }
        say("Opening archive " + f);
        int32_t status = m_location.Open(f, true, false, driveFixup != 0, log);
        if (status != StatusOk) {
            say("Cant open the master file 'archive.vini'.", 3);
            m_location.Close();
            setLog(nullptr);
            return status;
        }
        // The index missed file changes and its disk has no room for the repair: recording goes on
        // with it as it is, and the media-manager thread repairs it in place once there is room.
        m_location.SetIndexAwaitsRepair(repairWaits && !readOnly);
        if (repairWaits && !readOnly)
            say("The index waits for room on its disk to be repaired; recording goes on meanwhile.", 2);
        status = tail(readOnly != 0);
        if (status != StatusOk) {
            setLog(nullptr);
            m_location.Close();
        }
        return status;
    } catch (...) {
        m_location.Close();
        setLog(nullptr);
        return StatusSystemError;
    }
}

int32_t CImplArchiveStorage::OpenData(const char* dataFolder, int32_t rebuildMaps, IProgressCallback* progress,
                                      IAppLog* log) noexcept
{
    try {
        if (m_open) {
            if (log)
                log->Write(1, (std::string(Prefix) + "Archive already open.").c_str(), nullptr, nullptr);
            return StatusAlreadyOpen;
        }
        std::string d = dataFolder ? dataFolder : "";
        setLog(log);
        // The temporary folder gets the master file naming the data folder and its location.ini.
        std::string temp = CArchLocationFiles::MakeTemporaryIndexFolder(d);
        if (temp.empty()) {
            say("Can't create temporary index path.");
            setLog(nullptr);
            return StatusIndexNotUpdated;
        }
        m_tempFolder = temp;
        if (m_repair->OpenData(temp.c_str(), d.c_str(), log) == StatusOk) {
            int32_t rebuilt = m_repair->RebuildIndex(progress);
            if (rebuilt == StatusOk && rebuildMaps)
                rebuilt = m_repair->RebuildMaps(0, 0, progress);
            m_repair->Close();
            // A cancelled rebuild leaves a partial index: opening it would show part of the folder as all of it.
            if (rebuilt == StatusCancelled) {
                say("Opening archive data cancelled : " + d);
                setLog(nullptr);
                archiveos::deleteFolderTree(m_tempFolder);
                m_tempFolder.clear();
                return StatusCancelled;
            }
        }
        say("Opening archive data : " + d);
        int32_t status = m_location.Open(temp, true, false, false, log);
        if (status != StatusOk) {
            say("Cant open archive.");
        } else {
            status = tail(true);
        }
        if (status != StatusOk) {
            setLog(nullptr);
            m_location.Close();
            // Nothing else would ever remove it.
            archiveos::deleteFolderTree(m_tempFolder);
            m_tempFolder.clear();
        }
        return status;
    } catch (...) {
        m_location.Close();
        setLog(nullptr);
        return StatusSystemError;
    }
}

int32_t CImplArchiveStorage::tail(bool readOnly)
{
    CArchLocationPaths& paths = m_location.PathList();
    if (paths.Count() == 0) {
        say("Archive is empty.", 2);
        return StatusEmpty;
    }
    for (int32_t i = 0, n = paths.Count(); i < n; ++i) {
        CArchPath* p = paths.At(i);
        if (!p || !archiveos::isFolder(p->Folder())) {
            say("One or more paths does not exists.", 3);
            return StatusNotFound;
        }
    }
    if (!readOnly) {
        if (!m_location.LockAllPaths()) {
            say("Archive is in use. Only one process can open archive for write.", 3);
            return StatusInUse;
        }
        if (m_location.UncleanClose().Exists()) {
            say("'check.vlock' found. Archive was not closed properly.", 3);
            m_location.UnlockAllPaths();
            return StatusIndexBroken;
        }
    }
    CArchLocationIndex2& index = m_location.IndexDb();
    if (index.Open(readOnly ? 1 : 0, 0) != 1) {
        say("Can't open 'index.vdb'.", 3);
        if (!readOnly)
            m_location.UnlockAllPaths();
        return StatusIndexBroken;
    }
    if (!readOnly && !m_location.PathsMatchIndex()) {
        say("Change detected. Paths in index.vdb doesn't match path.vid's.", 3);
        index.Close();
        m_location.UnlockAllPaths();
        return StatusIndexBroken;
    }
    m_readOnly = readOnly ? 1 : 0;
    m_open = 1;
    m_statistics->Reset();
    if (!readOnly) {
        if (!m_location.UncleanClose().Create())
            say("Can't create 'check.vlock'.", 3);
        startThreads();
        for (CImplArchiveChannel* c : channels())
            c->WriterImpl()->Activate();
    }
    return StatusOk;
}

void CImplArchiveStorage::startThreads()
{
    stopThreads();
    int32_t days = m_location.Days();
    if (m_cap && (days == 0 || days > 7))
        days = 7;
    if (m_location.Preallocated())
        m_managerThread = new CArchMediaManagerThread1(m_location, days);
    else
        m_managerThread = new CArchMediaManagerThread2(m_location, days, m_freeSpace);
    m_mediaThread = new CArchMediaThread(m_location, &m_port, m_managerThread->FileCreate(),
                                         [this](int32_t channel) { return WriterOf(channel); }, m_settingsFolder);
    m_managerThread->CreateThread();
    archiveos::clock().sleepMs(StartDelayMs);
    m_mediaThread->CreateThread();
}

void CImplArchiveStorage::stopThreads()
{
    // Stop joins and destroys the thread object.
    if (m_mediaThread) {
        m_mediaThread->Stop();
        m_mediaThread = nullptr;
    }
    if (m_managerThread) {
        m_managerThread->Stop();
        m_managerThread = nullptr;
    }
}

std::vector<CImplArchiveChannel*> CImplArchiveStorage::channels()
{
    std::lock_guard<std::mutex> g(m_tableLock);
    std::vector<CImplArchiveChannel*> out;
    for (auto& c : m_channels)
        if (c)
            out.push_back(c.get());
    return out;
}

CImplArchiveWriter* CImplArchiveStorage::WriterOf(int32_t channel)
{
    std::lock_guard<std::mutex> g(m_tableLock);
    if (channel < 0 || size_t(channel) >= m_channels.size() || !m_channels[size_t(channel)])
        return nullptr;
    return m_channels[size_t(channel)]->WriterImpl();
}

int32_t CImplArchiveStorage::ChannelCount() noexcept
{
    std::lock_guard<std::mutex> g(m_tableLock);
    return int32_t(m_channels.size());
}

IArchiveChannel* CImplArchiveStorage::Channel(int32_t number) noexcept
{
    if (number < 0)
        return nullptr;
    try {
        std::unique_lock<std::mutex> g(m_tableLock);
        if (number >= MaxChannels) {
            const bool first = !m_refusedNumber;
            m_refusedNumber = true;
            g.unlock();
            if (first)
                say("Channel number " + std::to_string(number) + " refused, the limit is " +
                    std::to_string(MaxChannels - 1) + ".");
            return nullptr;
        }
        if (size_t(number) >= m_channels.size())
            m_channels.resize(size_t(number) + 1);
        auto& slot = m_channels[size_t(number)];
        if (!slot) {
            slot.reset(new CImplArchiveChannel(static_cast<IArchiveStorage*>(this), &m_location, number, &m_port,
                                               m_settingsFolder));
            if (m_open && !m_readOnly)
                slot->WriterImpl()->Activate();
        }
        return slot.get();
    } catch (...) {
        return nullptr;
    }
}

IArchiveReaderMap* CImplArchiveStorage::CreateReaderMap(int32_t first) noexcept
{
    return createObject<CImplArchiveReaderMap, IArchiveReaderMap>(
        new (std::nothrow) CImplArchiveReaderMap(static_cast<IArchiveStorage*>(this), &m_location, first),
        IID_IArchiveReaderMap);
}

char16_t* CImplArchiveStorage::Path() noexcept
{
    try {
        std::u16string w = m_open ? archiveos::utf8ToUtf16(m_location.Folder()) : std::u16string();
        return sbSysAllocStringLen(w.data(), uint32_t(w.size()));
    } catch (...) {
        return nullptr;
    }
}

// What the channels still hold goes to disk before their files are closed, for at most 5 s.
bool CImplArchiveStorage::drainWriters()
{
    std::vector<CImplArchiveChannel*> all = channels();
    auto pending = [&] {
        int64_t n = 0;
        for (CImplArchiveChannel* c : all) {
            CImplArchiveWriter* w = c->WriterImpl();
            if (w->IsActive())
                n += int64_t(w->Queue().count()) + int64_t(w->Staging().StagedCount());
        }
        return n;
    };
    std::mutex m;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(m);
    int64_t start = archiveos::clock().ticksMs();
    int64_t left = pending();
    while (left > 0 && m_mediaThread && archiveos::clock().ticksMs() - start < CloseDrainMs) {
        archiveos::clock().waitFor(never, lock, DrainPollMs);
        left = pending();
    }
    return left == 0;
}

int32_t CImplArchiveStorage::Close() noexcept
{
    if (!m_open)
        return 0;
    try {
        m_open = 0;
        say("Closing archive. ");
        bool writing = !m_readOnly;
        const bool drained = !writing || drainWriters();
        // The writer thread may still take a frame or two until the writers are finished: the
        // line counts what the writers actually dropped.
        int64_t dropped = 0;
        for (CImplArchiveChannel* c : channels())
            dropped += c->WriterImpl()->Finish();
        if (!drained && dropped > 0)
            say("Closing archive: " + std::to_string(dropped) + " queued frames dropped.", 2);
        stopThreads();
        if (writing) {
            if (!m_location.UncleanClose().Delete())
                say("Can't delete check.vlock !", 2);
            if (!m_location.UnlockAllPaths())
                say("Can't delete path.vlock !", 2);
        }
        m_location.IndexDb().Close();
        m_location.Close();
        if (!m_tempFolder.empty()) {
            archiveos::deleteFolderTree(m_tempFolder);
            m_tempFolder.clear();
        }
        m_readOnly = 0;
        setLog(nullptr);
    } catch (...) {
    }
    return 1;
}

} // namespace strongbox
