#include "carchmasterfile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

namespace strongbox {

namespace {
const int64_t kMaxMasterFile = 16 << 20;

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\v' || s[b] == '\f'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\v' || s[e - 1] == '\f'))
        --e;
    return s.substr(b, e - b);
}
} // namespace

int32_t CArchMasterFile::Open(const std::string& locationFolder, bool readWrite, bool create)
{
    Close();
    const std::string path = locationFolder + "/" + FileName();
    using archiveos::Disposition;
    bool ok = archiveos::openWithOptions(m_handle, path, readWrite ? archiveos::AccessReadWrite : archiveos::AccessRead,
                                         create ? Disposition::OpenAlways : Disposition::OpenExisting,
                                         readWrite ? archiveos::Lock::Exclusive : archiveos::Lock::Shared);
    if (!ok) {
        int e = archiveos::lastError();
        return e == ENOENT ? -2 : archiveos::isSharingViolation(e) ? -5 : -2;
    }
    m_folder = locationFolder;
    return 0;
}

void CArchMasterFile::Close()
{
    archiveos::closeHandle(m_handle);
    m_folder.clear();
}

bool CArchMasterFile::readAll(std::string& text)
{
    int64_t size = archiveos::handleSize(m_handle);
    if (size < 0 || size > kMaxMasterFile || archiveos::seek(m_handle, 0) != 0)
        return false;
    text.assign(size_t(size), '\0');
    return size == 0 || archiveos::readExactly(m_handle, &text[0], text.size());
}

int32_t CArchMasterFile::Read(bool driveFixup, std::vector<ArchPathEntry>& paths)
{
    paths.clear();
    if (!IsOpen())
        return -7;
    std::string text;
    if (!readAll(text) || !Parse(text, paths)) {
        paths.clear();
        return -9;
    }
    if (driveFixup)
        FixDrive(m_folder, paths);
    return 0;
}

bool CArchMasterFile::Parse(const std::string& text, std::vector<ArchPathEntry>& paths)
{
    paths.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        if (line.find('\0') != std::string::npos)
            return false;
        char folder[513] = {};
        int64_t size = 0;
        int mark = 0;
        int n = std::sscanf(line.c_str(), " \"%512[^\"]\" , %" SCNd64 " , %d ", folder, &size, &mark);
        if (n != 2 && n != 3)
            return false;
        ArchPathEntry e;
        e.folder = folder;
        e.sizeMb = size;
        e.sameDrive = n == 3 ? mark : 0;
        paths.push_back(e);
    }
    return true;
}

int32_t CArchMasterFile::SameDriveMark(const std::string& locationFolder, const std::string& path)
{
    return locationFolder.size() >= 2 && locationFolder[1] == ':' && path.size() >= 2 &&
                   path.compare(0, 2, locationFolder, 0, 2) == 0
               ? 1
               : 0;
}

void CArchMasterFile::FixDrive(const std::string& locationFolder, std::vector<ArchPathEntry>& paths)
{
    if (locationFolder.size() < 2 || locationFolder[1] != ':')
        return;
    for (ArchPathEntry& e : paths)
        if (e.sameDrive == 1 && e.folder.size() >= 2 && e.folder[1] == ':')
            e.folder[0] = locationFolder[0];
}

std::string CArchMasterFile::Format(const std::string& locationFolder, const std::vector<ArchPathEntry>& paths)
{
    std::string text;
    for (const ArchPathEntry& e : paths) {
        char tail[64];
        std::snprintf(tail, sizeof tail, "\",%" PRId64 ",%d\r\n", e.sizeMb, SameDriveMark(locationFolder, e.folder));
        text += "\"" + e.folder + tail;
    }
    return text;
}

bool CArchMasterFile::writeAll(const std::string& text)
{
    return archiveos::seek(m_handle, 0) == 0 && archiveos::writeExactly(m_handle, text.data(), text.size()) &&
           archiveos::truncateAt(m_handle, int64_t(text.size())) && archiveos::dataSync(m_handle);
}

bool CArchMasterFile::Write(const std::vector<ArchPathEntry>& paths)
{
    if (!IsOpen())
        return false;
    for (const ArchPathEntry& e : paths)
        if (e.folder.empty() || e.folder.size() > 512 || e.folder.find_first_of("\"\r\n") != std::string::npos)
            return false; // a line that could not be read back
    std::string old;
    if (!readAll(old))
        return false;
    if (writeAll(Format(m_folder, paths)))
        return true;
    int e = archiveos::lastError();
    writeAll(old);
    archiveos::setLastError(e);
    return false;
}

} // namespace strongbox
