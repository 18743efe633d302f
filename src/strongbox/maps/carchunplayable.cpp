#include "maps/carchunplayable.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <ctime>

#include "location/carchlocation.h"
#include "media/carchmediareader.h"

namespace strongbox {

namespace {
constexpr int32_t Batch = 256;
}

int64_t CArchUnplayable::unplayableFrom(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return INT64_MIN;
    Finding f;
    f.size = int64_t(st.st_size);
    f.inode = int64_t(st.st_ino);
    f.changedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    auto kept = m_kept.find(path);
    if (kept != m_kept.end() && kept->second.size == f.size && kept->second.inode == f.inode &&
        kept->second.changedNs == f.changedNs)
        return kept->second.from;
    CArchMediaReader reader(m_channel);
    int64_t last = INT64_MIN;
    if (!reader.Open(path))
        f.from = INT64_MIN;
    else if (reader.CutShort(last))
        f.from = last + 1;
    else
        f.from = INT64_MAX;
    // A file changed within the file system's time resolution of now may change again under the
    // same time: it is looked at anew each time until it has been left alone a while.
    if (::time(nullptr) - st.st_mtim.tv_sec >= QuietSeconds) {
        if (m_kept.size() >= MaxKept)
            m_kept.clear();
        m_kept[path] = f;
    } else {
        m_settling = true;
    }
    return f.from;
}

std::vector<CArchUnplayable::Span> CArchUnplayable::Spans(int64_t from, int64_t to)
{
    std::vector<Span> spans;
    m_settling = false;
    if (!m_location || !m_location->IsOpen() || to <= from)
        return spans;
    IArchiveLocationIndex* index = m_location->Index();
    // The file the range begins in, then those that begin inside it, and the one after its end
    // (where the last one's span ends).
    std::vector<IArchive::FILE_STRUCT> rows(Batch);
    std::vector<IArchive::FILE_STRUCT> files;
    if (index->QueryBackward(m_channel, from, 1, rows.data(), 0) == 1)
        files.push_back(rows[0]);
    for (int64_t at = files.empty() ? from : files.back().time + 1; int32_t(files.size()) <= MaxFiles;) {
        const int32_t got = index->QueryForward(m_channel, at, Batch, rows.data(), 0);
        if (got <= 0)
            break;
        files.insert(files.end(), rows.begin(), rows.begin() + got);
        if (files.back().time >= to || got < Batch)
            break;
        at = files.back().time + 1;
    }
    // Files being written play as far as they are written; their rows may come later.
    const std::vector<std::string> writing = m_location->WritingFiles().Paths();
    for (size_t i = 0; i < files.size() && i < size_t(MaxFiles) && files[i].time < to; ++i) {
        const std::string path = m_location->FileName(files[i]);
        if (path.empty() || std::find(writing.begin(), writing.end(), path) != writing.end())
            continue;
        const int64_t start = unplayableFrom(path);
        if (start == INT64_MAX)
            continue;
        const int64_t end = i + 1 < files.size() ? files[i + 1].time : to;
        const int64_t a = std::max({start == INT64_MIN ? files[i].time : start, files[i].time, from});
        const int64_t b = std::min(end, to);
        if (a < b)
            spans.push_back({a, b});
    }
    return spans;
}

void CArchUnplayable::Clear(const std::vector<Span>& spans, int64_t first, int64_t slot, uint8_t* slots, int64_t count)
{
    if (!slots || slot <= 0)
        return;
    for (const Span& s : spans) {
        // The slots wholly inside: one that also holds playable time keeps its mark.
        const int64_t begin = std::max<int64_t>(0, (s.from - first + slot - 1) / slot);
        const int64_t end = std::min(count, (s.to - first) / slot);
        for (int64_t i = begin; i < end; ++i)
            slots[i] = 0;
    }
}

} // namespace strongbox
