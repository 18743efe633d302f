#pragma once

// What the media file creators and the media-manager threads share: the guarded lists of rows
// waiting for the index or for their day maps to be cleared, and the file operations on rows (delete
// from disk or index, clear map ranges, turn recordings into free files, write new rows).

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "location/carchlocationpaths.h"

namespace strongbox {

class CArchLocation;
class CArchReporter;

class CArchMediaManagerList : public IArchive {
public:
    bool Put(const FILE_STRUCT& row);
    // Moves every row, oldest first, into `out`; true when at least one was moved.
    bool TakeAll(std::vector<FILE_STRUCT>& out);
    // Takes every row and hands them to `write` (the rows written) under a lock of its own, so that
    // a caller finds the rows of a flush that ran meanwhile already written. Returns `write`'s
    // result (0 for no rows); `count` gets the number of rows taken.
    int32_t Flush(const std::function<int32_t(const std::vector<FILE_STRUCT>&)>& write, size_t* count = nullptr);
    // As Flush; when `refused` then says the index could not be written, the rows `write` did not
    // take (all past the count it returned) go back before any put since, to be offered again. At
    // most HeldLimit rows are held: `dropped` gets how many of the oldest went past it.
    int32_t FlushKeeping(const std::function<int32_t(const std::vector<FILE_STRUCT>&)>& write,
                         const std::function<bool()>& refused, size_t* dropped = nullptr);
    bool Contains(const FILE_STRUCT& row);
    // Rows of one channel in the list.
    int32_t CountChannel(int32_t channel);
    // Rows a list holds for an index that cannot take them: at 32 MB a file, about 128 GB of pictures.
    static constexpr size_t HeldLimit = 4096;
    int32_t Count();
    // Takes one row out of the list; false when it is not there (a flush took it to the index).
    // Waits for a running flush, so that a row not found is in the index.
    bool Remove(const FILE_STRUCT& row);
    void SetCurrentPath(int32_t index);
    int32_t CurrentPath();
    // Called after each put (the preallocated manager wakes on its list of new files).
    void SetWakeEvent(std::function<void()> wake);

private:
    std::mutex m_lock;
    std::mutex m_flushLock; // held from the take to the end of the write; never inside m_lock
    std::vector<FILE_STRUCT> m_rows;
    std::function<void()> m_wake;
    int32_t m_path = -1;
};

class CArchMediaFileOps : public IArchive {
public:
    explicit CArchMediaFileOps(CArchLocation& location);

    // Rows of any channel from time 0, oldest first; with take they leave the index in the same
    // transaction.
    std::vector<FILE_STRUCT> OldestFiles(int32_t limit, bool take);
    // The oldest row that is neither protected (flag bit 0) nor open for writing, taken out of the
    // index (free files first, then recordings in the order the index took them); false when none.
    // While the index cannot be written, a row it could not delete is taken all the same and put in
    // `held` (up to its limit), to leave the index later; rows `held` has are passed by.
    // `begunLater` tells whether the file was begun in a repeated hour's second pass, asked before
    // its row left the index (whose order tells it).
    bool TakeOldestUnprotected(FILE_STRUCT& row, CArchMediaManagerList* held = nullptr, bool* begunLater = nullptr);
    // The last index write failed because the index could not be written.
    bool IndexRefused();
    // Up to `limit` of the oldest rows (free files first; recordings in the order the index took
    // them) that are neither protected nor open for writing, taken out of the index.
    // `begunLater` gets each taken row's pass, as TakeOldestUnprotected's.
    std::vector<FILE_STRUCT> TakeOldestDeletable(int32_t limit, std::vector<bool>* begunLater = nullptr);
    std::vector<FILE_STRUCT> OldestRecordings(int32_t limit);
    bool NewestFile(FILE_STRUCT& row);

    bool DelFromDisk(const std::vector<FILE_STRUCT>& rows);
    bool DeleteFiles(const std::vector<FILE_STRUCT>& rows);
    // CArchLocation::ClearFromMaps of each row's file, `begunLater` in the same order (missing: the
    // first pass).
    bool DelFromMapFast(const std::vector<FILE_STRUCT>& rows, const std::vector<bool>& begunLater = {});
    // Moves the rows' files to free-file names after the greatest free serial; the rows take the new
    // values and are written to the index. The number written.
    int32_t MakeFree(std::vector<FILE_STRUCT>& rows);
    int32_t WriteMediaFilesToIndex(const std::vector<FILE_STRUCT>& rows);
    // Expired recordings (begun more than `days` before now, by instant; protected ones kept) leave
    // the index and are deleted or made free, up to 16 a pass. False when nothing was done or a step
    // failed.
    bool RetentionPass(int32_t days, bool deleteFiles);
    // Up to `limit` of them, oldest local starts first; they stay in the index.
    std::vector<FILE_STRUCT> ExpiredRecordings(int32_t days, int32_t limit);
    // Batches of 64 rows a pass looks through at most: the hours around the cutoff.
    static constexpr int32_t RetentionRounds = 64;

    std::string FileName(const FILE_STRUCT& row) const { return m_names.FileName(row); }
    // Reports a timing line (milliseconds and microseconds) while the verbose flag is set.
    void Timing(const char* format, int64_t micros, int64_t extra = 0, bool withExtra = false);
    CArchReporter& Reporter();
    IArchiveLocationIndex* Index() { return m_index; }

private:
    // Offers the oldest rows to `consider` until it answers false, in at most `rounds` batches of 16.
    void walkOldest(int32_t rounds, const std::function<bool(const FILE_STRUCT&)>& consider);
    CArchLocation& m_location;
    IArchiveLocationIndex* m_index;
    CArchPathComposer m_names;
};

// Microseconds on the high-resolution counter, for the timing lines.
int64_t microsNow();

} // namespace strongbox
