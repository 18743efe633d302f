#include "carchlocationindex2.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

#include "clock.h"
#include "files.h"
#include "module/libstate.h"

namespace strongbox {

namespace {
// One statement over three lines, named so that the list below reads as one entry per statement.
const char kCreateFiles[] = "CREATE TABLE IF NOT EXISTS files  ( time\t INTEGER NOT NULL,channel INTEGER NOT NULL,"
                            "path\t INTEGER NOT NULL,file\t INTEGER NOT NULL,flags\t INTEGER NOT NULL,"
                            "PRIMARY KEY(channel,time,path,file)  ); ";
const char* const kSchema[] = {
    kCreateFiles,
    "CREATE INDEX IF NOT EXISTS id_time ON files(time); ",
    "CREATE TABLE IF NOT EXISTS paths  ( path\tINTEGER PRIMARY KEY, guid\tBLOB ); ",
};
const char* const kQueries[] = {
    "SELECT time,channel,path,file,flags\tFROM files WHERE channel = ? AND time >= ? ORDER BY time ASC LIMIT ? ; ",
    "SELECT time,channel,path,file,flags\tFROM files WHERE time >= ? ORDER BY time ASC LIMIT ? ; ",
    "SELECT time,channel,path,file,flags\tFROM files WHERE channel = ? AND time <= ? ORDER BY time DESC LIMIT ? ; ",
    "SELECT time,channel,path,file,flags\tFROM files WHERE time <= ? ORDER BY time DESC LIMIT ? ; ",
};
const char kInsert[] = "INSERT INTO files(time,channel,path,file,flags) VALUES (?,?,?,?,?);";
const char kDelete[] = "DELETE FROM files WHERE channel=? AND time=? AND path=? AND file=?";
const char kUpdate[] = "UPDATE files SET flags=? WHERE channel=? AND time=? AND path=? AND file=?";

// Finalizes a statement at the end of a scope.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

IArchive::FILE_STRUCT rowOf(sqlite3_stmt* s)
{
    IArchive::FILE_STRUCT r{};
    r.time = sqlite3_column_int64(s, 0);
    r.channel = sqlite3_column_int(s, 1);
    r.path = sqlite3_column_int(s, 2);
    r.folder = sqlite3_column_int(s, 3);
    r.flags = sqlite3_column_int(s, 4);
    return r;
}
} // namespace

// SQLite's wait for a lock, on the library clock: up to the busy timeout, a millisecond at a time.
int indexBusyHandler(void* self, int count)
{
    auto* index = static_cast<CArchLocationIndex2*>(self);
    archiveos::Clock& clock = archiveos::clock();
    if (count == 0)
        index->m_busyStart = clock.ticksMs();
    if (clock.ticksMs() - index->m_busyStart >= CArchLocationIndex2::BusyTimeoutMs)
        return 0;
    clock.sleepMs(1);
    return 1;
}

CArchLocationIndex2::CArchLocationIndex2() { installDatabaseLogHook(); }

CArchLocationIndex2::~CArchLocationIndex2()
{
    std::lock_guard<std::mutex> lock(m_lock);
    closeLocked();
}

HRESULT CArchLocationIndex2::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveLocationIndex*>(this), iid, out, {IID_IUnknown, IID_IArchiveLocationIndex});
}

void CArchLocationIndex2::closeLocked()
{
    for (sqlite3_stmt*& q : m_queries) {
        sqlite3_finalize(q);
        q = nullptr;
    }
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_open = false;
}

