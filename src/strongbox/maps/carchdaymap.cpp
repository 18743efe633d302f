#include "carchdaymap.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "carchactivitymap.h"
#include "filetime.h"

namespace strongbox {

namespace {

// Removes the entries of a day folder and the folder; a symbolic link is removed, never followed.
bool removeDayFolder(const std::string& folder)
{
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0)
        return true;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(folder.c_str()) == 0;
    return archiveos::deleteFolderTree(folder);
}

bool readDate(const char* name, int64_t& day)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(name, "%d-%d-%d", &y, &m, &d) != 3)
        return false;
    day = archiveos::fileTimeFromFields(y, m, d, 0, 0, 0, 0);
    archiveos::CalendarTime c{};
    // fileTimeFromFields answers 0 for an invalid date; check the round trip as well.
    return day > 0 && archiveos::fileTimeToCalendar(day, c) && c.year == y && c.month == m && c.day == d;
}

// Subfolders of the maps folder, as the file system lists them, never through a link.
std::vector<std::string> subfolders(const std::string& maps)
{
    std::vector<std::string> out;
    DIR* dir = ::opendir(maps.c_str());
    if (!dir)
        return out;
    while (dirent* e = ::readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        struct stat st{};
        std::string full = maps + "/" + e->d_name;
        if (::lstat(full.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)))
            out.push_back(e->d_name);
    }
    ::closedir(dir);
    return out;
}

} // namespace

CArchDayMapFile::CArchDayMapFile(const std::string& root, int32_t channel, Refused refused, bool later)
    : m_root(root), m_channel(channel), m_later(later), m_refused(std::move(refused))
{
}

// The errors of the archive file rules: a symbolic link, a second name, not a regular file.
void CArchDayMapFile::noteRefusedOpen(const std::string& path) const
{
    const int e = archiveos::lastError();
    if (m_refused && (e == ELOOP || e == EMLINK || e == EINVAL))
        m_refused(path);
}

CArchDayMapFile::~CArchDayMapFile() { archiveos::closeHandle(m_file); }

int64_t CArchDayMapFile::DayOf(int64_t time) { return RoundDown(time, DayUnits); }

std::string CArchDayMapFile::MapsFolder(const std::string& root) { return root + "/map"; }

std::string CArchDayMapFile::DayFolder(const std::string& root, int64_t day)
{
    archiveos::CalendarTime c{};
    if (!archiveos::fileTimeToCalendar(day, c))
        return std::string();
    char name[32];
    std::snprintf(name, sizeof name, "/%04d-%02d-%02d", c.year, c.month, c.day);
    return MapsFolder(root) + name;
}

std::string CArchDayMapFile::DayFile(const std::string& root, int64_t day, int32_t channel, bool later)
{
    std::string folder = DayFolder(root, day);
    if (folder.empty())
        return folder;
    char name[32];
    std::snprintf(name, sizeof name, later ? "/map%03d.later.vmap" : "/map%03d.vmap", channel);
    return folder + name;
}

bool CArchDayMapFile::SelectDayForWriting(int64_t time)
{
    int64_t day = DayOf(time);
    if (day == m_day && m_file.fd >= 0)
        return true;
    archiveos::closeHandle(m_file);
    m_day = day;
    m_path = DayFile(m_root, day, m_channel, m_later);
    if (m_path.empty())
        return false;
    std::string maps = MapsFolder(m_root), folder = DayFolder(m_root, day);
    if (!archiveos::exists(maps))
        archiveos::createFolder(maps);
    if (!archiveos::exists(folder))
        archiveos::createFolder(folder);
    // O_NOFOLLOW guards only the file's own name: a day folder planted as a link is not written into.
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        if (m_refused)
            m_refused(folder);
        return false;
    }
    // Shared for reading, writing and deleting: no lock. A new file gets its 16-byte head.
    const int access = archiveos::AccessReadWrite | archiveos::AccessPlain;
    if (archiveos::openWithOptions(m_file, m_path, access, archiveos::Disposition::CreateNew, archiveos::Lock::None)) {
        uint8_t head[16] = {'V', 'M', 'A', 'P'};
        if (!writeAt(0, head, 16)) {
            archiveos::closeHandle(m_file);
            return false;
        }
        return true;
    }
    if (archiveos::openWithOptions(m_file, m_path, access, archiveos::Disposition::OpenExisting,
                                   archiveos::Lock::None))
        return true;
    noteRefusedOpen(m_path);
    return false;
}

