#pragma once

#include "ifmediaobject.h"

class IfFrameAllocator;

// The shared body of this back end's video decoders: a software decoder of the codec made afresh for
// every change of the announced picture size and on reset. Needing more input is not an error.
class QVideoDecoderIPP : public IfMediaObject
{
public:
    ~QVideoDecoderIPP() override;
    QVideoDecoderIPP(const QVideoDecoderIPP&) = delete;
    QVideoDecoderIPP& operator=(const QVideoDecoderIPP&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override;
    bool hasError() const override { return false; }

    bool initialised() const { return m_decoder != nullptr; }
    int width() const { return m_cx; }
    int height() const { return m_cy; }

protected:
    QVideoDecoderIPP(IfFrameAllocator* allocator, const char* errorText, bool resetOnError);
    virtual IfMediaObject* createDecoder(IfFrameAllocator* allocator) const = 0;
    // Whether a unit holds picture data; one that does not (parameter sets alone) is no error.
    virtual bool carriesPicture(IfFrame* input) const;

private:
    bool initialise(int cx, int cy);

    IfFrameAllocator* m_allocator;
    IfMediaObject* m_decoder = nullptr;
    const char* m_errorText;
    const bool m_resetOnError;
    int m_cx = 0;
    int m_cy = 0;
};

class QVideoDecoderH264_IPP : public QVideoDecoderIPP
{
public:
    explicit QVideoDecoderH264_IPP(IfFrameAllocator* allocator);

protected:
    IfMediaObject* createDecoder(IfFrameAllocator* allocator) const override;
    bool carriesPicture(IfFrame* input) const override;
};

class QVideoDecoderMPEG4_IPP : public QVideoDecoderIPP
{
public:
    explicit QVideoDecoderMPEG4_IPP(IfFrameAllocator* allocator);

protected:
    IfMediaObject* createDecoder(IfFrameAllocator* allocator) const override;
};

class QVideoDecoderMjpeg_IPP : public QVideoDecoderIPP
{
public:
    explicit QVideoDecoderMjpeg_IPP(IfFrameAllocator* allocator);

protected:
    IfMediaObject* createDecoder(IfFrameAllocator* allocator) const override;
};