bool CArchLocationIndex2::exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool CArchLocationIndex2::openLocked(bool readOnly, bool fast)
{
    closeLocked();
    m_full = false;
    if (readOnly && !archiveos::exists(m_file))
        return false; // a read-only open never creates the database
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(m_file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        noteFailure();
        closeLocked();
        return false;
    }
    m_readOnly = readOnly ? 1 : 0;
    // The file may come from a copied archive: nothing stored in it may run code of ours.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    bool ok = exec("PRAGMA trusted_schema=OFF;");
    sqlite3_busy_handler(m_db, &indexBusyHandler, this);

    if (ok) {
        libraryLogLine("Checking index integrity ...");
        Statement check;
        ok = false;
        if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check;", -1, &check.s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(check.s) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(check.s, 0);
                if (text && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0)
                    ok = true;
            }
        }
        if (ok)
            libraryLogLine("Index checked.");
    }
    if (ok && !readOnly)
        for (const char* sql : kSchema)
            ok = ok && exec(sql);
    if (ok)
        ok = exec(fast || m_fullSync == 0 ? "PRAGMA synchronous=OFF;" : "PRAGMA synchronous=NORMAL;");
    for (int i = 0; ok && i < QueryCount; ++i)
        ok = sqlite3_prepare_v2(m_db, kQueries[i], -1, &m_queries[i], nullptr) == SQLITE_OK;
    if (!ok) {
        noteFailure();
        closeLocked();
        return false;
    }
    m_open = true;
    return true;
}

int32_t CArchLocationIndex2::Open(int32_t readOnly, int32_t fast) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_file.empty())
        return m_open ? 1 : 0;
    try {
        return openLocked(readOnly != 0, fast != 0) ? 1 : 0;
    } catch (...) {
        closeLocked();
        return 0;
    }
}

void CArchLocationIndex2::Close() noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    closeLocked();
}

int32_t CArchLocationIndex2::Recreate(int32_t fast) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    closeLocked();
    if (m_file.empty())
        return 0;
    try {
        if (archiveos::exists(m_file) && ::remove(m_file.c_str()) != 0)
            return 0;
        // A journal left by the old file would be played back into the new one.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            archiveos::deleteFile(m_file + suffix);
        return openLocked(false, fast != 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t CArchLocationIndex2::IsOpen() noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_open ? 1 : 0;
}

void CArchLocationIndex2::SetFullSync(int32_t on) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_fullSync = on;
}

void CArchLocationIndex2::SetFileName(const char* path) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    try {
        m_file = path ? path : "";
    } catch (...) {
    }
}

void CArchLocationIndex2::GetFileName(char* buffer) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!buffer)
        return;
    size_t n = std::min<size_t>(m_file.size(), 259);
    std::memcpy(buffer, m_file.data(), n);
    buffer[n] = 0;
}

int64_t CArchLocationIndex2::LastWriteTime() noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_file.empty() ? 0 : archiveos::lastWriteTime(m_file);
}

bool CArchLocationIndex2::runWithRetry(const char* sql, const char* busyText)
{
    archiveos::Clock& clock = archiveos::clock();
    const int64_t start = clock.ticksMs();
    bool logged = false;
    for (;;) {
        int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        if (rc != SQLITE_BUSY)
            return false;
        if (clock.ticksMs() - start >= BusyGiveUpMs) {
            char line[96];
            std::snprintf(line, sizeof line, "%s: gave up after %lld ms", sql, static_cast<long long>(BusyGiveUpMs));
            libraryLogLine(line);
            return false;
        }
        if (!logged) {
            libraryLogLine(busyText);
            logged = true;
        }
        clock.sleepMs(1);
    }
}

bool CArchLocationIndex2::begin() { return runWithRetry("BEGIN IMMEDIATE", "BEGIN IMMEDIATE busy"); }

bool CArchLocationIndex2::commit()
{
    if (runWithRetry("COMMIT", "COMMIT busy"))
        return true;
    noteFailure();
    rollback(); // never leave the connection inside a transaction
    return false;
}

void CArchLocationIndex2::rollback()
{
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
}

int32_t CArchLocationIndex2::countWhere(const char* sql)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open)
        return -1;
    Statement s;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s.s, nullptr) != SQLITE_OK || sqlite3_step(s.s) != SQLITE_ROW)
        return -1;
    return int32_t(sqlite3_column_int64(s.s, 0));
}

int32_t CArchLocationIndex2::CountFiles() noexcept { return countWhere("SELECT COUNT(*) FROM files"); }
int32_t CArchLocationIndex2::CountFreeFiles() noexcept { return countWhere("SELECT COUNT(*) FROM files WHERE channel=-1"); }