void CArchDayMapFile::SelectDayForReading(int64_t time)
{
    int64_t day = DayOf(time);
    if (day == m_day)
        return;
    archiveos::closeHandle(m_file);
    m_day = day;
    m_path = DayFile(m_root, day, m_channel, m_later);
}

bool CArchDayMapFile::writeAt(int64_t offset, const uint8_t* bytes, int32_t n)
{
    if (m_file.fd < 0 || archiveos::seek(m_file, offset) != offset)
        return false;
    return archiveos::writeExactly(m_file, bytes, size_t(n));
}

bool CArchDayMapFile::Write(int64_t time, const uint8_t* bytes, int32_t n)
{
    if (m_day < 0 || m_file.fd < 0 || n <= 0)
        return false;
    int64_t c = (RoundDown(time, FineSlot) - m_day) / FineSlot;
    int64_t len = n;
    int64_t skip = 0;
    if (c < 0) {
        skip = -c;
        len -= skip;
        c = 0;
    }
    len = std::min<int64_t>(len, FineSlotsPerDay - c);
    if (len <= 0)
        return false;
    bool fine = writeAt(DayMapFineOffset + c, bytes + skip, int32_t(len));

    int32_t m = int32_t(len * FineSlot / CoarseSlot + 1);
    std::vector<uint8_t> coarse(size_t(m), 0);
    ResampleActivity(bytes + skip, int32_t(len), coarse.data(), m);
    // The coarse index is that of the kept bytes' start (after a skip, midnight of this day).
    int64_t start = skip ? m_day : time;
    int64_t k = (RoundDown(start, CoarseSlot) - m_day) / CoarseSlot;
    int64_t cskip = 0, clen = m;
    if (k < 0) {
        cskip = -k;
        clen -= cskip;
        k = 0;
    }
    clen = std::min<int64_t>(clen, CoarseSlotsPerDay - k);
    bool coarseOk = clen > 0 && writeAt(DayMapCoarseOffset + k, coarse.data() + cskip, int32_t(clen));
    return fine && coarseOk;
}

bool CArchDayMapFile::ClearRange(int64_t from, int64_t to)
{
    if (m_day < 0 || m_path.empty() || !archiveos::exists(m_path))
        return false;
    archiveos::Handle h;
    if (!archiveos::openWithOptions(h, m_path, archiveos::AccessReadWrite | archiveos::AccessPlain,
                                    archiveos::Disposition::OpenExisting, archiveos::Lock::None)) {
        noteRefusedOpen(m_path);
        return false;
    }
    int64_t a = RoundDown(from, FineSlot), b = RoundDown(to, FineSlot);
    int64_t ia = std::max<int64_t>(0, (a - m_day) / FineSlot);
    int64_t ib = std::min<int64_t>(FineSlotsPerDay - 1, (b - m_day) / FineSlot);
    bool ok = true;
    if (ib >= ia) {
        int64_t n = ib - ia + 1;
        std::vector<uint8_t> zeros(size_t(n), 0);
        ok = archiveos::seek(h, DayMapFineOffset + ia) == DayMapFineOffset + ia &&
             archiveos::writeExactly(h, zeros.data(), zeros.size());
        // The coarse slots of the range, and those its writes reached (a write spreads its fine
        // slots over one coarse slot more), are made again from their own fine slots: the one at
        // either end may hold marks of a file kept, and zeroing them lost those from the overview.
        const int64_t per = CoarseSlot / FineSlot;
        const int64_t ka = ia / per;
        const int64_t kb = std::min<int64_t>(std::max(ib / per, ka + n * FineSlot / CoarseSlot), CoarseSlotsPerDay - 1);
        std::vector<uint8_t> fine(size_t((kb - ka + 1) * per), 0);
        if (archiveos::seek(h, DayMapFineOffset + ka * per) == DayMapFineOffset + ka * per)
            archiveos::read(h, fine.data(), fine.size()); // a short file leaves zeros
        std::vector<uint8_t> coarse(size_t(kb - ka + 1), 0);
        for (size_t i = 0; i < fine.size(); ++i)
            coarse[i / size_t(per)] = MergeActivity(coarse[i / size_t(per)], fine[i]);
        ok = archiveos::seek(h, DayMapCoarseOffset + ka) == DayMapCoarseOffset + ka &&
             archiveos::writeExactly(h, coarse.data(), coarse.size()) && ok;
    } else {
        ok = false;
    }
    archiveos::closeHandle(h);
    return ok;
}

