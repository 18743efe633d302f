#pragma once

#include "qmediacodecinfo.h"

#include <QtCore/QString>

class IfFrameAllocator;
class IfMediaObject;

// A codec library behind the codec factory.
class IfMediaBackend
{
public:
    virtual ~IfMediaBackend() = default;

    // The identifier the factory files the back end under, and its name for the log.
    virtual QString id() const = 0;
    virtual QString title() const = 0;
    virtual bool isHardware() const = 0;
    // A new codec owned by the caller, or null when the back end has none for info.codec.
    virtual IfMediaObject* createDecoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) = 0;
    virtual IfMediaObject* createEncoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) = 0;
    virtual void destroy() { delete this; }
};