int32_t CArchLocationIndex2::ChannelHasFiles(int32_t channel) noexcept
{
    FILE_STRUCT r{};
    return QueryForward(channel, FirstRealTime, 1, &r, 0) > 0 ? 1 : 0;
}

int32_t CArchLocationIndex2::QueryInOrderAdded(int32_t channel, int64_t from, int64_t to, int32_t limit,
                                               FILE_STRUCT* out) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || !out || limit <= 0)
        return -1;
    Statement s;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT time,channel,path,file,flags FROM files WHERE channel = ? AND time >= ? AND "
                           "time <= ? ORDER BY rowid ASC LIMIT ? ;",
                           -1, &s.s, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_bind_int(s.s, 1, channel);
    sqlite3_bind_int64(s.s, 2, from);
    sqlite3_bind_int64(s.s, 3, to);
    sqlite3_bind_int(s.s, 4, limit);
    int32_t n = 0;
    while (n < limit && sqlite3_step(s.s) == SQLITE_ROW)
        out[n++] = rowOf(s.s);
    return n;
}

void CArchLocationIndex2::noteFailure()
{
    // A full disk fails a write with SQLITE_FULL; a file that cannot even be made says ENOSPC.
    const int errorNumber = m_db ? sqlite3_system_errno(m_db) : 0;
    m_full = m_db && ((sqlite3_errcode(m_db) & 0xff) == SQLITE_FULL || errorNumber == ENOSPC ||
                      errorNumber == EDQUOT);
}

int32_t CArchLocationIndex2::QueryAddedAfter(int64_t after, int64_t from, int32_t limit, FILE_STRUCT* out,
                                             int64_t* rowIds) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || !out || !rowIds || limit <= 0)
        return -1;
    Statement s;
    // The table's own row numbers grow with each insert: the order in which the files came.
    if (sqlite3_prepare_v2(m_db,
                           "SELECT time,channel,path,file,flags,rowid FROM files WHERE rowid > ? AND time >= ? "
                           "ORDER BY rowid ASC LIMIT ? ;",
                           -1, &s.s, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_bind_int64(s.s, 1, after);
    sqlite3_bind_int64(s.s, 2, from);
    sqlite3_bind_int(s.s, 3, limit);
    int32_t n = 0;
    while (n < limit && sqlite3_step(s.s) == SQLITE_ROW) {
        rowIds[n] = sqlite3_column_int64(s.s, 5);
        out[n++] = rowOf(s.s);
    }
    return n;
}

bool CArchLocationIndex2::HasFile(const FILE_STRUCT& row) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open)
        return false;
    Statement s;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM files WHERE channel=? AND time=? AND path=? AND file=?", -1, &s.s,
                           nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int(s.s, 1, row.channel);
    sqlite3_bind_int64(s.s, 2, row.time);
    sqlite3_bind_int(s.s, 3, row.path);
    sqlite3_bind_int(s.s, 4, row.folder);
    return sqlite3_step(s.s) == SQLITE_ROW;
}

bool CArchLocationIndex2::refusedStep(int rc)
{
    // A row the table holds already is the caller's mistake; anything else is the index that cannot write.
    return rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT;
}

int32_t CArchLocationIndex2::AddFiles(const FILE_STRUCT* files, int32_t count, FILE_STRUCT* out) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || !files || count <= 0)
        return 0;
    Statement s;
    m_full = false;
    if (sqlite3_prepare_v2(m_db, kInsert, -1, &s.s, nullptr) != SQLITE_OK || !begin()) {
        noteFailure();
        m_writeRefused = true;
        return 0;
    }
    bool refused = false;
    int32_t inserted = 0;
    for (int32_t i = 0; i < count; ++i) {
        const FILE_STRUCT& f = files[i];
        sqlite3_reset(s.s);
        sqlite3_bind_int64(s.s, 1, f.time);
        sqlite3_bind_int(s.s, 2, f.channel);
        sqlite3_bind_int(s.s, 3, f.path);
        sqlite3_bind_int(s.s, 4, f.folder);
        sqlite3_bind_int(s.s, 5, f.flags);
        const int rc = sqlite3_step(s.s);
        if (rc != SQLITE_DONE) {
            refused = refusedStep(rc);
            noteFailure();
            break;
        }
        if (out)
            out[i] = f;
        ++inserted;
    }
    const bool committed = commit();
    m_writeRefused = refused || !committed;
    return committed ? inserted : 0;
}

