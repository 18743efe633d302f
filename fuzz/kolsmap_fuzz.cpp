// Feeds arbitrary bytes, as a recording server's map reply, to the reply reader and colours what it
// accepts: every expanded array stays within its bound, and every slot gets one of the four colours.

#include "qkolsarchiveconnectionmap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
    using M = QKolsArchiveConnectionMap;
    QKolsMapReply reply;
    // A small bound keeps long runs cheap; the reader must honour any bound.
    if (!QKolsMapReply::read(reinterpret_cast<const char*>(bytes), qint64(size), &reply, 4096))
        return 0;
    CHECK(size >= 56);
    CHECK(reply.map.size() <= 4096 && reply.err.size() <= 4096 && reply.wrn.size() <= 4096);
    for (int slot = 0; slot < reply.map.size(); ++slot)
        for (int channel : { 0, 17, 31 }) {
            const quint32 c = M::colour(channel, slot, reply.map, reply.err, reply.wrn);
            CHECK(c == M::Error || c == M::Warning || c == M::Recorded || c == M::Empty);
        }
    return 0;
}
