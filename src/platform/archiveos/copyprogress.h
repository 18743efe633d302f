#pragma once

// Copying a file with progress and cancel: 1 MiB steps through copy_file_range, read and write
// where the kernel refuses it. The destination is replaced; a failed or cancelled copy removes
// what it wrote.

#include <cstdint>
#include <functional>
#include <string>

namespace archiveos {

// Called before the first step and after each one; false cancels.
using CopyProgress = std::function<bool(int64_t total, int64_t done)>;

constexpr int64_t CopyStep = 1 << 20;

// 0 copied; -3 cancelled (error 0); -1 failed, with the errno in `error`.
int copyFileWithProgress(const std::string& from, const std::string& to, const CopyProgress& progress, int& error);

} // namespace archiveos
