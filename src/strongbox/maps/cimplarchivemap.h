#pragma once

// The timeline map objects over the day map files: the plain reader, the merging reader that
// overlays the alternate recording (channel + 1024), and the writer.

#include <mutex>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "maps/carchactivitymap.h"
#include "maps/carchdaymap.h"
#include "maps/carchunplayable.h"

namespace strongbox {

constexpr int32_t AlternateChannelOffset = 1024;

class CImplArchiveMapReader : public TObject<IArchiveMapReader> {
public:
    // With a location, the time its index's files cannot play is read as not recorded.
    CImplArchiveMapReader(IUnknown* channelObject, int32_t channel, const std::string& root,
                          CArchDayMapFile::Refused refused = {}, CArchLocation* location = nullptr);
    IUnknown* Channel() noexcept override { return m_channelObject; }
    int32_t ReadFine(int64_t time, uint8_t* buffer, int32_t count) noexcept override;
    int32_t Read(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    int32_t ReadLater(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept override;
    bool Settling() noexcept override;

private:
    void read(CArchDayMapFile& day, int64_t from, int64_t to, uint8_t* buffer, int32_t count);
    void readFine(CArchDayMapFile& day, int64_t time, uint8_t* buffer, int64_t count);
    void readCoarse(CArchDayMapFile& day, int64_t time, uint8_t* buffer, int64_t count);
    // Clears the slots of the first pass's map that lie where no file plays.
    void dropUnplayable(int64_t first, int64_t slot, uint8_t* slots, int64_t count);
    std::mutex m_lock;
    IUnknown* m_channelObject;
    std::string m_root;
    CArchDayMapFile m_day;
    CArchDayMapFile m_later;
    CArchUnplayable m_unplayable;
    bool m_settling = false;
};

class CImplArchiveMapReaderEx : public TObject<IArchiveMapReader> {
public:
    // Takes one reference on each reader given (the alternate may be null).
    CImplArchiveMapReaderEx(IUnknown* mainChannel, int32_t channel, IArchiveMapReader* main,
                            IArchiveMapReader* alternate);
    ~CImplArchiveMapReaderEx() override;
    IUnknown* Channel() noexcept override { return m_mainChannel; }
    int32_t ReadFine(int64_t time, uint8_t* buffer, int32_t count) noexcept override;
    int32_t Read(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    int32_t ReadLater(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept override;
    bool Settling() noexcept override;

private:
    void overlay(uint8_t* buffer, int32_t count);
    std::mutex m_lock;
    IUnknown* m_mainChannel;
    IArchiveMapReader* m_main;
    IArchiveMapReader* m_alternate;
    std::vector<uint8_t> m_scratch;
};

class CImplArchiveMapWriter : public TObject<IArchiveMapWriter> {
public:
    CImplArchiveMapWriter(void* owner, int32_t channel, const std::string& root,
                          CArchDayMapFile::Refused refused = {});
    void* Owner() noexcept override { return m_owner; }
    int32_t Write(int64_t time, const uint8_t* flags, int32_t count) noexcept override;
    int32_t Clear(int64_t from, int64_t to) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    // As Write, into the companion of the repeated hour's second pass.
    int32_t WriteLater(int64_t time, const uint8_t* flags, int32_t count) noexcept;
    // As Clear, in one pass's map only: the day map's own, or the companion of the second pass.
    int32_t ClearPass(int64_t from, int64_t to, bool later) noexcept;

private:
    static void write(CArchDayMapFile& day, int64_t time, const uint8_t* flags, int32_t count);
    static void clear(CArchDayMapFile& day, int64_t from, int64_t to);
    std::mutex m_lock;
    void* m_owner;
    std::string m_root;
    CArchDayMapFile m_writeDay;
    CArchDayMapFile m_clearDay;
    CArchDayMapFile m_writeLater;
    CArchDayMapFile m_clearLater;
};

// Midnight after the day of t.
inline int64_t NextMidnight(int64_t t) { return CArchDayMapFile::DayOf(t) + DayUnits; }

} // namespace strongbox
