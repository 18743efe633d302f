#include "cbookmarks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "ini.h"
#include "settings/modulesettings.h"
#include "text.h"

namespace strongbox {

namespace {
std::string nameOf(int64_t time)
{
    char name[32];
    std::snprintf(name, sizeof name, "%" PRId64, time);
    return name;
}
} // namespace

CBookmarks::CBookmarks() : m_store(std::string())
{
    // The storage starts on the base key; the bookmarks live in its subkey.
    m_store.SetSubkey(u"bookmarks");
    load();
}

CBookmarks::~CBookmarks() = default;

void CBookmarks::load()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_times.clear();
    char name[100];
    for (uint32_t i = 0; m_store.ValueName(i, name, sizeof name); ++i) {
        if (!name[0])
            continue;
        int64_t t = archiveos::parseLeadingInt(name);
        if (t > 0)
            m_times.push_back(t);
    }
    std::sort(m_times.begin(), m_times.end());
    m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());
}

size_t CBookmarks::lowerBound(int64_t time) const
{
    return size_t(std::lower_bound(m_times.begin(), m_times.end(), time) - m_times.begin());
}

void CBookmarks::removeAt(size_t i)
{
    m_store.DeleteValue(nameOf(m_times[i]).c_str());
    m_times.erase(m_times.begin() + long(i));
}

int32_t CBookmarks::Count()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int32_t(m_times.size());
}

int64_t* CBookmarks::GetRange(int64_t from, int64_t to, int32_t* count, int64_t* out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!count)
        return out;
    const int32_t buckets = *count;
    *count = 0;
    if (from >= to || buckets <= 0)
        return out;
    int64_t lastBucket = -1;
    int32_t taken = 0;
    const __int128 span = __int128(to) - from;
    for (size_t i = lowerBound(from); i < m_times.size() && m_times[i] < to && taken < buckets; ++i) {
        int64_t bucket = int64_t((__int128(m_times[i]) - from) * buckets / span);
        if (taken > 0 && bucket <= lastBucket)
            continue;
        lastBucket = bucket;
        if (out)
            out[taken] = m_times[i];
        ++taken;
    }
    *count = taken;
    return out ? out + taken : out;
}

int64_t CBookmarks::At(int32_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return index >= 0 && size_t(index) < m_times.size() ? m_times[size_t(index)] : 0;
}

void CBookmarks::Add(int64_t time, const char* text)
{
    if (time <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_store.WriteStringA(nameOf(time).c_str(), text ? text : "");
    size_t i = lowerBound(time);
    if (i == m_times.size() || m_times[i] != time)
        m_times.insert(m_times.begin() + long(i), time);
    if (m_times.size() > Limit)
        removeAt(0);
}

int32_t CBookmarks::Remove(int64_t time)
{
    std::lock_guard<std::mutex> lock(m_lock);
    size_t i = lowerBound(time);
    if (i == m_times.size() || m_times[i] != time)
        return 0;
    removeAt(i);
    return 1;
}

int32_t CBookmarks::GetText(int64_t time, char* buffer)
{
    if (!buffer)
        return 1;
    std::lock_guard<std::mutex> lock(m_lock);
    buffer[0] = 0;
    char text[4096];
    if (!m_store.ReadStringA(nameOf(time).c_str(), text, sizeof text))
        return 1;
    // The buffer holds 126 bytes and the terminator; a longer text is cut on a character boundary.
    std::string s(text);
    size_t n = archiveos::utf8Cut(s, 126);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return 1;
}

int64_t CBookmarks::Next(int64_t time)
{
    std::lock_guard<std::mutex> lock(m_lock);
    size_t i = lowerBound(time);
    if (i == m_times.size())
        return 0;
    if (m_times[i] == time)
        return i + 1 < m_times.size() ? m_times[i + 1] : 0;
    return m_times[i];
}

int64_t CBookmarks::Prev(int64_t time)
{
    std::lock_guard<std::mutex> lock(m_lock);
    size_t i = lowerBound(time);
    return i == 0 ? 0 : m_times[i - 1];
}

int32_t CImplArchiveEvBookmarks::Count() noexcept { return m_bookmarks.Count(); }

int64_t* CImplArchiveEvBookmarks::GetRange(int64_t from, int64_t to, int32_t* count, int64_t* out) noexcept
{
    return m_bookmarks.GetRange(from, to, count, out);
}

int64_t CImplArchiveEvBookmarks::At(int32_t index) noexcept { return m_bookmarks.At(index); }

void CImplArchiveEvBookmarks::Add(int64_t time, const char* text) noexcept
{
    try {
        m_bookmarks.Add(time, text);
    } catch (...) {
    }
}

int32_t CImplArchiveEvBookmarks::Remove(int64_t time) noexcept
{
    try {
        return m_bookmarks.Remove(time);
    } catch (...) {
        return 0;
    }
}

int32_t CImplArchiveEvBookmarks::GetText(int64_t time, char* buffer) noexcept
{
    try {
        return m_bookmarks.GetText(time, buffer);
    } catch (...) {
        if (buffer)
            buffer[0] = 0;
        return 1;
    }
}

int64_t CImplArchiveEvBookmarks::Next(int64_t time) noexcept { return m_bookmarks.Next(time); }
int64_t CImplArchiveEvBookmarks::Prev(int64_t time) noexcept { return m_bookmarks.Prev(time); }

HRESULT CImplArchiveEvBookmarks::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveEvBookmarks*>(this), iid, out, {IID_IUnknown, IID_IArchiveEvBookmarks});
}

HRESULT CImplArchiveEvLog::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveEvLog*>(this), iid, out, {IID_IUnknown, IID_IArchiveEvLog});
}

} // namespace strongbox
