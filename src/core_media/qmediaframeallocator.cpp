#include "qmediaframeallocator.h"

#include "ifiomanager.h"
#include "ifmsg.h"
#include "qassert.h"
#include "qmediaframe.h"
#include "qmediaframeallocatedlist.h"

#include <QtCore/QString>

#include <cstring>

namespace {

int roundUp32(int value)
{
    return (value + 31) & ~31;
}

} // namespace

QMediaFrameAllocator::QMediaFrameAllocator()
    : m_metaCache(this, QMetaCache::DefaultMaxCost)
{
    for (int i = 0; i < PoolCount; ++i)
        m_pools[i] = new QMediaFrameAllocatedList(MinBlockSize << i);
}

QMediaFrameAllocator::~QMediaFrameAllocator()
{
    for (int i = PoolCount - 1; i >= 0; --i) {
        m_pools[i]->close();
        m_pools[i]->releaseRef();
    }
    for (IfIoAllocator*& allocator : m_metaAllocators)
        delete std::exchange(allocator, nullptr);
}

bool QMediaFrameAllocator::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfFrameAllocator, IfUnknownInterface>(this, iid, out);
}

int QMediaFrameAllocator::poolIndex(int size)
{
    int index = 0;
    while ((MinBlockSize << index) < size)
        ++index;
    return index;
}

bool QMediaFrameAllocator::allocate(int size, IfFrame** out)
{
    if (size <= 0 || !out || size > MaxSize)
        return false;
    if (size <= MaxPooledSize) {
        QMediaFrame* frame = nullptr;
        if (!m_pools[poolIndex(size)]->allocate(size, &frame))
            return false;
        *out = frame;
        return true;
    }
    auto* frame = new QMediaFrame(nullptr, size + IfFrame::Padding);
    if (!frame->data()) {
        delete frame;
        return false;
    }
    frame->addRef();
    frame->setSize(size);
    *out = frame;
    return true;
}

bool QMediaFrameAllocator::allocateVideo(IfFrame** out, int cx, int cy, int border)
{
    if (cx < 1 || cy < 1 || border < 0 || !out)
        return false;
    // Hostile sizes must not overflow the plane arithmetic; anything this large fails anyway.
    const qint64 d = 2 * qint64(border);
    if (cx + d > MaxSize || cy + d > MaxSize)
        return false;
    const qint64 sY = roundUp32(int(cx + d));
    const qint64 zY = (cy + d) * sY;
    // An odd side still has a chroma sample for its last pixel: libswscale and libavcodec write it.
    const qint64 sC = roundUp32(int(d + chromaSide(cx)));
    const qint64 zC = (d + chromaSide(cy)) * sC;
    const qint64 total = zY + 2 * zC;
    if (total > MaxSize)
        return false;
    IfFrame* frame = nullptr;
    if (!allocate(int(total), &frame))
        return false;
    IfFrameMeta* meta = frame->meta();
    meta->setCodec(IfFrame::RawVideo);
    meta->setCx(cx);
    meta->setCy(cy);
    IfFrameRaw* raw = frame->raw();
    raw->setStride(0, int(sY));
    raw->setStride(1, int(sC));
    raw->setStride(2, int(sC));
    raw->setOffset(0, int(border * (sY + 1)));
    raw->setOffset(1, int(zY + border * (sC + 1)));
    raw->setOffset(2, int(zY + zC + border * (sC + 1)));
    *out = frame;
    return true;
}

bool QMediaFrameAllocator::allocateAudio(IfFrame** out, int samples, int sampleRate)
{
    if (samples < 1 || samples > MaxSize / 2)
        return false;
    IfFrame* frame = nullptr;
    if (!allocate(samples * 2, &frame))
        return false;
    frame->meta()->setCodec(IfFrame::RawAudio);
    frame->meta()->setSampleRate(sampleRate);
    frame->meta()->setSamples(samples);
    *out = frame;
    return true;
}

bool QMediaFrameAllocator::allocateText(IfFrame** out, const QString& text)
{
    if (text.size() > MaxSize / 2 - 1)
        return false;
    const int bytes = text.size() * 2 + 2;
    IfFrame* frame = nullptr;
    if (!allocate(bytes, &frame))
        return false;
    frame->meta()->setFrameType(IfFrameMeta::KeyFrame);
    frame->meta()->setCodec(IfFrame::VideoText);
    frame->meta()->setCx(0);
    frame->meta()->setCy(0);
    // utf16() ends with a zero character.
    std::memcpy(frame->data(), text.utf16(), size_t(bytes));
    *out = frame;
    return true;
}

int QMediaFrameAllocator::usedFrames() const
{
    int sum = 0;
    for (QMediaFrameAllocatedList* pool : m_pools)
        sum += pool->usedFrames();
    return sum;
}

int QMediaFrameAllocator::freeFrames() const
{
    int sum = 0;
    for (QMediaFrameAllocatedList* pool : m_pools)
        sum += pool->freeFrames();
    return sum;
}

qint64 QMediaFrameAllocator::allocatedBytes() const
{
    qint64 sum = 0;
    for (QMediaFrameAllocatedList* pool : m_pools)
        sum += qint64(pool->framesMade()) * pool->blockSize();
    return sum;
}

void QMediaFrameAllocator::trim()
{
    for (QMediaFrameAllocatedList* pool : m_pools)
        pool->trim();
}

bool QMediaFrameAllocator::setMetaAllocator(int kind, IfIoAllocator* allocator)
{
    if (unsigned(kind) >= unsigned(IfFrameMeta::ExDataSlots))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    IfIoAllocator* previous = std::exchange(m_metaAllocators[kind], allocator);
    if (previous != allocator)
        delete previous;
    return true;
}

IfIoAllocator* QMediaFrameAllocator::metaAllocator(int kind) const
{
    if (unsigned(kind) >= unsigned(IfFrameMeta::ExDataSlots))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_metaAllocators[kind];
}

bool QMediaFrameAllocator::metaFromBinary(int kind, const QByteArray& bytes, IfMsg** out)
{
    // The cache has no lock of its own and frames are made on many threads.
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    return m_metaCache.meta(kind, bytes, out);
}

bool QMediaFrameAllocator::createMeta(int kind, IfMsg** out)
{
    if (!out)
        return false;
    IfIoAllocator* allocator = metaAllocator(kind);
    if (!allocator) {
        qAssertL(false, "Q_LOG(allocator) failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), __FILE__, __LINE__);
        return false;
    }
    IfMsgBase* created = nullptr;
    if (!allocator->create(&created, nullptr) || !created)
        return false;
    IfMsg* message = nullptr;
    const bool isMessage = created->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&message)) && message;
    created->release();
    if (!isMessage)
        return false;
    *out = message;
    return true;
}
