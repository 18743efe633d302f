#include "qframeutils.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "qframeconverter.h"
#include "qframepixels.h"
#include "qmediaframeallocator.h"
#include "files/qwavpcm16.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QtEndian>
#include <QtMultimedia/QAudioDecoder>

#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

bool isRawPicture(IfFrame* frame)
{
    return frame && frame->meta() && frame->raw() && frame->data()
        && frame->meta()->codec() == IfFrame::RawVideo;
}

// Hands out a raw audio frame holding the 16-bit samples.
bool makeAudio(IfFrameAllocator* allocator, const QByteArray& samples, int rate, IfFrame** out)
{
    if (!allocator || !out)
        return false;
    IfFrame* frame = nullptr;
    if (!allocator->allocateAudio(&frame, samples.size() / 2, rate) || !frame)
        return false;
    const int bytes = samples.size() / 2 * 2;
    if (frame->size() < bytes || !frame->data()) {
        frame->release();
        return false;
    }
    std::memcpy(frame->data(), samples.constData(), size_t(bytes));
    *out = frame;
    return true;
}

// One sample as the buffer's format gives it: integers unscaled, floating point scaled to 16 bits;
// unknown types and byte orders read 0.
qint64 readSample(const uchar* p, const QAudioFormat& format)
{
    const bool big = format.byteOrder() == QAudioFormat::BigEndian;
    if (format.byteOrder() != QAudioFormat::BigEndian && format.byteOrder() != QAudioFormat::LittleEndian)
        return 0;
    if (format.sampleType() == QAudioFormat::Float) {
        // Compressed formats decode to floating point: scaled to the 16-bit range, not read as silence.
        double v = 0;
        if (format.sampleSize() == 32) {
            const quint32 bits = big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            v = f;
        } else if (format.sampleSize() == 64) {
            const quint64 bits = big ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
            std::memcpy(&v, &bits, sizeof v);
        }
        if (!(v == v))
            return 0;
        return qint64(qBound(-32768.0, v * 32767.0, 32767.0));
    }
    const bool isSigned = format.sampleType() == QAudioFormat::SignedInt;
    if (format.sampleType() != QAudioFormat::SignedInt && format.sampleType() != QAudioFormat::UnSignedInt)
        return 0;
    switch (format.sampleSize()) {
    case 8:
        return isSigned ? qint64(qint8(p[0])) : qint64(p[0]);
    case 16: {
        const quint16 v = big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
        return isSigned ? qint64(qint16(v)) : qint64(v);
    }
    case 32: {
        const quint32 v = big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
        return isSigned ? qint64(qint32(v)) : qint64(v);
    }
    case 64: {
        const quint64 v = big ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
        // Unsigned values past the signed range only matter as "very large": they clamp to the top.
        return isSigned ? qint64(v) : qint64(qMin<quint64>(v, quint64(std::numeric_limits<qint64>::max())));
    }
    default:
        return 0;
    }
}

// Appends the mean of each sample frame's channels, cut toward zero and clamped, as 16-bit samples.
void appendMono(const QAudioBuffer& buffer, QByteArray* samples)
{
    const QAudioFormat format = buffer.format();
    const int channels = format.channelCount();
    const int sampleBytes = format.sampleSize() / 8;
    if (channels < 1 || sampleBytes < 1)
        return;
    const int frames = buffer.sampleCount() / channels;
    if (frames <= 0 || buffer.byteCount() < frames * channels * sampleBytes)
        return;
    const auto* p = static_cast<const uchar*>(buffer.constData());
    const int start = samples->size();
    samples->resize(start + frames * 2);
    auto* out = reinterpret_cast<uchar*>(samples->data() + start);
    for (int i = 0; i < frames; ++i) {
        qint64 sum = 0;
        for (int c = 0; c < channels; ++c, p += sampleBytes)
            sum += readSample(p, format);
        const qint64 mean = qBound<qint64>(-32768, sum / channels, 32767);
        qToLittleEndian<qint16>(qint16(mean), out + 2 * i);
    }
}

} // namespace

namespace QFrameUtils {

void* alloc(int size) { return size > 0 ? av_malloc(size_t(size)) : nullptr; }

void free(void* p) { av_free(p); }

bool copy(const void* src, void* dst, int size)
{
    if (src && dst && size > 0)
        std::memmove(dst, src, size_t(size));
    return true;
}

bool copyPlane(
    unsigned char* dst, int dstStride, const unsigned char* src, int srcStride, int width, int height)
{
    if (!dst || !src || width < 0 || height < 0)
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + qint64(y) * dstStride, src + qint64(y) * srcStride, size_t(width));
    return true;
}

bool fillPlane(unsigned char* dst, int stride, int width, int height, unsigned char value)
{
    if (!dst || width < 0 || height < 0)
        return false;
    for (int y = 0; y < height; ++y)
        std::memset(dst + qint64(y) * stride, value, size_t(width));
    return true;
}

bool copyPicture(IfFrame* src, IfFrame* dst)
{
    if (!isRawPicture(src) || !isRawPicture(dst))
        return false;
    const int cx = src->meta()->cx();
    const int cy = src->meta()->cy();
    if (cx != dst->meta()->cx() || cy != dst->meta()->cy())
        return false;
    IfFrameRaw* s = src->raw();
    IfFrameRaw* d = dst->raw();
    bool ok = true;
    for (int plane = 0; plane < 3 && ok; ++plane) {
        const int w = QMediaFrameAllocator::planeSide(plane, cx);
        const int h = QMediaFrameAllocator::planeSide(plane, cy);
        ok = copyPlane(dst->data() + d->offset(plane), d->stride(plane), src->data() + s->offset(plane),
            s->stride(plane), w, h);
    }
    return ok;
}

