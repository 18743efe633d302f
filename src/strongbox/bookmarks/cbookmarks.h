#pragma once

// Bookmarks: moments of the archive timeline with a short text, kept sorted in memory and stored
// in the registry key "bookmarks" of the library's root, one string value per bookmark named by
// its time in decimal. Global to the registry root, not to one location.

#include <mutex>
#include <vector>

#include "base/cobject.h"
#include "settings/cregstorage.h"

namespace strongbox {

class CBookmarks {
public:
    static constexpr size_t Limit = 10000;

    CBookmarks();
    virtual ~CBookmarks();

    int32_t Count();
    // Times of [from, to) decimated to at most one per bucket; returns the end of the written part.
    int64_t* GetRange(int64_t from, int64_t to, int32_t* count, int64_t* out);
    int64_t At(int32_t index);
    void Add(int64_t time, const char* text);
    int32_t Remove(int64_t time);
    int32_t GetText(int64_t time, char* buffer); // 127 bytes
    int64_t Next(int64_t time);
    int64_t Prev(int64_t time);

private:
    void load();
    size_t lowerBound(int64_t time) const;
    void removeAt(size_t i);

    std::mutex m_lock;
    std::vector<int64_t> m_times;
    CRegStorage m_store;
};

class CImplArchiveEvBookmarks : public TObject<IArchiveEvBookmarks> {
public:
    int32_t Count() noexcept override;
    int64_t* GetRange(int64_t from, int64_t to, int32_t* count, int64_t* out) noexcept override;
    int64_t At(int32_t index) noexcept override;
    void Add(int64_t time, const char* text) noexcept override;
    int32_t Remove(int64_t time) noexcept override;
    int32_t GetText(int64_t time, char* buffer) noexcept override;
    int64_t Next(int64_t time) noexcept override;
    int64_t Prev(int64_t time) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

private:
    CBookmarks m_bookmarks;
};

class CImplArchiveEvLog : public TObject<IArchiveEvLog> {
public:
    IArchiveEvBookmarks* Bookmarks() noexcept override { return &m_bookmarks; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

private:
    CImplArchiveEvBookmarks m_bookmarks;
};

} // namespace strongbox
