// The media file reader over arbitrary bytes in a memfd: header, list chain, segments, chunk
// tables, key lists, records (their payloads also where they were read ahead) and extra data, a
// file's cut and its stretches of time; then the multi-channel reader over the same bytes. The file
// is left alone an hour back, so that a segment never closed is looked at for a cut too.
#include <cstdint>
#include <ctime>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "media/carchmediareader.h"

using namespace strongbox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int fd = memfd_create("vsd", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    futimens(fd, hourAgo);
    {
        CArchMediaReader r(1);
        if (r.OpenDescriptor(fd)) {
            int64_t b, e, lastKey;
            r.TimeRange(b, e);
            r.LastWrittenKeyTime(lastKey);
            std::vector<uint8_t> payload, extra, act;
            int64_t t = 0, first = 0;
            int32_t len = 0, kind = 0;
            uint8_t header[24];
            for (int pass = 0; pass < 2; ++pass) {
                if (!r.Seek(pass ? INT64_MAX : 0, 1))
                    continue;
                // The sequential pass takes payloads where they were read ahead, as the channel
                // readers do; every byte of the view is touched.
                const uint8_t* view = nullptr;
                for (int i = 0; i < 64 && r.ReadNext(t, payload, len, kind, header, &extra, pass == 1,
                                                     pass == 0 ? &view : nullptr);
                     ++i) {
                    if (payload.size() > 0x3FFFFF || extra.size() > 49999 || len < 0 || len > 0x3FFFFF)
                        __builtin_trap();
                    uint8_t sum = 0;
                    for (int32_t k = 0; view && k < len; ++k)
                        sum = uint8_t(sum + view[k]);
                    volatile uint8_t sink = sum;
                    (void)sink;
                }
            }
            r.ReadActivity(first, act);
            if (act.size() > size_t(ActivityMapCapacity))
                __builtin_trap();
            int64_t lastWhole = 0;
            r.CutShort(lastWhole);
            r.KeyTimesRunOn();
            std::vector<CArchMediaReader::Run> runs;
            r.ReadRuns(runs, size > 1 && (data[1] & 1));
            if (runs.size() > CArchMediaReader::MaxRuns)
                __builtin_trap();
            for (const CArchMediaReader::Run& run : runs)
                if (run.from > run.to)
                    __builtin_trap();
            CArchMediaFileReader& dir = r.FileReader();
            if (dir.SetCurrSegment(0)) {
                std::vector<uint8_t> raw;
                dir.ReadRawData(raw);
            }
        }
    }
    CArchReader m;
    if (m.OpenDescriptor(size > 0 ? data[0] % 40 : 0, fd)) {
        int64_t first = 0, last = 0;
        m.TimeRange(first, last);
        std::vector<uint8_t> buffers[CArchReader::Channels];
        m.ChannelActivity(first, buffers);
    }
    return 0;
}
