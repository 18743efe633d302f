#include "guid.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>

namespace archiveos {

GUID newGuid()
{
    uint8_t bytes[16] = {};
    size_t done = 0;
    while (done < sizeof bytes) {
        ssize_t r = getrandom(bytes + done, sizeof bytes - done, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += size_t(r);
    }
    GUID g;
    std::memcpy(&g, bytes, sizeof g);
    g.Data3 = uint16_t((g.Data3 & 0x0FFF) | 0x4000);
    g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

GUID nilGuid() { return GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}; }

bool isNilGuid(const GUID& g) { return g == nilGuid(); }

std::string guidToText(const GUID& g)
{
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

GUID guidFromText(const std::string& text)
{
    if (text.size() != 36)
        return nilGuid();
    uint8_t nibbles[32];
    int n = 0;
    for (size_t i = 0; i < 36; ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return nilGuid();
            continue;
        }
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0)
            return nilGuid();
        nibbles[n++] = uint8_t(v);
    }
    auto take = [&](int from, int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 4) | nibbles[from + i];
        return v;
    };
    GUID g;
    g.Data1 = take(0, 8);
    g.Data2 = uint16_t(take(8, 4));
    g.Data3 = uint16_t(take(12, 4));
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = uint8_t(take(16 + 2 * i, 2));
    return g;
}

} // namespace archiveos
