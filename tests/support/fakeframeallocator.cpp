#include "fakeframeallocator.h"

#include "testmessages.h"

FakeFrameAllocator::FakeFrameAllocator()
    : m_kinds { 0, 1, 2, 3, 4, 5, 6, 7 }
{
}

bool FakeFrameAllocator::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfFrameAllocator, IfUnknownInterface>(this, iid, out);
}

bool FakeFrameAllocator::createMeta(int kind, IfMsg** out)
{
    if (!out || !m_kinds.contains(kind))
        return false;
    *out = createTestMessage<QTestNotify>().detach();
    ++m_created;
    return true;
}
