#pragma once

// Identifiers of the engine's own types as the storage library's adapters answer them, and the
// comparison between the two identifier types (both in the Windows memory layout).

#include "qguid.h"

#include <strongbox/sbtypes.h>

#include <cstring>

inline bool sameGuid(const GUID& a, const QGuid& b)
{
    static_assert(sizeof(GUID) == sizeof(QGuid), "both identifiers are 16 bytes");
    return a.Data1 == b.data1 && a.Data2 == b.data2 && a.Data3 == b.data3
        && std::memcmp(a.Data4, b.data4, sizeof a.Data4) == 0;
}

// The engine frame's metadata {59B4AC8D-CB08-458B-8ECC-3C1C050C7F33} (not an engine interface of its
// own, so it has no IID member).
inline constexpr GUID IID_EngineFrameMeta = {0x59B4AC8D, 0xCB08, 0x458B, {0x8E, 0xCC, 0x3C, 0x1C, 0x05, 0x0C, 0x7F, 0x33}};

inline GUID toGuid(const QGuid& g)
{
    GUID r;
    std::memcpy(&r, &g, sizeof r);
    return r;
}