int32_t CArchLocationIndex2::deleteLocked(const FILE_STRUCT* files, int32_t count, FILE_STRUCT* out)
{
    Statement s;
    if (sqlite3_prepare_v2(m_db, kDelete, -1, &s.s, nullptr) != SQLITE_OK)
        return -1;
    int32_t removed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const FILE_STRUCT& f = files[i];
        sqlite3_reset(s.s);
        sqlite3_bind_int(s.s, 1, f.channel);
        sqlite3_bind_int64(s.s, 2, f.time);
        sqlite3_bind_int(s.s, 3, f.path);
        sqlite3_bind_int(s.s, 4, f.folder);
        const int rc = sqlite3_step(s.s);
        if (rc != SQLITE_DONE) {
            m_writeRefused = refusedStep(rc);
            noteFailure();
            return -1;
        }
        if (sqlite3_changes(m_db) > 0) {
            if (out)
                out[removed] = f;
            ++removed;
        }
    }
    return removed;
}

int32_t CArchLocationIndex2::DeleteFiles(const FILE_STRUCT* files, int32_t count, FILE_STRUCT* out) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || !files || count <= 0)
        return 0;
    m_full = false;
    if (!begin()) {
        noteFailure();
        m_writeRefused = true;
        return 0;
    }
    m_writeRefused = false;
    const int32_t removed = deleteLocked(files, count, out);
    if (removed < 0) {
        rollback();
        return 0;
    }
    const bool committed = commit();
    m_writeRefused = !committed;
    return committed && removed > 0 ? removed : 0;
}

int32_t CArchLocationIndex2::SetFlags(const FILE_STRUCT* files, int32_t count) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || !files || count <= 0)
        return 0;
    Statement s;
    if (sqlite3_prepare_v2(m_db, kUpdate, -1, &s.s, nullptr) != SQLITE_OK || !begin())
        return 0;
    int32_t changed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const FILE_STRUCT& f = files[i];
        sqlite3_reset(s.s);
        sqlite3_bind_int(s.s, 1, f.flags);
        sqlite3_bind_int(s.s, 2, f.channel);
        sqlite3_bind_int64(s.s, 3, f.time);
        sqlite3_bind_int(s.s, 4, f.path);
        sqlite3_bind_int(s.s, 5, f.folder);
        if (sqlite3_step(s.s) != SQLITE_DONE)
            break;
        changed += sqlite3_changes(m_db);
    }
    return commit() ? changed : 0;
}

int32_t CArchLocationIndex2::query(bool forward, int32_t channel, int64_t time, int32_t limit, FILE_STRUCT* out,
                                   int32_t take)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || !out || limit <= 0)
        return 0;
    std::memset(out, 0, sizeof(FILE_STRUCT) * size_t(limit));
    const bool all = channel == ChannelAll;
    sqlite3_stmt* q = m_queries[forward ? (all ? ForwardAll : ForwardChannel) : (all ? BackwardAll : BackwardChannel)];
    if (take && (m_readOnly || !begin()))
        return 0;
    int col = 1;
    if (!all)
        sqlite3_bind_int(q, col++, channel);
    sqlite3_bind_int64(q, col++, time);
    sqlite3_bind_int(q, col, limit);
    std::vector<FILE_STRUCT> rows;
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW && int32_t(rows.size()) < limit)
        rows.push_back(rowOf(q));
    sqlite3_reset(q);
    sqlite3_clear_bindings(q);
    if (!forward)
        std::reverse(rows.begin(), rows.end()); // newest first from the database, delivered ascending
    if (!take) {
        std::copy(rows.begin(), rows.end(), out);
        return int32_t(rows.size());
    }
    int32_t claimed = rows.empty() ? 0 : deleteLocked(rows.data(), int32_t(rows.size()), out);
    // Rows are claimed all or none: a failed delete must not leave some gone and none handed out.
    if (claimed < 0)
        rollback();
    if (claimed < 0 || !commit()) {
        std::memset(out, 0, sizeof(FILE_STRUCT) * size_t(limit));
        return 0;
    }
    return claimed;
}

