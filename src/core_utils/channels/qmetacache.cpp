#include "channels/qmetacache.h"

#include "interfaces/ifframeallocator.h"
#include "ifmsg.h"
#include "qassert.h"
#include "qbinio.h"

struct QMetaCache::Entry
{
    QIfPtr<IfMsg> message;
};

QMetaCache::QMetaCache(IfFrameAllocator* frameAllocator, int maxCost)
    : m_frameAllocator(frameAllocator)
    , m_cache(maxCost)
{
    Q_ASSERTL(m_frameAllocator);
}

// QCache deletes its entries, which releases their messages.
QMetaCache::~QMetaCache() = default;

bool QMetaCache::meta(int slot, const QByteArray& bytes, IfMsg** out)
{
    return meta(slot, bytes.constData(), bytes.size(), out);
}

bool QMetaCache::meta(int slot, const char* data, int size, IfMsg** out)
{
    if (!out || size < 0 || (size > 0 && !data))
        return false;
    // The lookup key borrows the caller's bytes; only an inserted key is copied.
    const Key key { slot, QByteArray::fromRawData(data, size) };
    if (Entry* cached = m_cache.object(key)) {
        cached->message->addRef();
        *out = cached->message.get();
        return true;
    }
    if (!m_frameAllocator)
        return false;
    IfMsg* created = nullptr;
    if (!m_frameAllocator->createMeta(slot, &created) || !created)
        return false;
    QIfPtr<IfMsg> message = QIfPtr<IfMsg>::adopt(created);
    QBinIoReader reader(data, data + size);
    if (!message->readData(reader))
        return false;

    // An entry costlier than the whole cache is not kept (QCache deletes it); the caller still gets
    // the message.
    m_cache.insert(Key { slot, QByteArray(data, size) }, new Entry { message }, size);
    *out = message.detach();
    return true;
}
