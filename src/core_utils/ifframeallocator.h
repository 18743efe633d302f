#pragma once

#include "ifunknown.h"

class IfMsg;

// The engine's frame allocator (QMediaFrameAllocator) as the frame metadata code sees it. Not
// reference-counted; it outlives every frame and cache that uses it.
class IfFrameAllocator : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{F0A81140-7115-47DB-9451-4AF16770B603}")

    // A new, empty notification message of the kind that belongs to an extended-data slot
    // (IfFrameMeta::ExDataKind), with the caller's one reference; false for a kind without one.
    virtual bool createMeta(int kind, IfMsg** out) = 0;
};
