#include "libstate.h"

#include <atomic>
#include <mutex>
#include <sqlite3.h>

namespace strongbox {

namespace {
std::atomic<IAppLog*> g_log{nullptr};
std::atomic<int32_t> g_verbose{0};

void databaseLogHook(void*, int code, const char* message) noexcept
{
    IAppLog* log = g_log.load(std::memory_order_acquire);
    if (!log)
        return;
    log->Write(1, message ? message : "", nullptr, nullptr);
    g_verbose.store(1, std::memory_order_relaxed);
    (void)code;
}
} // namespace

IAppLog* libraryLog() noexcept { return g_log.load(std::memory_order_acquire); }
void setLibraryLog(IAppLog* log) noexcept { g_log.store(log, std::memory_order_release); }
int32_t verboseFlag() noexcept { return g_verbose.load(std::memory_order_relaxed); }
void setVerboseFlag(int32_t value) noexcept { g_verbose.store(value, std::memory_order_relaxed); }
void orVerboseFlag(int32_t value) noexcept { g_verbose.fetch_or(value, std::memory_order_relaxed); }

void libraryLogLine(const char* text) noexcept
{
    if (IAppLog* log = libraryLog())
        log->Write(1, text, nullptr, nullptr);
}

void installDatabaseLogHook() noexcept
{
    // SQLite takes its log configuration only before it is initialised; the hook itself stays silent
    // until a library log is set, so installing it early changes nothing for hosts without one.
    static std::once_flag once;
    std::call_once(once, [] {
        using Hook = void (*)(void*, int, const char*);
        sqlite3_config(SQLITE_CONFIG_LOG, static_cast<Hook>(&databaseLogHook), nullptr);
    });
}

} // namespace strongbox
