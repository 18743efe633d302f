#include "qkolsutils.h"

#include "cframeallocatorwrapper.h"
#include "cframewrapper.h"
#include "cstrongboxguid.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "texts/qtimestamp.h"

#include <strongbox/sbguids.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextCodec>
#include <QtCore/QtEndian>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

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

bool inFileTimeRange(qint64 ms)
{
    constexpr qint64 day = 86400000;
    constexpr qint64 windowsEpochMs = 11644473600000LL;
    constexpr qint64 lowest = -windowsEpochMs + day;
    constexpr qint64 highest = std::numeric_limits<qint64>::max() / 10000 - windowsEpochMs - day;
    return ms >= lowest && ms <= highest;
}

// ---- The storage library's status codes and frames ----

namespace {

std::atomic<QTextCodec*> g_textCodec { nullptr };

QString tr(const char* text) { return QCoreApplication::translate("QKolsArchiveStorage", text); }

// The text of a library text frame: from offset 4 up to the first zero within the frame's size.
bool readArchiveText(IFrame* in, QString& text)
{
    const int32_t size = in->Size();
    Q_ASSERTL(in->Size() > 4);
    const int type = in->Meta() ? in->Meta()->FrameType() : 0;
    if ((type != strongbox::FrameText && type != strongbox::FrameTextAlt) || size <= 4 || !in->Data())
        return false;
    const char* bytes = reinterpret_cast<const char*>(in->Data()) + 4;
    const qsizetype n = qstrnlen(bytes, uint(size - 4));
    text = archiveTextCodec()->toUnicode(bytes, int(n));
    return true;
}

} // namespace

QString archiveErrorText(int status)
{
    switch (status) {
    case strongbox::StatusSystemError:
        return tr("System error: %1").arg(lastSystemErrorText());
    case strongbox::StatusNotFound:
        return tr("Archive not exists.");
    case strongbox::StatusCancelled:
        return tr("Operation canceled.");
    case strongbox::StatusIndexNotUpdated:
        return tr("Archive index actualization failed.");
    case strongbox::StatusInUse:
        return tr("Archive is in use. Only one process can open archive for write.");
    case strongbox::StatusIndexBroken:
        return tr("Archive index broken.");
    case strongbox::StatusNotOpen:
        return tr("Archive is closed.");
    case strongbox::StatusAlreadyOpen:
        return tr("Archive is already open.");
    case strongbox::StatusEmpty:
        return tr("Archive is empty.");
    case strongbox::StatusPreallocatedOnly:
        return tr("Operation allowed only for preallocated archives.");
    default:
        return tr("Unknown error.");
    }
}

QString lastSystemErrorText()
{
    const int code = errno;
    if (code == 0)
        return QString();
    char buffer[256] = {};
    // The GNU form: answers either buffer or a static text.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text ? QString::fromLocal8Bit(text) : QString();
}

void setArchiveTextCodec(QTextCodec* codec) { g_textCodec.store(codec); }

QTextCodec* archiveTextCodec()
{
    if (QTextCodec* codec = g_textCodec.load())
        return codec;
    static QTextCodec* const fallback = [] {
        QTextCodec* codec = QTextCodec::codecForName("Windows-1250");
        return codec ? codec : QTextCodec::codecForName("ISO-8859-1");
    }();
    return fallback;
}

bool isArchiveTextFrame(IFrame* frame)
{
    if (!frame || !frame->Meta())
        return false;
    const int type = frame->Meta()->FrameType();
    return type == strongbox::FrameText || type == strongbox::FrameTextAlt;
}

bool copyFromArchiveMeta(IFrame* src, IfFrame* dst, IfFrameAllocator* allocator)
{
    if (!src || !dst || !src->Meta())
        return false;
    CFrameWrapper wrapper(dst, allocator);
    wrapper.Meta()->CopyFrom(src->Meta());
    wrapper.Raw()->CopyFrom(src->Raw());
    if (dst->meta())
        Q_ASSERTL(QTimestamp::fromWindowsTime(src->Meta()->Time()) == dst->meta()->time());
    return true;
}

bool copyToArchiveMeta(IfFrame* source, IFrame* destination, IfFrameAllocator* allocator)
{
    if (!source || !destination)
        return false;
    CFrameWrapper wrapper(source, allocator);
    if (destination->Meta())
        destination->Meta()->CopyFrom(wrapper.Meta());
    if (destination->Raw())
        destination->Raw()->CopyFrom(wrapper.Raw());
    return true;
}

bool toArchiveFrame(CFrameAllocatorWrapper* allocator, IfFrame* in, IFrame** out)
{
    if (!in || !out || !allocator)
        return false;
    IfFrameAllocator* engine = allocator->engineAllocator();
    if (!in->meta() || in->meta()->codec() != IfFrame::VideoText) {
        auto* wrapper = new CFrameWrapper(in, engine);
        wrapper->AddRef();
        *out = wrapper;
        return true;
    }
    Q_ASSERTL(in->size() > 1);
    const int size = in->size();
    if (size <= 2 || !in->data())
        return false;
    // Up to the first zero within the frame: the frame may be shared, so nothing is written into it.
    const auto* units = reinterpret_cast<const char16_t*>(in->data());
    const int count = size / 2;
    int length = 0;
    while (length < count && units[length] != 0)
        ++length;
    const QByteArray bytes
        = archiveTextCodec()->fromUnicode(QString::fromUtf16(units, length)).left(ArchiveTextMaxBytes);
    IFrame* frame = allocator->Allocate(ArchiveTextFrameSize);
    if (!frame)
        return false;
    std::memset(frame->Data(), 0, ArchiveTextFrameSize);
    std::memcpy(frame->Data() + 4, bytes.constData(), size_t(bytes.size()));
    copyToArchiveMeta(in, frame, engine);
    *out = frame;
    return true;
}

bool fromArchiveFrame(IfFrameAllocator* allocator, IFrame* in, IfFrame** out)
{
    if (!in || !out)
        return false;
    if (isArchiveTextFrame(in)) {
        QString text;
        if (!readArchiveText(in, text) || !allocator)
            return false;
        IfFrame* frame = nullptr;
        if (!allocator->allocateText(&frame, text) || !frame)
            return false;
        copyFromArchiveMeta(in, frame, allocator);
        *out = frame;
        return true;
    }
    void* engine = nullptr;
    if (in->QueryInterface(toGuid(IfFrame::IID), &engine) == S_OK && engine) {
        *out = static_cast<IfFrame*>(engine);
        return true;
    }
    Q_ASSERTL(allocator);
    const int32_t size = in->Size();
    if (!allocator || size <= 0 || !in->Data())
        return false;
    IfFrame* frame = nullptr;
    if (!allocator->allocate(size, &frame) || !frame)
        return false;
    std::memcpy(frame->data(), in->Data(), size_t(size));
    copyFromArchiveMeta(in, frame, allocator);
    *out = frame;
    return true;
}
