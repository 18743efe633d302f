#include "qvideoencodermjpeg.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qmediaframeallocator.h"

#include <QtCore/QDebug>
#include <QtCore/QVector>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// The library reports errors through a callback that must not return.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

void onMessage(j_common_ptr /*info*/) { }

// Kept free of objects with destructors because of the long jump.
bool compress(int cx, int cy, JSAMPARRAY rows[3], unsigned char** output, unsigned long* size)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, output, size);
    info.image_width = JDIMENSION(cx);
    info.image_height = JDIMENSION(cy);
    info.input_components = 3;
    info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_YCbCr);
    info.raw_data_in = TRUE;
    info.optimize_coding = FALSE;
    info.restart_interval = QVideoEncoderMjpeg::RestartInterval;
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < 3; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    info.dct_method = JDCT_ISLOW;
    jpeg_set_quality(&info, QVideoEncoderMjpeg::Quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One MCU row is 16 luma and 8 chroma lines.
    JSAMPARRAY blocks[3];
    for (int row = 0; row < cy; row += 16) {
        for (int i = 0; i < 3; ++i)
            blocks[i] = rows[i] + (i ? row / 2 : row);
        jpeg_write_raw_data(&info, blocks, 16);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

QVideoEncoderMjpeg::QVideoEncoderMjpeg(IfFrameAllocator* allocator)
    : m_allocator(allocator)
{
}

QVideoEncoderMjpeg::~QVideoEncoderMjpeg() { reset(); }

bool QVideoEncoderMjpeg::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QVideoEncoderMjpeg::reset()
{
    std::free(m_output);
    m_output = nullptr;
    m_outputCapacity = 0;
    m_outputSize = 0;
    for (QByteArray& plane : m_planes)
        plane.clear();
    m_cx = 0;
    m_cy = 0;
}

bool QVideoEncoderMjpeg::encode(const unsigned char* planes[3], const int strides[3])
{
    // Copy into whole MCUs, repeating the last column and line, so pictures of any size encode.
    const int alignedY = (m_cy + 15) & ~15;
    for (int i = 0; i < 3; ++i) {
        const int w = QMediaFrameAllocator::planeSide(i, m_cx);
        const int h = QMediaFrameAllocator::planeSide(i, m_cy);
        const int lines = i ? alignedY / 2 : alignedY;
        auto* out = reinterpret_cast<unsigned char*>(m_planes[i].data());
        for (int y = 0; y < lines; ++y) {
            unsigned char* line = out + qint64(y) * m_planeStride[i];
            std::memcpy(line, planes[i] + qint64(qMin(y, h - 1)) * strides[i], size_t(w));
            std::memset(line + w, line[w - 1], size_t(m_planeStride[i] - w));
        }
    }
    QVector<JSAMPROW> rowTable[3];
    JSAMPARRAY rows[3];
    for (int i = 0; i < 3; ++i) {
        const int lines = i ? alignedY / 2 : alignedY;
        rowTable[i].resize(lines);
        for (int y = 0; y < lines; ++y)
            rowTable[i][y] = reinterpret_cast<JSAMPROW>(m_planes[i].data()) + qint64(y) * m_planeStride[i];
        rows[i] = rowTable[i].data();
    }
    // The library may replace a buffer that is too small; the new one is ours to free.
    m_outputSize = m_outputCapacity;
    unsigned char* buffer = m_output;
    const bool ok = compress(m_cx, m_cy, rows, &buffer, &m_outputSize);
    if (buffer != m_output) {
        std::free(m_output);
        m_output = buffer;
        m_outputCapacity = m_outputSize;
    }
    return ok;
}

bool QVideoEncoderMjpeg::process(IfFrame* input, IfFrame** output)
{
    if (!input || !output || !m_allocator)
        return false;
    *output = nullptr;
    IfFrameMeta* meta = input->meta();
    IfFrameRaw* raw = input->raw();
    if (!meta || !raw || input->size() <= 0 || !input->data() || meta->codec() != IfFrame::RawVideo)
        return false;
    const int cx = meta->cx();
    const int cy = meta->cy();
    if (cx <= 0 || cy <= 0 || cx > 65500 || cy > 65500)
        return false;
    const unsigned char* planes[3];
    int strides[3];
    for (int i = 0; i < 3; ++i) {
        const qint64 w = QMediaFrameAllocator::planeSide(i, cx);
        const qint64 h = QMediaFrameAllocator::planeSide(i, cy);
        const qint64 stride = raw->stride(i);
        const qint64 offset = raw->offset(i);
        if (stride < w || offset < 0 || offset + (h - 1) * stride + w > input->size())
            return false;
        planes[i] = input->data() + offset;
        strides[i] = int(stride);
    }
    if (!initialised() || cx != m_cx || cy != m_cy) {
        reset();
        const qint64 capacity = qint64(cx) * cy * 3;
        if (capacity > 0x7FFFFFFF)
            return false;
        m_output = static_cast<unsigned char*>(std::malloc(size_t(capacity)));
        if (!m_output)
            return false;
        m_outputCapacity = (unsigned long)capacity;
        const int alignedY = (cy + 15) & ~15;
        m_planeStride[0] = (cx + 15) & ~15;
        m_planeStride[1] = m_planeStride[2] = m_planeStride[0] / 2;
        m_planes[0].resize(m_planeStride[0] * alignedY);
        m_planes[1].resize(m_planeStride[1] * alignedY / 2);
        m_planes[2].resize(m_planeStride[2] * alignedY / 2);
        m_cx = cx;
        m_cy = cy;
    }
    if (!encode(planes, strides) || m_outputSize == 0)
        return false;
    IfFrame* frame = nullptr;
    if (m_outputSize > 0x7FFFFFFF || !m_allocator->allocate(int(m_outputSize), &frame))
        return false;
    std::memcpy(frame->data(), m_output, m_outputSize);
    frame->meta()->copy(meta);
    frame->meta()->setCodec(IfFrame::VideoMjpeg);
    *output = frame;
    return true;
}

bool QVideoEncoderMjpeg::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}
