// Feeds arbitrary bytes to the frame metadata block readers, as a block from a peer or a file. Slots
// hold server-event notifications. The plain and the cached reader must agree; a block that reads
// must write a block that reads back and writes the same bytes again.

#include "dvrevents/qdvreventsmessages.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "channels/qframemetadatablock.h"
#include "objects/qiomanager.h"
#include "channels/qmetacache.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void checkAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

class Meta : public IfFrameMeta
{
public:
    int codec() const override { return 0; }
    qint64 time() const override { return 0; }
    int frameType() const override { return 0; }
    int exDataCount() const override { return ExDataSlots; }
    qint64 exDataSize(int slot) const override
    {
        return valid(slot) && m_slots[slot] ? m_slots[slot]->dataSize() : 0;
    }
    bool queryExData(int slot, const QGuid& iid, void** out) override
    {
        return out && valid(slot) && m_slots[slot] && m_slots[slot]->queryInterface(iid, out);
    }
    void setExData(int slot, IfMsg* message) override
    {
        if (valid(slot))
            m_slots[slot].reset(message);
    }

private:
    static bool valid(int slot) { return slot >= 0 && slot < ExDataSlots; }
    std::array<QIfPtr<IfMsg>, ExDataSlots> m_slots;
};

// Every kind but 5 carries a server-event notification; 5 has no allocator, as in the engine.
class Allocator : public IfFrameAllocator
{
public:
    Allocator()
    {
        registerDvrEventsMessages(&m_registry);
        m_registry.init(nullptr);
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfFrameAllocator, IfUnknownInterface>(this, iid, out);
    }
    bool createMeta(int kind, IfMsg** out) override
    {
        if (!out || kind < 0 || kind >= IfFrameMeta::ExDataSlots || kind == 5)
            return false;
        IfDvrEventNotify* message = nullptr;
        if (!m_registry.create(&message) || !message)
            return false;
        *out = message;
        return true;
    }

private:
    QIoManager m_registry;
};

void quiet(const char*, const char*, int) { }

} // namespace

#define check(condition) checkAt(condition, __LINE__)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static Allocator allocator;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));

    Meta plain;
    const bool read = metaFromBytes(&allocator, &plain, input);
    {
        // A small cache, so that eviction takes part.
        QMetaCache cache(&allocator, 256);
        Meta cached;
        check(metaFromBytesCached(&cache, &cached, input) == read);
        Meta again;
        check(metaFromBytesCached(&cache, &again, input) == read);
    }
    if (!read)
        return 0;

    QByteArray written;
    check(metaToBytes(&plain, written));
    check(written.size() == metaBlockSize(&plain));
    if (written.isEmpty())
        return 0;
    Meta back;
    check(metaFromBytes(&allocator, &back, written));
    QByteArray rewritten;
    check(metaToBytes(&back, rewritten));
    check(rewritten == written);
    return 0;
}
