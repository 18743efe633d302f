#include "qvideodecoderipp.h"

#include "interfaces/ifframe.h"
#include "qvideodecoderlibav.h"
#include "qvideodecodermjpeg.h"

#include <QtCore/QDebug>

QVideoDecoderIPP::QVideoDecoderIPP(IfFrameAllocator* allocator, const char* errorText, bool resetOnError)
    : m_allocator(allocator)
    , m_errorText(errorText)
    , m_resetOnError(resetOnError)
{
}

QVideoDecoderIPP::~QVideoDecoderIPP() { reset(); }

bool QVideoDecoderIPP::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QVideoDecoderIPP::reset()
{
    if (m_decoder)
        m_decoder->destroy();
    m_decoder = nullptr;
    m_cx = 0;
    m_cy = 0;
}

bool QVideoDecoderIPP::initialise(int cx, int cy)
{
    reset();
    if (!m_allocator)
        return false;
    m_decoder = createDecoder(m_allocator);
    if (!m_decoder)
        return false;
    m_cx = cx;
    m_cy = cy;
    return true;
}

bool QVideoDecoderIPP::process(IfFrame* input, IfFrame** output)
{
    if (!input || !output)
        return false;
    *output = nullptr;
    IfFrameMeta* meta = input->meta();
    if (!meta)
        return false;
    if ((!m_decoder || meta->cx() != m_cx || meta->cy() != m_cy) && !initialise(meta->cx(), meta->cy()))
        return false;
    if (m_decoder->process(input, output)) {
        if (*output && (*output)->meta())
            (*output)->meta()->setFrameType(meta->frameType());
        return true;
    }
    // A refusal without an error, or a unit without picture data, leaves the decoder waiting for a
    // complete picture; a JPEG is always a whole picture.
    if (!m_resetOnError && (!m_decoder->hasError() || !carriesPicture(input)))
        return true;
    qDebug() << m_errorText;
    if (m_resetOnError)
        reset();
    return false;
}

bool QVideoDecoderIPP::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}

bool QVideoDecoderIPP::carriesPicture(IfFrame* /*input*/) const { return true; }

QVideoDecoderH264_IPP::QVideoDecoderH264_IPP(IfFrameAllocator* allocator)
    : QVideoDecoderIPP(allocator, "H264 decoder error.", false)
{
}

IfMediaObject* QVideoDecoderH264_IPP::createDecoder(IfFrameAllocator* allocator) const
{
    return new QVideoDecoderH264(allocator, QVideoDecoderLibAV::LowDelay);
}

QVideoDecoderMPEG4_IPP::QVideoDecoderMPEG4_IPP(IfFrameAllocator* allocator)
    : QVideoDecoderIPP(allocator, "MPEG4 decoder error.", false)
{
}

bool QVideoDecoderH264_IPP::carriesPicture(IfFrame* input) const
{
    // Annex B units of which none is a coded slice (NAL unit types 1 to 5); anything else counts as
    // picture data, so garbage stays an error.
    const unsigned char* data = input->data();
    const int size = data ? input->size() : 0;
    bool units = false;
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            const int type = data[i + 3] & 0x1F;
            if (type >= 1 && type <= 5)
                return true;
            units = true;
        }
    }
    return !units;
}

IfMediaObject* QVideoDecoderMPEG4_IPP::createDecoder(IfFrameAllocator* allocator) const
{
    return new QVideoDecoderMPEG4(allocator);
}

QVideoDecoderMjpeg_IPP::QVideoDecoderMjpeg_IPP(IfFrameAllocator* allocator)
    : QVideoDecoderIPP(allocator, "MJPEG decoder error.", true)
{
}

IfMediaObject* QVideoDecoderMjpeg_IPP::createDecoder(IfFrameAllocator* allocator) const
{
    return new QVideoDecoderMjpeg(allocator);
}
