// The HTTP answer reader over arbitrary bytes, fed in pieces whose size the first byte chooses and
// with a room for the body the second byte chooses, the way a socket and a slow reader give them:
// what it holds stays within its bounds, and it ends in one state.
#include "core_utils_network/qhttpanswerreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int chunk = data[0] == 0 ? 1 << 20 : data[0];
    const qint64 room = data[1] == 0 ? 1 << 20 : data[1];
    const char* input = reinterpret_cast<const char*>(data + 2);
    const qint64 length = static_cast<qint64>(size - 2);

    QHttpAnswerReader reader;
    QByteArray body;
    qint64 offset = 0;
    QHttpAnswerReader::State state = QHttpAnswerReader::State::NeedBytes;
    while (state != QHttpAnswerReader::State::Done && state != QHttpAnswerReader::State::Failed) {
        if (offset < length && reader.wantsBytes()) {
            const qint64 n = qMin<qint64>(chunk, length - offset);
            reader.add(input + offset, n);
            offset += n;
        } else if (state != QHttpAnswerReader::State::NeedRoom && offset >= length) {
            state = reader.end();
            break;
        }
        const int before = body.size();
        state = reader.read(&body, room);
        if (body.size() - before > room)
            std::abort();
        // The reader's reads give the room back.
        body.clear();
        if (state == QHttpAnswerReader::State::NeedBytes && offset >= length && !reader.wantsBytes())
            std::abort();
    }
    if (reader.hasHead()) {
        (void)reader.status();
        (void)reader.headers().size();
    }
    if (state == QHttpAnswerReader::State::Failed && reader.error().isEmpty())
        std::abort();
    return 0;
}
