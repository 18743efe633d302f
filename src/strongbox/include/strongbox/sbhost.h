#pragma once

// Interfaces the host implements and the library calls: frames, their metadata and picture layout,
// the frame allocator, the log and progress reports. Times are Windows file times of local
// wall-clock time; texts are 8-bit and passed through unchanged.

#include "sbtypes.h"

class IFrameRaw : public IUnknown {
public:
    virtual void SetPlaneOffset(int32_t plane, int32_t offset) noexcept = 0;
    virtual int32_t PlaneOffset(int32_t plane) noexcept = 0;
    virtual void SetPlanePitch(int32_t plane, int32_t pitch) noexcept = 0;
    virtual int32_t PlanePitch(int32_t plane) noexcept = 0;
    virtual int32_t CopyFrom(IFrameRaw* source) noexcept = 0;
    virtual ~IFrameRaw() = default;
};

class IFrameMeta : public IUnknown {
public:
    virtual void SetWidth(int32_t width) noexcept = 0;
    virtual void SetHeight(int32_t height) noexcept = 0;
    virtual void SetFieldA(int32_t value) noexcept = 0;
    virtual void SetTime(int64_t fileTime) noexcept = 0;
    virtual void SetType(int32_t codec, int32_t frameType) noexcept = 0;
    virtual void SetMarker(int32_t marker) noexcept = 0;
    virtual void SetFlags(int32_t flags) noexcept = 0;
    virtual void SetFieldB(int32_t value) noexcept = 0;
    virtual void SetFieldC(int32_t value) noexcept = 0;
    virtual void SetMetaItems(const uint8_t* bytes, int32_t length) noexcept = 0;
    virtual const uint8_t* MetaItems() noexcept = 0;
    virtual int32_t MetaItemsSize() noexcept = 0;
    virtual int64_t Time() noexcept = 0;
    virtual int32_t FieldA() noexcept = 0;
    virtual int32_t Codec() noexcept = 0;
    virtual int32_t FrameType() noexcept = 0;
    virtual int32_t Width() noexcept = 0;
    virtual int32_t Height() noexcept = 0;
    virtual int32_t Marker() noexcept = 0;
    virtual int32_t Flags() noexcept = 0;
    virtual int32_t FieldB() noexcept = 0;
    virtual int32_t FieldC() noexcept = 0;
    virtual int32_t CopyFrom(IFrameMeta* source) noexcept = 0;
    virtual ~IFrameMeta() = default;
};

class IFrame : public IUnknown {
public:
    virtual uint8_t* Data() noexcept = 0;
    virtual int32_t Size() noexcept = 0;
    virtual int32_t Capacity() noexcept = 0;
    virtual IFrameRaw* Raw() noexcept = 0;
    virtual IFrameMeta* Meta() noexcept = 0;
    virtual ~IFrame() = default;
};

class IFrameAllocator : public IUnknown {
public:
    virtual IFrame* Allocate(int32_t size) noexcept = 0;
    virtual IFrame* Copy(IFrame* source) noexcept = 0;
    virtual int32_t FramesInUse() noexcept = 0;
    virtual int32_t IdleFrames() noexcept = 0;
    virtual int64_t PoolBytes() noexcept = 0;
    virtual int32_t Purge() noexcept = 0;
    virtual ~IFrameAllocator() = default;
};

class IAppLog : public IUnknown {
public:
    virtual int32_t Write(int32_t level, const char* text, const char* source, const char* detail) noexcept = 0;
    virtual int32_t Event(int32_t kind, const char16_t* text, int32_t severity, const char* source, int32_t a,
                          int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) noexcept = 0;
    virtual ~IAppLog() = default;
};

class IProgressCallback : public IUnknown {
public:
    // Answers 0 to cancel the running operation.
    virtual int32_t Progress(int32_t context, int64_t current, int64_t minimum, int64_t maximum) noexcept = 0;
};

namespace strongbox {
// Library frame types (the host maps them onto its own codecs and picture types).
enum FrameType : int32_t {
    FrameKey = 1,
    FramePredicted = 2,
    FrameText = 3,
    FrameTextAlt = 4,
    FrameBidirectional = 5,
    FrameRawVideo = 16,
    FrameAudio = 33,
    FrameRawAudio = 49,
    FrameMetadata = 65,
};
} // namespace strongbox
