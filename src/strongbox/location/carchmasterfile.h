#pragma once

// The master file archive.vini of a location: one line per data path, "\"%s\",%I64d,%d" with the
// folder, its size in megabytes and the same-drive mark. It is held open while a location is open:
// read-only openers share it, a read-write opener (the builder) excludes every other opener.

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"

namespace strongbox {

struct ArchPathEntry {
    std::string folder;
    int64_t sizeMb = 0;
    int32_t sameDrive = 0;
};

class CArchMasterFile {
public:
    CArchMasterFile() = default;
    CArchMasterFile(const CArchMasterFile&) = delete;
    CArchMasterFile& operator=(const CArchMasterFile&) = delete;
    ~CArchMasterFile() { Close(); }

    static const char* FileName() { return "archive.vini"; }

    // Status: 0, -2 missing (or another failure), -5 refused (held by another opener).
    int32_t Open(const std::string& locationFolder, bool readWrite, bool create = false);
    void Close();
    bool IsOpen() const { return m_handle.fd != -1; }

    // Status: 0, -7 not open, -9 unreadable (I/O failure or a line of the wrong shape).
    int32_t Read(bool driveFixup, std::vector<ArchPathEntry>& paths);
    // Rewrites the whole file in one write at offset 0; on failure the previous text is put back
    // and false returned, so the file never holds half a path list.
    bool Write(const std::vector<ArchPathEntry>& paths);

    // Text forms, also used by tests and fuzzing.
    static bool Parse(const std::string& text, std::vector<ArchPathEntry>& paths);
    static std::string Format(const std::string& locationFolder, const std::vector<ArchPathEntry>& paths);
    static int32_t SameDriveMark(const std::string& locationFolder, const std::string& path);
    static void FixDrive(const std::string& locationFolder, std::vector<ArchPathEntry>& paths);

private:
    bool readAll(std::string& text);
    bool writeAll(const std::string& text);

    std::string m_folder;
    archiveos::Handle m_handle;
};

} // namespace strongbox
