#include "carchmediamanagerfilecreate.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "location/carchlocation.h"
#include "media/carchmediawriter.h"
#include "module/libstate.h"

namespace strongbox {

namespace {

// A recycled file keeps its old bytes, header included, until the recorder's first writes land:
// a crash in between left the old recording readable under the new name, as the new channel's
// newest frames. The header's magic is cleared before the rename (and put back when the rename
// fails, so the file stays what it was), so that it reads as no media file until then.
bool PutMagic(const std::string& path, const uint8_t* put, uint8_t* was)
{
    // A FIFO, link or second name planted under a free file's name would take the header.
    int fd = archiveos::openArchiveFile(path, O_RDWR, true);
    if (fd < 0)
        return false;
    bool ok = !was || ::pread(fd, was, 4, 0) == 4;
    ssize_t n = -1;
    while (ok && (n = ::pwrite(fd, put, 4, 0)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return ok && n == 4;
}

} // namespace

void noteWaiting(CArchLocation& location, CArchMediaManagerList& added, CArchMediaManagerList& held)
{
    location.SetRowsWaiting(added.Count(), held.Count(), held.CountChannel(ChannelFree));
}

int64_t FreeStartTime(const CArchPathComposer& names, IArchive::FILE_STRUCT row)
{
    for (int i = 0; i < 100000; ++i, ++row.time) {
        std::string name = names.FileName(row);
        if (name.empty() || !archiveos::exists(name))
            return row.time;
    }
    return row.time;
}

CArchMediaManagerFileCreate1::CArchMediaManagerFileCreate1(CArchLocation& location, CArchMediaManagerList& removed,
                                                           CArchMediaManagerList& added, CArchMediaManagerList& unindexed)
    : m_location(location)
    , m_ops(location)
    , m_names(location.PathList())
    , m_removed(removed)
    , m_added(added)
    , m_unindexed(unindexed)
{
}

bool CArchMediaManagerFileCreate1::GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel,
                                                       int64_t time)
{
    int64_t start = microsNow();
    bool ok = getNext(recorder, channel, time);
    m_ops.Timing("\tGetNextFileForWrite() %d msecs %d usecs", microsNow() - start);
    return ok;
}

bool CArchMediaManagerFileCreate1::getNext(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time)
{
    CArchReporter& reporter = m_location.Reporter();
    // From the take to the new row in the list, a name and a row say different things: the repair
    // in place must not compare them meanwhile.
    std::unique_lock<std::mutex> changing(m_location.FileChangeLock());
    FILE_STRUCT old{};
    bool later = false; // the pass the old file was begun in, asked while its row was in the index
    for (int skipped = 0;; ++skipped) {
        // Recycled files wait in the list of new files until the manager's next flush (every 10 s);
        // small files can all be there at once. Their rows are written now rather than the recording
        // refused, which dropped the channel's frames until the flush came.
        bool taken = m_ops.TakeOldestUnprotected(old, &m_unindexed, &later);
        if (!taken && !m_ops.IndexRefused()) {
            m_added.FlushKeeping(
                [this](const std::vector<FILE_STRUCT>& rows) { return m_ops.WriteMediaFilesToIndex(rows); },
                [this] { return m_ops.IndexRefused(); });
            taken = m_ops.TakeOldestUnprotected(old, &m_unindexed, &later);
        }
        noteWaiting(m_location, m_added, m_unindexed);
        if (!taken) {
            setVerboseFlag(1);
            const bool refused = m_ops.IndexRefused();
            // Every file the ring has may be waiting for the index or being written long before the
            // queue of held changes is full: then the ring is too small to record on meanwhile.
            const bool queueFull = m_unindexed.Count() >= int32_t(CArchMediaManagerList::HeldLimit);
            m_location.SetWriteState(!refused    ? CArchLocation::WriteNoFile
                                     : queueFull ? CArchLocation::WriteIndexFull
                                                 : CArchLocation::WriteRingHeld);
            reporter.Report(!refused ? "MediaFileManager1::GetEmptyFile() failed."
                            : queueFull
                                ? "MediaFileManager1::GetEmptyFile() failed: the index cannot be written and holds "
                                  "as many file changes as it may."
                                : "MediaFileManager1::GetEmptyFile() failed: the index cannot be written, and every "
                                  "file of the ring is held for it or being written: the ring is too small to record "
                                  "on until the index can be written.",
                            3, true);
            return false;
        }
        m_removed.Put(old);
        // A link, FIFO or device planted under a free file's name, or a second name of another
        // file, goes with its row, unwritten: taking it failed the open, and the channel recorded
        // nothing.
        const std::string name = m_names.FileName(old);
        struct stat st{};
        const bool looked = skipped < 16 && !name.empty();
        const int found = looked ? ::lstat(name.c_str(), &st) : 0;
        const int lookError = errno;
        if (looked && found == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1)) {
            reporter.Report(("Skipping. Not a regular file: " + name).c_str(), 3, true);
            m_location.ClearFromMaps(old, std::string(), later);
            continue;
        }
        // A row whose file is gone (an index that missed file changes: its disk was full) goes too.
        // Its span left the day maps when its file was taken under it; the files recorded since,
        // which the index may not list yet, keep theirs.
        if (looked && found != 0 && lookError == ENOENT) {
            reporter.Report(("Skipping. The index lists a file that is not there: " + name).c_str(), 2, true);
            m_location.NoteRowsChanged(old.channel);
            // Where the index owes no repair yet, the file may be under a name it does not list.
            if (!m_location.IndexAwaitsRepairNow())
                m_location.MarkRepairNeeded();
            continue;
        }
        break;
    }

