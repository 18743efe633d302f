#pragma once

// The repair object: tells whether an index still describes the media files on disk, rebuilds it
// from the files (1000 rows per transaction, in the order they were recorded), rebuilds day maps from the index, and moves the files
// of a preallocated archive into numbered folders of 500 and back. check1.vlock stays behind every
// unfinished rebuild and both moves, so that the next check asks for a rebuild.

#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "location/carchlocation.h"

namespace strongbox {

class CImplArchiveRepair final : public TObject<IArchiveRepair>, public IArchive {
public:
    static constexpr int32_t BatchSize = 1000;
    static constexpr int32_t ReportEvery = 100;
    static constexpr int32_t FolderQuota = 500;

    CImplArchiveRepair(IArchiveFactory* factory, IFrameAllocator* allocator);
    ~CImplArchiveRepair() override;

    int32_t Open(const char* folder, int32_t driveFixup, IAppLog* log) noexcept override;
    int32_t OpenData(const char* folder, const char* dataFolder, IAppLog* log) noexcept override;
    int32_t Close() noexcept override;
    int32_t IsOpen() noexcept override { return m_open; }
    int32_t CheckIndex(int32_t readOnly) noexcept override;
    int32_t RebuildIndex(IProgressCallback* progress) noexcept override;
    int32_t RebuildMaps(int64_t first, int64_t last, IProgressCallback* progress) noexcept override;
    int32_t MoveFilesIntoFolders(IProgressCallback* progress) noexcept override;
    int32_t MoveFilesOutOfFolders(IProgressCallback* progress) noexcept override;
    IArchiveFactory* Factory() noexcept override { return m_factory; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    CArchLocation& Location() { return m_location; }
    // The last RebuildIndex failed for want of room on the index's disk: the old index was kept as it
    // was, check2.vlock stands for the repair owed and check1.vlock is gone, so that the archive may
    // open with the old index.
    bool RebuildWantedRoom() const { return m_wantedRoom; }

private:
    void say(const std::string& text);
    int32_t guards(bool preallocatedOnly);
    bool tick(uint32_t& counter, IProgressCallback* progress);
    int32_t scanFolder(int32_t path, int32_t folder, const std::string& dir, IProgressCallback* progress);
    int32_t addBatch(std::vector<FILE_STRUCT>& batch, const std::string& first);
    // Scans every path into m_rows and writes them to `index` (open on the new file).
    int32_t rebuildInto(CArchLocationIndex2& index, const std::string& live, IProgressCallback* progress);
    int32_t addInRecordingOrder();
    int32_t mapRebuild(int64_t first, int64_t last, IProgressCallback* progress);
    int32_t moveInto(int32_t path, uint32_t& counter, IProgressCallback* progress);
    int32_t moveOut(int32_t path, uint32_t& counter, IProgressCallback* progress);
    int32_t moveFiles(const std::string& from, const std::string& to, int32_t quota, uint32_t& counter,
                      IProgressCallback* progress, int32_t& moved);
    int32_t openFailed(int32_t status);

    int32_t m_open = 0;
    int32_t m_busy = 0;
    uint32_t m_progress = 0;
    // Opened on a bare data folder (a backup, read-only): its paths' identities stay in memory.
    bool m_dataOnly = false;
    bool m_wantedRoom = false;
    std::vector<FILE_STRUCT> m_rows; // the media files a rebuild found
    CArchLocation m_location;
    IArchiveFactory* m_factory;
    IAppLog* m_openingLog = nullptr; // the log of an open that has not given it to the location yet
};

// True when the folder holds at least one file named as a media file.
bool HoldsMediaFile(const std::string& folder);

} // namespace strongbox
