#pragma once

// Small helpers of the media file tests: frames on the fake host, records read back, the python
// reader's JSON, and waiting for a recorder's writes.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "clock.h"
#include "fakestrongboxhost.h"
#include "media/carchio.h"
#include "media/carchmediareader.h"
#include "media/carchmediawriter.h"
#include "testutil.h"

namespace sbmedia {

constexpr int64_t T0 = 133000000000000000LL;

inline std::vector<uint8_t> bytes(size_t n, uint8_t seed = 0)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7);
    return b;
}

// One frame of the fake host, released at the end of its scope.
struct Frame {
    Frame(FakeSbFrameAllocator& a, int kind, int64_t time, const std::vector<uint8_t>& data, int w = 0, int h = 0,
          int codec = 0)
    {
        frame = static_cast<FakeSbFrame*>(a.Allocate(int32_t(data.empty() ? 1 : data.size())));
        frame->data = data;
        meta().frameType = kind;
        meta().time = time;
        meta().width = w;
        meta().height = h;
        meta().codec = codec;
    }
    Frame(Frame&& o) noexcept : frame(o.frame) { o.frame = nullptr; }
    Frame(const Frame&) = delete;
    ~Frame()
    {
        if (frame)
            frame->Release();
    }
    FakeSbFrameMeta& meta() { return frame->meta; }
    IFrame* get() { return frame; }
    FakeSbFrame* frame = nullptr;
};

struct Record {
    int64_t time = 0;
    int32_t kind = 0;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> extra;
};

// Through the payload's view where the reader leaves it (as the channel readers read), or copied
// into the record's buffer.
inline bool readRecord(strongbox::CArchMediaReader& r, Record& out, bool keyOnly, bool view = true)
{
    int32_t length = 0;
    const uint8_t* at = nullptr;
    if (!r.ReadNext(out.time, out.payload, length, out.kind, nullptr, &out.extra, keyOnly, view ? &at : nullptr))
        return false;
    if (view)
        out.payload.assign(at, at + length);
    return true;
}

// Takes completions until the recorder has nothing in flight (and, when asked, is closed). Under a
// fake clock the port's wait returns at once when nothing has completed yet, so a count of waits
// bounds nothing: on a loaded machine the write pool's threads could still be writing when the
// count ran out, and the file was read half written. The bound is a minute of real time.
inline void settle(strongbox::CArchIoPort& port, strongbox::CArchMediaFileRecorder& rec, bool closed = true)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (rec.WritesInFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
        uint32_t key;
        int32_t status;
        if (port.WaitOne(key, status) != strongbox::CArchIoPort::Packet)
            std::this_thread::yield();
    }
    if (closed)
        rec.State();
}

inline QJsonObject pyDump(const std::string& path, bool md5 = false)
{
    std::string out = sbtest::sbfiles("dump-vsd " + sbtest::quote(path) + (md5 ? " --md5" : ""));
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

inline std::string pyWrite(const sbtest::TempDir& dir, const std::string& spec, const std::string& name = "py.vsd")
{
    std::string specPath = dir.file(name + ".json"), out = dir.file(name);
    sbtest::writeFile(specPath, spec);
    sbtest::sbfiles("write-vsd " + sbtest::quote(specPath) + " " + sbtest::quote(out));
    return out;
}

// Europe/Warsaw while it lives (2027-10-31 02:00-03:00 local comes twice).
class WarsawZone {
public:
    WarsawZone()
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        m_old = old ? old : "";
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }
    ~WarsawZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    WarsawZone(const WarsawZone&) = delete;
    WarsawZone& operator=(const WarsawZone&) = delete;

private:
    bool m_had;
    std::string m_old;
};

// A file's last write at a UTC file time, as a recorder writing it live leaves it.
inline bool setLastWrite(const std::string& path, int64_t utc)
{
    const int64_t since = utc - archiveos::FileTimeUnixEpoch;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(since / 10000000);
    times[0].tv_nsec = times[1].tv_nsec = long(since % 10000000) * 100;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace sbmedia
