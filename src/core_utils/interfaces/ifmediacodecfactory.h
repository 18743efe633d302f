#pragma once

class IfCallback;
class IfFrameAllocator;
class IfFrameMeta;
class IfMediaBackend;
class IfMediaObject;
class IfMediaObjectAsync;
struct QMediaCodecInfo;

// The engine's codec registry (IfApp::codecs): the runtime channels ask it for decoders that deliver
// into their adapters, the media users for synchronous and asynchronous decoders and encoders. A null
// allocator stands for the engine's.
class IfMediaCodecFactory
{
public:
    virtual ~IfMediaCodecFactory() = default;

    // A new asynchronous decoder for frames of any codec the factory supports, with one reference
    // for the caller; it hands every decoded frame to output's process. False when out is null or
    // no decoder can be made.
    virtual bool createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync* output) = 0;

    virtual IfMediaObject* createDecoder(IfFrameMeta* meta, IfFrameAllocator* allocator) = 0;
    virtual IfMediaObject* createDecoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) = 0;
    virtual IfMediaObject* createEncoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) = 0;
    virtual void setHardwareAcceleration(bool on) = 0;
    virtual bool hardwareAcceleration() const = 0;
    // Takes ownership on true.
    virtual bool addBackend(IfMediaBackend* backend) = 0;
    // A decoder that follows codec and size changes, running on the CPU thread pool; each result
    // (or null) reaches the callback.
    virtual bool createDecoder(IfMediaObjectAsync** out, IfCallback* callback, IfFrameAllocator* allocator) = 0;
    // A decoder that follows codec and size changes.
    virtual IfMediaObject* createDecoder(IfFrameAllocator* allocator) = 0;
    virtual bool createEncoder(IfMediaObjectAsync** out, IfCallback* callback, int codec,
                               IfFrameAllocator* allocator) = 0;
    virtual IfMediaObject* createEncoder(int codec, IfFrameAllocator* allocator) = 0;
};
