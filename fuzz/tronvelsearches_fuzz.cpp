// The event browser's stored searches: random bytes decoded as a predefined search, which is then
// written again and must read back as itself.
#include "qtronvelstoredsearch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QTronvelBrowseDatabaseReq request = QTronvelStoredSearch::decode(bytes);
    const QByteArray again = QTronvelStoredSearch::encode(request);
    if (QTronvelStoredSearch::encode(QTronvelStoredSearch::decode(again)) != again)
        std::abort();
    return 0;
}
