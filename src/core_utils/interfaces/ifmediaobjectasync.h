#pragma once

#include "ifunknown.h"

class IfFrame;

// A media object that takes frames one at a time and hands its results on later (a decoder, or the
// channel adapter that a decoder delivers into).
class IfMediaObjectAsync : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{B7CEDEF6-B64F-4408-A3B5-FE80A4A35BD6}")

    virtual bool process(IfFrame* frame) = 0;
    // Drops what is queued and the object's state.
    virtual void reset() = 0;
    // Hands in one frame; the result arrives later through the callback given at creation.
    virtual bool push(IfFrame* frame) { return process(frame); }
};
