#pragma once

#include "ifunknown.h"

class IfMediaObjectAsync;

// The codec factory (the engine root's codecs()) as the runtime channels see it.
class IfMediaCodecFactory
{
public:
    virtual ~IfMediaCodecFactory() = default;

    // A new asynchronous decoder for frames of any codec the factory supports, with one reference
    // for the caller; it hands every decoded frame to output's process. False when out is null or
    // no decoder can be made.
    virtual bool createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync* output) = 0;
};
