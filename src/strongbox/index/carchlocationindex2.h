#pragma once

// The index of a location: the SQLite database index.vdb with one row per media file and the
// GUID of every data path. Every operation holds the index's lock for its whole run. A copied
// archive's index is outside input: every open sets trusted_schema=OFF, the defensive mode and
// switches triggers off, so nothing planted in a foreign index runs.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/cobject.h"

struct sqlite3;
struct sqlite3_stmt;

namespace strongbox {

class CArchLocationIndex {
public:
    virtual ~CArchLocationIndex() = default;
};

class CArchLocationIndex2 : public TObject<IArchiveLocationIndex>, public CArchLocationIndex, public IArchive {
public:
    CArchLocationIndex2();
    ~CArchLocationIndex2() override;

    int32_t CountFiles() noexcept override;
    int32_t CountFreeFiles() noexcept override;
    int32_t ChannelHasFiles(int32_t channel) noexcept override;
    int32_t AddFiles(const FILE_STRUCT* files, int32_t count, FILE_STRUCT* out) noexcept override;
    int32_t DeleteFiles(const FILE_STRUCT* files, int32_t count, FILE_STRUCT* out) noexcept override;
    int32_t SetFlags(const FILE_STRUCT* files, int32_t count) noexcept override;
    int32_t QueryForward(int32_t channel, int64_t time, int32_t limit, FILE_STRUCT* out, int32_t take) noexcept override;
    int32_t QueryBackward(int32_t channel, int64_t time, int32_t limit, FILE_STRUCT* out, int32_t take) noexcept override;
    void SetFullSync(int32_t on) noexcept override;
    void SetFileName(const char* path) noexcept override;
    void GetFileName(char* buffer) noexcept override;
    int32_t Open(int32_t readOnly, int32_t fast) noexcept override;
    void Close() noexcept override;
    int32_t Recreate(int32_t fast) noexcept override;
    int32_t IsOpen() noexcept override;
    int64_t LastWriteTime() noexcept override;
    int32_t SetPathGuids(const GUID* guids, int32_t count) noexcept override;
    int32_t GetPathGuids(GUID* guids, int32_t capacity) noexcept override;
    int32_t AddPathGuid(const GUID& guid) noexcept override;
    int32_t RemovePath(int32_t path) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    // The last AddFiles or DeleteFiles failed because the index could not be written (its disk full,
    // an I/O error, held too long), not because of the rows it was given.
    bool WriteRefused() const { return m_writeRefused.load(); }
    // Up to `limit` rows of a channel with starts from `from` to `to`, in the order they were added
    // (the table's own row numbers, which grow with each insert): the order in which the files were
    // begun, where their local starts may go back (the clock put back). -1 when not open.
    int32_t QueryInOrderAdded(int32_t channel, int64_t from, int64_t to, int32_t limit, FILE_STRUCT* out) noexcept;
    // Up to `limit` rows of every channel with starts from `from`, added after the row numbered
    // `after` (0: from the first), in the order they were added; `rowIds` gets each row's number,
    // to go on from. -1 when not open.
    int32_t QueryAddedAfter(int64_t after, int64_t from, int32_t limit, FILE_STRUCT* out, int64_t* rowIds) noexcept;
    // Whether the index lists exactly this file (channel, start, path and folder).
    bool HasFile(const FILE_STRUCT& row) noexcept;
    // The last write that failed did so for want of room on the index's disk.
    bool RefusedForRoom() const { return m_full.load(); }

    // Total time a busy begin or commit keeps retrying before the operation fails.
    static constexpr int64_t BusyGiveUpMs = 30000;
    static constexpr int64_t BusyTimeoutMs = 10000;

private:
    enum Query { ForwardChannel, ForwardAll, BackwardChannel, BackwardAll, QueryCount };
    void closeLocked();
    bool openLocked(bool readOnly, bool fast);
    bool exec(const char* sql);
    bool runWithRetry(const char* sql, const char* busyText);
    bool begin();
    bool commit();
    void rollback();
    int32_t query(bool forward, int32_t channel, int64_t time, int32_t limit, FILE_STRUCT* out, int32_t take);
    // The rows removed, or -1 when a statement failed (the transaction is then rolled back).
    int32_t deleteLocked(const FILE_STRUCT* files, int32_t count, FILE_STRUCT* out);
    static bool refusedStep(int rc);
    // Remembers whether the statement that just failed wanted room the disk does not have.
    void noteFailure();
    int32_t readGuids(GUID* guids, int32_t capacity, int32_t& rows);
    int32_t writeGuids(const GUID* guids, int32_t count);
    int32_t countWhere(const char* sql);

    std::mutex m_lock;
    std::string m_file;
    int32_t m_readOnly = 0;
    int32_t m_fullSync = 0;
    bool m_open = false;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_queries[QueryCount] = {};
    int64_t m_busyStart = 0;
    std::atomic<bool> m_writeRefused{false};
    std::atomic<bool> m_full{false};

    friend int indexBusyHandler(void*, int);
};

// A sliding window over one channel's files in time order, for the channel readers.
class CArchIndexCursor {
public:
    CArchIndexCursor(IArchiveLocationIndex* index, int32_t channel, int32_t window = 16);
    // The record at or before t (see the reload rule); 0 and a zeroed record when there is none.
    int32_t Seek(int64_t time, IArchive::FILE_STRUCT& record);
    int32_t Next(IArchive::FILE_STRUCT& record);
    bool multiChannel() const { return m_multi; }
    size_t windowCount() const { return m_records.size(); }

private:
    std::vector<IArchive::FILE_STRUCT> fill(bool forward, int64_t time, int32_t n);

    IArchiveLocationIndex* m_index;
    int32_t m_channel;
    int32_t m_window;
    int64_t m_position = -1;
    std::vector<IArchive::FILE_STRUCT> m_records;
    bool m_multi = false;
};

} // namespace strongbox
