#pragma once

// What of a channel's recorded time cannot be played: the spans of the media files its index lists
// that are gone, cannot be opened, have no media header, or end before the pictures their closed
// segments list (from their last whole picture on). The day maps are written as the recording
// goes, so they still mark that time; the map readers take it away, and the time bar shows only
// what plays.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace strongbox {

class CArchLocation;

class CArchUnplayable {
public:
    struct Span {
        int64_t from; // the first unplayable time
        int64_t to;   // the start of the channel's next file, or the end asked for
    };
    // The files looked at by one call (a year of a busy channel is more: the rest keep their marks).
    static constexpr int32_t MaxFiles = 20000;
    // The files whose findings are kept between calls (keyed by path, size, inode and change time).
    static constexpr size_t MaxKept = 8192;
    // How long a file is left alone before its finding is kept.
    static constexpr int64_t QuietSeconds = 2;

    CArchUnplayable(CArchLocation* location, int32_t channel) : m_location(location), m_channel(channel) {}
    // The spans within [from, to), in time order; none while the location is not open.
    std::vector<Span> Spans(int64_t from, int64_t to);
    // The last Spans passed over a file changed less than QuietSeconds before (a segment it has not
    // closed is read as still written): a call once it has been left alone may find more.
    bool Settling() const { return m_settling; }
    // Clears the `count` slots of `slot` units from `first` on that lie wholly in a span.
    static void Clear(const std::vector<Span>& spans, int64_t first, int64_t slot, uint8_t* slots, int64_t count);

private:
    struct Finding {
        int64_t size = 0;
        int64_t inode = 0;
        int64_t changedNs = 0;
        int64_t from = 0; // INT64_MAX: it plays to its end; INT64_MIN: none of it plays
    };
    // From when the file at `path` does not play.
    int64_t unplayableFrom(const std::string& path);

    CArchLocation* m_location;
    int32_t m_channel;
    std::map<std::string, Finding> m_kept;
    bool m_settling = false;
};

} // namespace strongbox