int32_t CArchLocationIndex2::QueryForward(int32_t channel, int64_t time, int32_t limit, FILE_STRUCT* out,
                                          int32_t take) noexcept
{
    try {
        return query(true, channel, time, limit, out, take);
    } catch (...) {
        return 0;
    }
}

int32_t CArchLocationIndex2::QueryBackward(int32_t channel, int64_t time, int32_t limit, FILE_STRUCT* out,
                                           int32_t take) noexcept
{
    try {
        return query(false, channel, time, limit, out, take);
    } catch (...) {
        return 0;
    }
}

int32_t CArchLocationIndex2::readGuids(GUID* guids, int32_t capacity, int32_t& rows)
{
    rows = 0;
    Statement s;
    if (sqlite3_prepare_v2(m_db, "SELECT guid FROM paths ORDER BY path ASC", -1, &s.s, nullptr) != SQLITE_OK)
        return 0;
    int rc;
    while ((rc = sqlite3_step(s.s)) == SQLITE_ROW) {
        if (rows < capacity && guids) {
            GUID g{};
            const void* blob = sqlite3_column_blob(s.s, 0);
            int n = sqlite3_column_bytes(s.s, 0);
            if (blob)
                std::memcpy(&g, blob, size_t(std::min(n, 16)));
            guids[rows] = g;
        }
        ++rows;
    }
    return rc == SQLITE_DONE ? 1 : 0;
}

int32_t CArchLocationIndex2::GetPathGuids(GUID* guids, int32_t capacity) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open)
        return 0;
    int32_t rows = 0;
    return readGuids(guids, capacity, rows) && rows == capacity ? 1 : 0;
}

int32_t CArchLocationIndex2::writeGuids(const GUID* guids, int32_t count)
{
    if (!m_open || m_readOnly || (count > 0 && !guids))
        return 0;
    // The old list goes in the same transaction as the new one, so a failure keeps the old list.
    m_full = false;
    if (!begin()) {
        noteFailure();
        return 0;
    }
    bool ok = exec("DELETE FROM paths");
    Statement s;
    ok = ok && sqlite3_prepare_v2(m_db, "INSERT INTO paths(path,guid) VALUES(?,?)", -1, &s.s, nullptr) == SQLITE_OK;
    for (int32_t i = 0; ok && i < count; ++i) {
        sqlite3_reset(s.s);
        sqlite3_bind_int(s.s, 1, i);
        sqlite3_bind_blob(s.s, 2, &guids[i], 16, SQLITE_TRANSIENT);
        ok = sqlite3_step(s.s) == SQLITE_DONE;
    }
    if (!ok) {
        noteFailure();
        rollback();
        return 0;
    }
    return commit() ? 1 : 0;
}

int32_t CArchLocationIndex2::SetPathGuids(const GUID* guids, int32_t count) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    try {
        return writeGuids(guids, count);
    } catch (...) {
        return 0;
    }
}

int32_t CArchLocationIndex2::AddPathGuid(const GUID& guid) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || m_readOnly)
        return 0;
    try {
        int32_t rows = 0;
        if (!readGuids(nullptr, 0, rows))
            return 0;
        std::vector<GUID> list(size_t(rows) + 1);
        if (!readGuids(list.data(), rows, rows))
            return 0;
        list[size_t(rows)] = guid;
        return writeGuids(list.data(), rows + 1);
    } catch (...) {
        return 0;
    }
}

