#pragma once

// Day map files: under a map root, "map/<yyyy-mm-dd>/map<ccc>.vmap", one per channel and day, with
// a coarse map (12 s slots) at 16 and a fine map (0.5 s slots) at 8192. The day of a time is that of
// the time value itself (archive times already hold local wall-clock time). Where a channel's times
// went back as the clock is put back, the repeated local times of the second pass are kept in a
// companion of the same layout, "map<ccc>.later.vmap", written only then: the day map's own bytes
// stay those of the first pass, so that older readers read it as they always have.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files.h"

namespace strongbox {

constexpr int32_t DayMapFileSize = 180992;
constexpr int32_t DayMapCoarseOffset = 16;
constexpr int32_t DayMapFineOffset = 8192;

class CArchDayMapFile {
public:
    // Told the path of a day map or day folder refused as a link or a second name (the caller
    // logs it); called again on each refused access, so the caller says it once.
    using Refused = std::function<void(const std::string& path)>;

    CArchDayMapFile(const std::string& root, int32_t channel, Refused refused = {}, bool later = false);
    ~CArchDayMapFile();
    CArchDayMapFile(const CArchDayMapFile&) = delete;
    CArchDayMapFile& operator=(const CArchDayMapFile&) = delete;

    static int64_t DayOf(int64_t time);
    static std::string MapsFolder(const std::string& root);
    static std::string DayFolder(const std::string& root, int64_t day);
    // The day map, or with `later` its companion of the repeated hour's second pass.
    static std::string DayFile(const std::string& root, int64_t day, int32_t channel, bool later = false);

    bool SelectDayForWriting(int64_t time);
    void SelectDayForReading(int64_t time);
    bool Write(int64_t time, const uint8_t* bytes, int32_t n);
    bool ClearRange(int64_t from, int64_t to);
    bool ReadFine(int64_t time, uint8_t* out, int32_t n);
    bool ReadCoarse(int64_t time, uint8_t* out, int32_t n);
    bool DayFileExists(int64_t day) const;

    int64_t CurrentDay() const { return m_day; }
    const std::string& CurrentPath() const { return m_path; }

    // Removes the first remembered day folder once the oldest recording starts a day after it.
    bool Prune(int64_t oldestRecording);

    static bool DeleteDay(const std::string& root, int64_t day);
    static bool DeleteAllDays(const std::string& root);

private:
    bool writeAt(int64_t offset, const uint8_t* bytes, int32_t n);
    bool readAt(int64_t offset, uint8_t* out, int32_t n);
    bool read(int64_t time, uint8_t* out, int32_t n, int64_t slot, int32_t slots, int64_t base);
    void noteRefusedOpen(const std::string& path) const;

    std::string m_root;
    int32_t m_channel;
    bool m_later;
    int64_t m_day = -1;
    std::string m_path;
    archiveos::Handle m_file;
    std::vector<int64_t> m_days; // for pruning, in the order the folder listed them
    Refused m_refused;
};

} // namespace strongbox
