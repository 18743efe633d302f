#pragma once

#include "interfaces/ifframeallocator.h"

#include <QtCore/QSet>

#include <atomic>

// A frame allocator whose extended-data kinds all make "TestNotify" messages (testmessages.h). The
// kinds it knows are set by the test (all of 0 to 7 at first); it counts the messages it made.
class FakeFrameAllocator : public IfFrameAllocator
{
public:
    FakeFrameAllocator();

    bool queryInterface(const QGuid& iid, void** out) override;
    bool createMeta(int kind, IfMsg** out) override;

    void setKinds(const QSet<int>& kinds) { m_kinds = kinds; }
    int created() const { return m_created.load(); }

private:
    QSet<int> m_kinds;
    std::atomic<int> m_created { 0 };
};
