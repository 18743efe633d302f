#pragma once

// The repair of an index that missed file changes (the storage opened with it as it was, its disk
// too full for a rebuild beside it), done in place while the archive records: a row for each media
// file on disk that the index does not list, then each row whose file is gone leaves it. It works in
// parts of bounded size, one a step, and compares a name with a row only under the location's file
// change lock, so that a file the recorders take or make meanwhile is never counted twice. Rows
// waiting in the manager's lists are the recorders' own and are passed by. The day maps are left as
// the recorders wrote them, as the rebuild at an open leaves them.

#include <cstdint>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "prealloc.h"

namespace strongbox {

class CArchLocation;
class CArchMediaManagerList;

class CArchIndexRepairInPlace : public IArchive {
public:
    // Names or rows looked at in one step.
    static constexpr size_t PartSize = 256;
    enum Result {
        Working, // a part was done; more follow
        Refused, // the index could not be written (still no room): the same part comes again
        Done,    // the index lists exactly the files on disk
    };

    // `held` may be null (a growing location holds no reused rows).
    CArchIndexRepairInPlace(CArchLocation& location, CArchMediaManagerList& added, CArchMediaManagerList* held);
    Result Step();
    // From the first path again (a repair asked for since the start).
    void Restart();
    int32_t Listed() const { return m_listed; }
    int32_t Dropped() const { return m_dropped; }

private:
    bool nextFolder();
    Result listPart();
    Result dropPart();
    bool waiting(const FILE_STRUCT& row);

    CArchLocation& m_location;
    CArchMediaManagerList& m_added;
    CArchMediaManagerList* m_held;
    enum Phase { Files, Rows, Finished } m_phase = Files;
    int32_t m_path = 0;
    int32_t m_folder = -1; // -1: none listed yet on the path; 0 the path itself; then data/NNNNN
    std::vector<int32_t> m_folders;
    std::vector<archiveos::FolderEntry> m_entries;
    size_t m_next = 0;
    int64_t m_afterRow = 0;
    int32_t m_listed = 0;
    int32_t m_dropped = 0;
};

} // namespace strongbox
