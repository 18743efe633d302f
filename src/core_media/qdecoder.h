#pragma once

#include "ifmediaobject.h"

class IfFrameAllocator;
class IfMediaCodecFactory;

// A decoder that follows the stream: it makes a new codec object through the factory whenever the
// codec, picture size or sample rate changes, starting only at a key frame. Raw, text and metadata
// frames pass through unchanged.
class QDecoder : public IfMediaObject
{
public:
    QDecoder(IfMediaCodecFactory* factory, IfFrameAllocator* allocator);
    ~QDecoder() override;
    QDecoder(const QDecoder&) = delete;
    QDecoder& operator=(const QDecoder&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override;
    bool hasError() const override;

    // Makes the codec object for a frame and records its values.
    virtual void create(IfFrame* input);
    // Ends the codec object and forgets the recorded values.
    virtual void clear();

    static bool passesThrough(int codec);

private:
    IfMediaObject* m_codec = nullptr;
    IfFrameAllocator* m_allocator;
    IfMediaCodecFactory* m_factory;
    int m_codecId = 0;
    int m_cx = 0;
    int m_cy = 0;
    int m_sampleRate = 0;
};
