#include "channels/qframemetadatablock.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "ifmsg.h"
#include "qassert.h"
#include "qbinio.h"
#include "channels/qmetacache.h"

#include <limits>

// The block's assertion lines are fixed log texts; they are spelled out so that they stay the same
// whatever the variables here are called.
#define Q_ASSERTL_TEXT(cond, text)                                                                           \
    ::qAssertL(static_cast<bool>(cond),                                                                      \
        "Q_ASSERTL(" text ") failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), __FILE__, __LINE__)

namespace {
constexpr int headerSize = 8;
constexpr int entryHeaderSize = 4;

qint64 blockSize(const IfFrameMeta* meta)
{
    if (!meta)
        return 0;
    const int count = meta->exDataCount();
    if (count < 1)
        return 0;
    qint64 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += qMax<qint64>(0, meta->exDataSize(i));
    if (sum < 1)
        return 0;
    return headerSize + qint64(entryHeaderSize) * count + sum;
}

QIfPtr<IfMsg> slotMessage(IfFrameMeta* meta, int slot)
{
    IfMsg* message = nullptr;
    if (!meta->queryExData(slot, IfMsg::IID, reinterpret_cast<void**>(&message)) || !message)
        return QIfPtr<IfMsg>();
    return QIfPtr<IfMsg>::adopt(message);
}

// The reading shared by the plain and the cached form; obtain(slot, entry bytes, size, out) makes
// the message of one non-empty entry.
template <class Obtain> bool readBlock(IfFrameMeta* meta, const QByteArray& input, Obtain obtain)
{
    QBinIoReader ioBin(input);
    qint32 magic = 0;
    qint32 count = 0;
    if (ioBin.remaining() < headerSize || !ioBin.read(magic) || magic != metaBlockMagic || !ioBin.read(count))
        return false;
    if (count < 0 || count > IfFrameMeta::ExDataSlots || count > meta->exDataCount())
        return false;
    for (int i = 0; i < count; ++i) {
        qint32 dataSize = 0;
        if (!ioBin.read(dataSize))
            return false;
        if (dataSize <= 0)
            continue;
        if (!Q_ASSERTL_TEXT(ioBin.remaining() >= dataSize, "ioBin.end-ioBin.begin >= dataSize"))
            return false;
        IfMsg* message = nullptr;
        if (!obtain(i, ioBin.cursor(), dataSize, &message) || !message)
            return false;
        meta->setExData(i, message);
        message->release();
        // An entry is exactly its size, whatever its decoder took of it.
        ioBin = QBinIoReader(ioBin.cursor() + dataSize, ioBin.end());
    }
    return true;
}
// Size and binary form of the slot's message, or size 0 for an empty slot; false when it does not fit.
bool writeEntry(IfFrameMeta* meta, int slot, QBinIoWriter& ioBin)
{
    const QIfPtr<IfMsg> metaMsg = slotMessage(meta, slot);
    if (!metaMsg)
        return ioBin.write(qint32(0));
    const qint64 msgSize = metaMsg->dataSize();
    Q_ASSERTL_TEXT(meta->exDataSize(slot) == msgSize, "meta->exDataSize(i) == metaMsg->size()");
    if (msgSize < 0 || msgSize > std::numeric_limits<qint32>::max() || !ioBin.write(qint32(msgSize)))
        return false;
    if (!Q_ASSERTL_TEXT(ioBin.remaining() >= msgSize, "ioBin.end-ioBin.begin >= (int) metaMsg->size()"))
        return false;
    // The size in front must be exactly what the message writes, or the next entry would be misread.
    const qint64 before = ioBin.position();
    return metaMsg->writeData(ioBin) && ioBin.position() - before == msgSize;
}
} // namespace

int metaBlockSize(const IfFrameMeta* meta)
{
    const qint64 size = blockSize(meta);
    return size > std::numeric_limits<int>::max() ? -1 : int(size);
}

bool metaToBytes(IfFrameMeta* meta, QByteArray& output)
{
    output.clear();
    if (!Q_ASSERTL(meta))
        return false;
    const int size = metaBlockSize(meta);
    if (size == 0)
        return true;
    if (size < 0)
        return false;
    output.resize(size);

    QBinIoWriter ioBin(output.data(), output.data() + output.size());
    const int count = meta->exDataCount();
    if (!ioBin.write(metaBlockMagic) || !ioBin.write(qint32(count))) {
        output.clear();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!writeEntry(meta, i, ioBin)) {
            output.clear();
            return false;
        }
    }
    const qint64 actualSize = ioBin.position();
    Q_ASSERTL_TEXT(actualSize == output.size(), "actualSize == output.size()");
    output.resize(int(actualSize));
    return true;
}

bool metaFromBytes(IfFrameAllocator* allocator, IfFrameMeta* meta, const QByteArray& input)
{
    const bool haveAllocator = Q_ASSERTL(allocator);
    if (!Q_ASSERTL(meta) || !haveAllocator)
        return false;
    return readBlock(meta, input, [allocator](int slot, const char* data, qint32 size, IfMsg** out) {
        IfMsg* created = nullptr;
        if (!allocator->createMeta(slot, &created) || !created)
            return false;
        QBinIoReader entry(data, data + size);
        if (!created->readData(entry)) {
            created->release();
            return false;
        }
        *out = created;
        return true;
    });
}

bool metaFromBytesCached(QMetaCache* cache, IfFrameMeta* meta, const QByteArray& input)
{
    const bool haveCache = Q_ASSERTL(cache);
    if (!Q_ASSERTL(meta) || !haveCache)
        return false;
    return readBlock(meta, input, [cache](int slot, const char* data, qint32 size, IfMsg** out) {
        return cache->meta(slot, data, size, out);
    });
}
