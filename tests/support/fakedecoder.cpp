#include "fakedecoder.h"

FakeMediaFrame::FakeMediaFrame(int codec, int size, int cx, int cy, const QString& text)
    : m_codec(codec)
    , m_size(size)
    , m_cx(cx)
    , m_cy(cy)
    , m_text(text)
{
}

QIfPtr<FakeMediaFrame> FakeMediaFrame::create(int codec, int size, int cx, int cy)
{
    return QIfPtr<FakeMediaFrame>(new FakeMediaFrame(codec, size, cx, cy, QString()));
}

QIfPtr<FakeMediaFrame> FakeMediaFrame::createText(const QString& text)
{
    // UTF-16 with its terminating zero, as the engine's text frames are.
    const int size = (text.size() + 1) * 2;
    return QIfPtr<FakeMediaFrame>(new FakeMediaFrame(IfFrame::VideoText, size, 0, 0, text));
}

bool FakeMediaFrame::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfFrame, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

FakeDecoder::FakeDecoder(IfMediaObjectAsync* output, int cx, int cy)
    : m_output(output)
    , m_cx(cx)
    , m_cy(cy)
{
}

bool FakeDecoder::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfMediaObjectAsync, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool FakeDecoder::process(IfFrame* frame)
{
    if (!frame)
        return false;
    ++m_pushed;
    QIfPtr<IfMediaObjectAsync> output;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        output = m_output;
    }
    if (!output)
        return false;
    IfFrameMeta* meta = frame->meta();
    if (meta && meta->codec() == IfFrame::VideoText)
        return output->process(frame);
    const QIfPtr<FakeMediaFrame> picture
        = FakeMediaFrame::create(IfFrame::RawVideo, m_cx * m_cy * 3 / 2, m_cx, m_cy);
    return output->process(picture.get());
}

void FakeDecoder::reset()
{
    ++m_resets;
    QIfPtr<IfMediaObjectAsync> output;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        output.swap(m_output);
    }
}

bool FakeDecoder::isClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_output;
}

bool FakeCodecFactory::createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync* output)
{
    if (!out || !output)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failing)
        return false;
    QIfPtr<FakeDecoder> decoder(new FakeDecoder(output, m_cx, m_cy));
    m_decoders.append(decoder);
    *out = decoder.get();
    decoder->addRef();
    return true;
}

void FakeCodecFactory::setFailing(bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failing = failing;
}

QList<QIfPtr<FakeDecoder>> FakeCodecFactory::decoders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoders;
}
