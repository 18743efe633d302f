// Feeds arbitrary bytes, as a recording server's archive-port replies, to the seek-reply, time-range
// and read-reply readers, and a read reply's payload to the frame conversion. A payload handed out
// must lie inside the message; a converted frame must not be larger than its payload.

#include "interfaces/ifframe.h"
#include "qkolsarchiverecords.h"
#include "qkolsconnectionutils.h"
#include "qmediaframeallocator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kols;

namespace {

void checkAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define CHECK(c) checkAt((c), __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QMediaFrameAllocator allocator;
    const char* data = reinterpret_cast<const char*>(bytes);
    const qint64 n = qint64(size);

    qint32 id = 0;
    CHECK(readSeekReply(data, n, &id) == (n >= 36));
    qint64 begin = 0;
    qint64 end = 0;
    CHECK(readTimeRange(data, n, &begin, &end) == (n >= 20));

    QKolsArchiveFrame frame;
    const QKolsArchiveFrame::Result result = QKolsArchiveFrame::read(data, n, &frame);
    if (result == QKolsArchiveFrame::Data) {
        CHECK(frame.payload == data + QKolsReadReply::Size);
        CHECK(qint64(QKolsReadReply::Size) + frame.payloadLength <= n);
        QKolsFrameConverter converter(&allocator);
        IfFrame* out = nullptr;
        if (converter.frameFromReadReply(frame.reply, frame.payload, frame.payloadLength, &out)) {
            CHECK(out != nullptr);
            if (out->meta() && out->meta()->codec() != IfFrame::VideoText)
                CHECK(out->size() <= qint64(frame.payloadLength));
            out->release();
        }
    }
    return 0;
}
