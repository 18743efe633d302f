#include "qkolsutils.h"

#include "ifframe.h"
#include "qassert.h"

#include <QtCore/QtEndian>

#include <cstring>

namespace {

const unsigned char jfifSignature[10] = { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46 };

bool hasSizes(int codec)
{
    return codec == IfFrame::VideoMPEG4 || codec == IfFrame::VideoMjpeg || codec == IfFrame::VideoH264
        || codec == IfFrame::VideoH265;
}

bool signatureAt(const unsigned char* bytes, qint64 n, qint64 p)
{
    return p >= 0 && n > p + 10 && std::memcmp(bytes + p, jfifSignature, sizeof jfifSignature) == 0;
}

} // namespace

bool decodeVideoFormatCode(quint32 code, int& codec, int& width, int& height)
{
    codec = 0;
    width = 0;
    height = 0;
    const int code1 = int((code >> 24) & 0xff); // B3
    const int code2 = int((code >> 16) & 0xff); // B2
    const int code3 = int((code >> 8) & 0xff); // B1
    const int code0 = int(code & 0xff); // B0
    if (code0 == (code1 + code2 + code3) % 256) {
        if (code3 & 0x80) {
            Q_ASSERTL((code3&0x7f) >= 0 && (code3&0x7f) <= 50);
            codec = code3 & 0x7f;
            if (hasSizes(codec)) {
                width = code1 * 8;
                height = code2 * 8;
            }
        } else {
            Q_ASSERTL(code3 <= 50);
            Q_ASSERTL(code1*16 < 4080);
            Q_ASSERTL(code2*16 < 4080);
            codec = code3;
            if (hasSizes(codec)) {
                width = code1 * 16;
                height = code2 * 16;
            }
        }
    } else {
        width = ((code3 >> 4) * 256 + code1) * 8;
        height = ((code3 & 0x0f) * 256 + code2) * 8;
        codec = code0 & 0x7f;
    }
    return width > 0 && height > 0 && codec != 0;
}

bool applyVideoFormatCode(quint32 code, IfFrameMeta* meta)
{
    int codec = 0;
    int width = 0;
    int height = 0;
    const bool ok = decodeVideoFormatCode(code, codec, width, height);
    if (ok && meta) {
        meta->setCodec(codec);
        meta->setCx(width);
        meta->setCy(height);
    }
    return ok;
}

bool isJfif(const void* bytes, qint64 n)
{
    return bytes && signatureAt(static_cast<const unsigned char*>(bytes), n, 0);
}

bool findJfifAfterPrefix(const void* bytes, qint64 n)
{
    if (!bytes || n <= 2)
        return false;
    const auto* b = static_cast<const unsigned char*>(bytes);
    const qint16 s16 = qFromLittleEndian<qint16>(b);
    qint64 p = (s16 >> 3) + 3;
    if (p < 0)
        p = 0;
    if (s16 > 0 && signatureAt(b, n, p))
        return true;
    if (n < 4)
        return false;
    const qint32 s32 = qFromLittleEndian<qint32>(b);
    p = qint64(s32 >> 3) + 5;
    if (p < 0)
        p = 0;
    return s32 > 0 && signatureAt(b, n, p);
}