    const std::string from = m_names.FileName(old);
    // The old recording's spans leave the day maps before its bytes go: read from the file
    // now, as the manager cannot once the next recording is in the file.
    m_location.ClearFromMaps(old, from, later);
    FILE_STRUCT row{time, old.folder, channel, old.path, 0};
    row.time = FreeStartTime(m_names, row);
    const std::string to = m_names.FileName(row);
    static const uint8_t cleared[4] = {};
    uint8_t magic[4] = {};
    const bool invalidated = !from.empty() && !to.empty() && PutMagic(from, cleared, magic);
    if (from.empty() || to.empty() || !archiveos::moveFile(from, to)) {
        if (invalidated)
            PutMagic(from, magic, nullptr);
        setVerboseFlag(1);
        reporter.Report(archiveos::lastErrorText().c_str(), 3, true);
        reporter.Report(("MediaFileManager1::Can't rename: " + from + " -> " + to).c_str(), 3, true);
        m_location.MarkRepairNeeded();
        reporter.Report("MediaFileManager1::PrepareFileForWrite() failed.", 3, true);
        return false;
    }
    m_added.Put(row);
    noteWaiting(m_location, m_added, m_unindexed);
    m_location.NoteFileChange();
    changing.unlock();

    std::string error;
    if (!recorder || !recorder->Open(row.time, to, true, error)) {
        setVerboseFlag(1);
        reporter.Report("MediaFileManager1::SetFile() failed.", 3, false);
        reporter.Report(error.c_str(), 3, true);
        return false;
    }
    return true;
}

CArchMediaManagerFileCreate2::CArchMediaManagerFileCreate2(CArchLocation& location, CArchMediaManagerList& added)
    : m_location(location), m_ops(location), m_names(location.PathList()), m_added(added)
{
}

bool CArchMediaManagerFileCreate2::GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel,
                                                       int64_t time)
{
    int64_t start = microsNow();
    CArchReporter& reporter = m_location.Reporter();
    const int32_t path = m_added.CurrentPath();
    if (path < 0) {
        setVerboseFlag(1);
        reporter.Report("CArchMediaManagerFileCreate2::GetCurrPath() failed.", 3, true);
        return false;
    }
    FILE_STRUCT row{time, 0, channel, path, 0};
    // The file is there before its row is in the list: the repair in place waits meanwhile.
    std::lock_guard<std::mutex> changing(m_location.FileChangeLock());
    row.time = FreeStartTime(m_names, row);
    const std::string name = m_names.FileName(row);
    std::string error;
    if (!recorder || name.empty() || !recorder->Open(row.time, name, false, error)) {
        setVerboseFlag(1);
        reporter.Report("CArchMediaManagerFileCreate2::SetFile() failed.", 3, false);
        reporter.Report(error.c_str(), 3, true);
        return false;
    }
    // Only a file that exists gets its row: a failed open leaves nothing for the index.
    m_added.Put(row);
    m_location.NoteFileChange();
    m_created[channel] = row;
    m_ops.Timing("\tGetNextFileForWrite() %d msecs %d usecs", microsNow() - start);
    return true;
}

void CArchMediaManagerFileCreate2::DropUnwritten(int32_t channel, const std::string& path)
{
    auto it = m_created.find(channel);
    if (it == m_created.end() || path.empty() || m_names.FileName(it->second) != path)
        return;
    const FILE_STRUCT row = it->second;
    m_created.erase(it);
    std::lock_guard<std::mutex> changing(m_location.FileChangeLock());
    if (!m_added.Remove(row)) {
        FILE_STRUCT removed{};
        m_location.Index()->DeleteFiles(&row, 1, &removed);
    }
    archiveos::deleteFile(path);
}

} // namespace strongbox