int32_t CArchLocationIndex2::RemovePath(int32_t path) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || m_readOnly)
        return 0;
    char a[64], b[80], c[64];
    std::snprintf(a, sizeof a, "DELETE FROM files WHERE path=%d", path);
    std::snprintf(b, sizeof b, "UPDATE files SET path=path-1 WHERE path>%d", path);
    std::snprintf(c, sizeof c, "DELETE FROM paths WHERE path=%d", path);
    // One transaction: a failure part-way would leave files numbered for the wrong path.
    if (!begin())
        return 0;
    if (!exec(a) || !exec(b) || !exec(c)) {
        rollback();
        return 0;
    }
    return commit() ? 1 : 0;
}

CArchIndexCursor::CArchIndexCursor(IArchiveLocationIndex* index, int32_t channel, int32_t window)
    : m_index(index), m_channel(channel), m_window(window < 2 ? 2 : window)
{
    IArchive::FILE_STRUCT r{};
    m_multi = m_index && m_index->QueryBackward(ChannelMulti, 0x7FFFFFFFFFFFFFFFLL, 1, &r, 0) > 0;
}

std::vector<IArchive::FILE_STRUCT> CArchIndexCursor::fill(bool forward, int64_t time, int32_t n)
{
    std::vector<IArchive::FILE_STRUCT> result;
    if (!m_index || n <= 0)
        return result;
    auto run = [&](int32_t channel) {
        std::vector<IArchive::FILE_STRUCT> buf(static_cast<size_t>(n));
        int32_t got = forward ? m_index->QueryForward(channel, time, n, buf.data(), 0)
                              : m_index->QueryBackward(channel, time, n, buf.data(), 0);
        buf.resize(size_t(got < 0 ? 0 : got));
        return buf;
    };
    result = run(m_channel);
    if (!m_multi)
        return result;
    std::vector<IArchive::FILE_STRUCT> multi = run(ChannelMulti);
    result.insert(result.end(), multi.begin(), multi.end());
    std::stable_sort(result.begin(), result.end(),
                     [](const IArchive::FILE_STRUCT& a, const IArchive::FILE_STRUCT& b) { return a.time < b.time; });
    size_t keep = std::min(size_t(n), result.size());
    if (forward)
        result.resize(keep);
    else
        result.erase(result.begin(), result.end() - long(keep));
    return result;
}

int32_t CArchIndexCursor::Seek(int64_t time, IArchive::FILE_STRUCT& record)
{
    record = IArchive::FILE_STRUCT{};
    // Look t up in the window: the first record later than t, and the one before it.
    auto later = std::upper_bound(m_records.begin(), m_records.end(), time,
                                  [](int64_t t, const IArchive::FILE_STRUCT& r) { return t < r.time; });
    if (m_records.empty() || later == m_records.end() || later == m_records.begin()) {
        m_records = fill(false, time, m_window / 2);
        size_t before = m_records.size();
        std::vector<IArchive::FILE_STRUCT> after = fill(true, time + 1, m_window / 2);
        m_records.insert(m_records.end(), after.begin(), after.end());
        m_position = m_records.empty() ? -1 : before > 0 ? int64_t(before) - 1 : 0;
    } else {
        m_position = int64_t(later - m_records.begin()) - 1;
    }
    if (m_position < 0)
        return 0;
    record = m_records[size_t(m_position)];
    return 1;
}

int32_t CArchIndexCursor::Next(IArchive::FILE_STRUCT& record)
{
    record = IArchive::FILE_STRUCT{};
    if (m_position < 0 || m_records.empty())
        return 0;
    if (m_position == int64_t(m_records.size()) - 1) {
        std::vector<IArchive::FILE_STRUCT> more = fill(true, m_records.back().time + 1, m_window / 2);
        m_records.insert(m_records.end(), more.begin(), more.end());
        size_t excess = m_records.size() > size_t(m_window) + 1 ? m_records.size() - size_t(m_window) - 1 : 0;
        excess = std::min(excess, size_t(m_position)); // never drop the current record
        m_records.erase(m_records.begin(), m_records.begin() + long(excess));
        m_position -= int64_t(excess);
    }
    if (m_position + 1 >= int64_t(m_records.size()))
        return 0;
    ++m_position;
    record = m_records[size_t(m_position)];
    return 1;
}

} // namespace strongbox
