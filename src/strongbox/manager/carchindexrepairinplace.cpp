#include "manager/carchindexrepairinplace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <sys/stat.h>

#include "location/carchlocation.h"
#include "manager/carchmediafileops.h"
#include "media/sblayout.h"

namespace strongbox {

CArchIndexRepairInPlace::CArchIndexRepairInPlace(CArchLocation& location, CArchMediaManagerList& added,
                                                 CArchMediaManagerList* held)
    : m_location(location), m_added(added), m_held(held)
{
}

void CArchIndexRepairInPlace::Restart()
{
    m_phase = Files;
    m_path = 0;
    m_folder = -1;
    m_folders.clear();
    m_entries.clear();
    m_next = 0;
    m_afterRow = 0;
    m_listed = m_dropped = 0;
}

CArchIndexRepairInPlace::Result CArchIndexRepairInPlace::Step()
{
    if (m_phase == Files)
        return listPart();
    if (m_phase == Rows)
        return dropPart();
    return Done;
}

bool CArchIndexRepairInPlace::waiting(const FILE_STRUCT& row)
{
    return m_added.Contains(row) || (m_held && m_held->Contains(row));
}

bool CArchIndexRepairInPlace::nextFolder()
{
    CArchPathComposer names(m_location.PathList());
    for (;;) {
        if (m_folder < 0) {
            if (m_path >= m_location.PathList().Count())
                return false;
            // The path itself holds folder 0; data/NNNNN the numbered ones.
            m_folders = {0};
            std::vector<archiveos::FolderEntry> data;
            if (archiveos::listFolder(names.DataFolder(m_path), data))
                for (const auto& e : data)
                    if (e.folder && vsd::ParseFolderName(e.name) > 0)
                        m_folders.push_back(vsd::ParseFolderName(e.name));
        }
        if (++m_folder < int32_t(m_folders.size())) {
            m_entries.clear();
            m_next = 0;
            archiveos::listFolder(names.MediaFolder(m_path, m_folders[size_t(m_folder)]), m_entries);
            return true;
        }
        m_folder = -1;
        ++m_path;
    }
}

CArchIndexRepairInPlace::Result CArchIndexRepairInPlace::listPart()
{
    if (m_next >= m_entries.size() && !nextFolder()) {
        m_phase = Rows;
        return Working;
    }
    CArchLocationIndex2& index = m_location.IndexDb();
    CArchPathComposer names(m_location.PathList());
    const int32_t folder = m_folders[size_t(m_folder)];
    std::lock_guard<std::mutex> changing(m_location.FileChangeLock());
    size_t end = std::min(m_entries.size(), m_next + PartSize);
    for (size_t i = m_next; i < end; ++i) {
        const archiveos::FolderEntry& e = m_entries[i];
        FILE_STRUCT row{0, folder, 0, m_path, 0};
        struct stat st{};
        if (e.folder || !vsd::ParseFileName(e.name, row.channel, row.time))
            continue;
        // Gone or changed since the folder was read, or the recorders' own.
        const std::string name = names.FileName(row);
        if (name.empty() || ::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || waiting(row) ||
            index.HasFile(row))
            continue;
        if (index.AddFiles(&row, 1, nullptr) == 1) {
            ++m_listed;
        } else if (index.WriteRefused()) {
            m_next = i; // this part again at the next step
            return Refused;
        }
    }
    m_next = end;
    return Working;
}

CArchIndexRepairInPlace::Result CArchIndexRepairInPlace::dropPart()
{
    CArchLocationIndex2& index = m_location.IndexDb();
    CArchPathComposer names(m_location.PathList());
    std::vector<FILE_STRUCT> rows(PartSize);
    std::vector<int64_t> ids(PartSize);
    std::lock_guard<std::mutex> changing(m_location.FileChangeLock());
    const int32_t n = index.QueryAddedAfter(m_afterRow, INT64_MIN, int32_t(PartSize), rows.data(), ids.data());
    if (n < 0)
        return Refused;
    for (int32_t i = 0; i < n; ++i) {
        const FILE_STRUCT& row = rows[size_t(i)];
        const std::string name = names.FileName(row);
        struct stat st{};
        if (name.empty() || ::lstat(name.c_str(), &st) == 0 || errno != ENOENT || waiting(row) ||
            m_location.WritingFiles().Contains(name)) {
            m_afterRow = ids[size_t(i)];
            continue;
        }
        FILE_STRUCT out{};
        if (index.DeleteFiles(&row, 1, &out) == 1) {
            ++m_dropped;
            m_location.NoteRowsChanged(row.channel); // its times are no longer the channel's
        } else if (index.WriteRefused())
            return Refused;
        m_afterRow = ids[size_t(i)];
    }
    if (n < int32_t(PartSize))
        m_phase = Finished;
    return m_phase == Finished ? Done : Working;
}

} // namespace strongbox