bool clone(IfFrame* src, IfFrame** out, IfFrameAllocator* allocator)
{
    const bool raw = isRawPicture(src);
    Q_ASSERTL(raw);
    if (!raw || !out || !allocator)
        return false;
    IfFrame* frame = nullptr;
    if (!allocator->allocate(src->size(), &frame) || !frame)
        return false;
    if (!frame->meta() || !frame->raw() || !frame->setSize(src->size()) || !frame->meta()->copy(src->meta())
        || !frame->raw()->copy(src->raw()) || !copyPicture(src, frame)) {
        frame->release();
        return false;
    }
    *out = frame;
    return true;
}

namespace {

// The wait of a caller that gives none: a local loop.
class LoopWait final : public SoundWait
{
public:
    void finish() override
    {
        m_finished = true;
        m_loop.quit();
    }
    bool exec() override
    {
        if (!m_finished)
            m_loop.exec();
        return true;
    }

private:
    QEventLoop m_loop;
    bool m_finished = false;
};

} // namespace

bool loadSound(IfFrameAllocator* allocator, const QString& fileName, IfFrame** out, QString* error, SoundWait* wait)
{
    QAudioDecoder decoder;
    // Without a platform decoder service the canonical WAV reader is the fallback.
    if (decoder.error() == QAudioDecoder::ServiceMissingError)
        return loadWav(allocator, fileName, out, error);
    QByteArray samples;
    int rate = 0;
    LoopWait loop;
    SoundWait* const waiter = wait ? wait : &loop;
    auto drain = [&]() {
        while (decoder.error() == QAudioDecoder::NoError && decoder.bufferAvailable()) {
            const QAudioBuffer buffer = decoder.read();
            if (!buffer.isValid())
                continue;
            appendMono(buffer, &samples);
            rate = buffer.format().sampleRate();
        }
    };
    // The decoder hands its buffers over through the event loop, and its state changes only there.
    QObject::connect(&decoder, &QAudioDecoder::bufferReady, &decoder, drain);
    QObject::connect(&decoder, &QAudioDecoder::finished, &decoder, [waiter] { waiter->finish(); });
    QObject::connect(&decoder, QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error), &decoder,
        [waiter] { waiter->finish(); });
    decoder.setSourceFilename(fileName);
    decoder.start();
    if (decoder.error() == QAudioDecoder::NoError && !waiter->exec()) {
        // Ended from outside: what was decoded so far is dropped with the decoder.
        QObject::disconnect(&decoder, nullptr, nullptr, nullptr);
        decoder.stop();
        return false;
    }
    drain();
    if (decoder.error() == QAudioDecoder::ServiceMissingError)
        return loadWav(allocator, fileName, out, error);
    if (decoder.error() != QAudioDecoder::NoError) {
        if (error)
            *error = decoder.errorString();
        return false;
    }
    if (samples.isEmpty() || rate < 1)
        return false;
    return makeAudio(allocator, samples, rate, out);
}

bool loadWav(IfFrameAllocator* allocator, const QString& fileName, IfFrame** out, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QCoreApplication::translate("QFrameUtils", "Can't open file !");
        return false;
    }
    QByteArray samples;
    int rate = 0;
    if (!readWavPcm16(file.readAll(), &samples, &rate)) {
        if (error)
            *error = QCoreApplication::translate(
                "QFrameUtils", "Only *.WAV raw PCM16 files are supported on this system !");
        return false;
    }
    return makeAudio(allocator, samples, rate, out);
}

bool toImage(IfFrame* frame, QImage* image)
{
    bool ok = Q_ASSERTL(isRawPicture(frame));
    ok = Q_ASSERTL(image) && ok;
    if (!ok)
        return false;
    ok = Q_ASSERTL(image->width() == frame->meta()->cx() && image->height() == frame->meta()->cy());
    ok = Q_ASSERTL(image->format() == QImage::Format_RGB888) && ok;
    if (!ok)
        return false;
    QFrameConverter converter;
    // bits() first: it copies a shared image into one of Qt's plain layout.
    uchar* bits = image->bits();
    if (QFramePixels::hasRoom(*image))
        return converter.toRgb24(frame, bits, image->bytesPerLine());
    // Qt's own layout leaves libswscale no room past the last row: the picture goes through an image
    // that has it.
    QImage roomy = QFramePixels::image(image->width(), image->height(), QImage::Format_RGB888);
    if (roomy.isNull() || !converter.toRgb24(frame, roomy.bits(), roomy.bytesPerLine()))
        return false;
    const QImage& source = roomy;
    return copyPlane(bits, image->bytesPerLine(), source.constBits(), source.bytesPerLine(), image->width() * 3,
        image->height());
}

QImage toImage(IfFrame* frame)
{
    if (!isRawPicture(frame) || frame->meta()->cx() <= 0 || frame->meta()->cy() <= 0)
        return QImage();
    QImage image = QFramePixels::image(frame->meta()->cx(), frame->meta()->cy(), QImage::Format_RGB888);
    if (image.isNull() || !toImage(frame, &image))
        return QImage();
    return image;
}

} // namespace QFrameUtils
