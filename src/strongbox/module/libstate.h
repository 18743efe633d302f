#pragma once

// Module-wide state shared by every object of the library: the library log and the verbose flag.
// Both are atomic: location opens, the recording threads and the database engine's log hook write
// them from several threads.

#include <strongbox/sbhost.h>

namespace strongbox {

IAppLog* libraryLog() noexcept;
void setLibraryLog(IAppLog* log) noexcept;
int32_t verboseFlag() noexcept;
void setVerboseFlag(int32_t value) noexcept;
void orVerboseFlag(int32_t value) noexcept;

// Writes one line to the library log at level 1 (nothing without a log).
void libraryLogLine(const char* text) noexcept;

// Registers the library's hook as the database engine's error log (once per process).
void installDatabaseLogHook() noexcept;

} // namespace strongbox
