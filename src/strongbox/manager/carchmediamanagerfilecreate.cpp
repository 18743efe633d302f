#include "carchmediamanagerfilecreate.h"

#include "files.h"
#include "location/carchlocation.h"
#include "media/carchmediawriter.h"
#include "module/libstate.h"

namespace strongbox {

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
                                                           CArchMediaManagerList& added)
    : m_location(location), m_ops(location), m_names(location.PathList()), m_removed(removed), m_added(added)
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
    FILE_STRUCT old{};
    // Recycled files wait in the list of new files until the manager's next flush (every 10 s);
    // small files can all be there at once. Their rows are written now rather than the recording
    // refused, which dropped the channel's frames until the flush came.
    bool taken = m_ops.TakeOldestUnprotected(old);
    if (!taken) {
        m_added.Flush([this](const std::vector<FILE_STRUCT>& rows) { return m_ops.WriteMediaFilesToIndex(rows); });
        taken = m_ops.TakeOldestUnprotected(old);
    }
    if (!taken) {
        setVerboseFlag(1);
        reporter.Report("MediaFileManager1::GetEmptyFile() failed.", 3, true);
        return false;
    }
    m_removed.Put(old);

    const std::string from = m_names.FileName(old);
    FILE_STRUCT row{time, old.folder, channel, old.path, 0};
    row.time = FreeStartTime(m_names, row);
    const std::string to = m_names.FileName(row);
    if (from.empty() || to.empty() || !archiveos::moveFile(from, to)) {
        setVerboseFlag(1);
        reporter.Report(archiveos::lastErrorText().c_str(), 3, true);
        reporter.Report(("MediaFileManager1::Can't rename: " + from + " -> " + to).c_str(), 3, true);
        m_location.MarkRepairNeeded();
        reporter.Report("MediaFileManager1::PrepareFileForWrite() failed.", 3, true);
        return false;
    }
    m_added.Put(row);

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
    m_ops.Timing("\tGetNextFileForWrite() %d msecs %d usecs", microsNow() - start);
    return true;
}

} // namespace strongbox
