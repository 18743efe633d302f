// Feeds arbitrary bytes, as a recording server's records, to the record readers and the frame,
// read-reply and audio conversions, and as a code and a list to the format decoder and the run
// expansion. Every frame handed out must fit the bytes it came from.

#include "interfaces/ifframe.h"
#include "qkolsconnectionutils.h"
#include "qkolsrecorderrecords.h"
#include "qkolsutils.h"
#include "qmediaframeallocator.h"

#include <QtCore/QTextCodec>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace kols;

namespace {

// A text frame holds the UTF-16 form of at most 99 characters; a picture never more than it came with.
// A picture's format code may itself name the text codec, so a frame of that codec fits either way.
bool fits(IfFrame* frame, qint64 bytes)
{
    if (frame->meta() && frame->meta()->codec() == IfFrame::VideoText)
        return frame->size() <= qMax<qint64>(200, bytes);
    return frame->size() <= bytes;
}

void checkAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define CHECK(c) checkAt((c), __LINE__)

QMediaFrameAllocator& allocator()
{
    static QMediaFrameAllocator a;
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const char* data = reinterpret_cast<const char*>(bytes);
    const qint64 n = qint64(size);

    QKolsServerText text;
    QKolsServerText::read(data, n, text);
    QKolsUserPresence presence;
    QKolsUserPresence::read(data, n, presence);
    QKolsLoginReply::read(data, n);
    QKolsCameraStatus::read(data, n);
    QKolsIoStates::read(data, n);
    QKolsChannelName::readIo(data, n);
    QKolsChannelName::readAudio(data, n);
    QKolsEvent::read(data, n);
    QKolsChannelStates::read(data, n);
    for (qint64 at = 0; at + QKolsPtzEntry::Size <= n; at += QKolsPtzEntry::Size)
        QKolsPtzEntry::read(data + at, QKolsPtzEntry::Size);
    QKolsDomeCommand::read(data, n);

    QKolsFrameConverter converter(&allocator());
    IfFrame* frame = nullptr;
    // A camera frame record: header, then data.
    const QKolsFrameHeader header = QKolsFrameHeader::read(data, n);
    const qint64 rest = n > QKolsFrameHeader::Size ? n - QKolsFrameHeader::Size : 0;
    if (converter.frameFromHeader(header, data + (n - rest), rest, &frame)) {
        CHECK(fits(frame, rest));
        frame->release();
        frame = nullptr;
    }
    // A read reply: head, then data.
    const QKolsReadReply reply = QKolsReadReply::read(data, n);
    const qint64 replyRest = n > QKolsReadReply::Size ? n - QKolsReadReply::Size : 0;
    if (converter.frameFromReadReply(reply, data + (n - replyRest), replyRest, &frame)) {
        CHECK(fits(frame, replyRest));
        frame->release();
        frame = nullptr;
    }
    // An audio block.
    IfFrame* frames[32] = {};
    audioFromBlock(data, n, &allocator(), frames);
    for (IfFrame*& f : frames)
        if (f)
            f->release();

    textFromRecord(QByteArray(data, int(qMin<qint64>(n, 200))), converter.textCodec());
    isJfif(data, n);
    findJfifAfterPrefix(data, n);
    if (n >= 4) {
        quint32 code;
        std::memcpy(&code, data, 4);
        int codec, width, height;
        if (decodeVideoFormatCode(code, codec, width, height))
            CHECK(width > 0 && height > 0 && codec != 0);
    }
    QVector<qint32> runs(int(n / 4));
    if (!runs.isEmpty())
        std::memcpy(runs.data(), data, size_t(runs.size()) * 4);
    QVector<qint32> values;
    expandRuns(runs, values, 1 << 20);
    CHECK(values.size() <= (1 << 20));
    return 0;
}