bool CArchDayMapFile::read(int64_t time, uint8_t* out, int32_t n, int64_t slot, int32_t slots, int64_t base)
{
    if (m_day < 0 || n <= 0)
        return false;
    int64_t idx = (RoundDown(time, slot) - m_day) / slot;
    int64_t skip = 0, len = n;
    if (idx < 0) {
        skip = -idx;
        len -= skip;
        idx = 0;
    }
    len = std::min<int64_t>(len, slots - idx);
    if (len <= 0)
        return false;
    std::memset(out + skip, 0, size_t(len));
    archiveos::Handle h;
    if (m_path.empty())
        return true;
    if (!archiveos::openWithOptions(h, m_path, archiveos::AccessRead | archiveos::AccessPlain,
                                    archiveos::Disposition::OpenExisting, archiveos::Lock::None)) {
        noteRefusedOpen(m_path);
        return true; // no file, or a refused one: no activity
    }
    if (archiveos::seek(h, base + idx) == base + idx)
        archiveos::read(h, out + skip, size_t(len)); // a short file leaves zeros
    archiveos::closeHandle(h);
    return true;
}

bool CArchDayMapFile::ReadFine(int64_t time, uint8_t* out, int32_t n)
{
    return read(time, out, n, FineSlot, FineSlotsPerDay, DayMapFineOffset);
}

bool CArchDayMapFile::ReadCoarse(int64_t time, uint8_t* out, int32_t n)
{
    return read(time, out, n, CoarseSlot, CoarseSlotsPerDay, DayMapCoarseOffset);
}

bool CArchDayMapFile::DayFileExists(int64_t day) const
{
    std::string path = DayFile(m_root, DayOf(day), m_channel, m_later);
    return !path.empty() && archiveos::exists(path);
}

bool CArchDayMapFile::DeleteDay(const std::string& root, int64_t day)
{
    std::string folder = DayFolder(root, DayOf(day));
    return folder.empty() || removeDayFolder(folder);
}

bool CArchDayMapFile::DeleteAllDays(const std::string& root)
{
    std::string maps = MapsFolder(root);
    bool ok = true;
    for (const std::string& name : subfolders(maps))
        ok = removeDayFolder(maps + "/" + name) && ok;
    return ok;
}

bool CArchDayMapFile::Prune(int64_t oldestRecording)
{
    if (m_days.empty()) {
        for (const std::string& name : subfolders(MapsFolder(m_root))) {
            int64_t day = 0;
            if (readDate(name.c_str(), day))
                m_days.push_back(day);
        }
    }
    if (m_days.empty())
        return true;
    int64_t first = m_days.front();
    if (oldestRecording < first + DayUnits)
        return true;
    m_days.erase(m_days.begin());
    return DeleteDay(m_root, first);
}

} // namespace strongbox
