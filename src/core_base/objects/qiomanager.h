#pragma once

#include "ifiomanager.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <atomic>
#include <mutex>

// The engine's registry of message types: one allocator per type under its identifier and its name.
// The first registration of an identifier or a name wins; the registry owns every allocator handed to
// add and deletes a refused one at once.
class QIoManager : public IfIoManager
{
public:
    QIoManager() = default;
    ~QIoManager() override;
    QIoManager(const QIoManager&) = delete;
    QIoManager& operator=(const QIoManager&) = delete;

    using IfIoManager::create;

    // IfUnknownInterface and IfIoManager; adds no reference.
    bool queryInterface(const QGuid& iid, void** out) override;

    QByteArrayList names() const override;
    void add(const QGuid& iid, const char* name, IfIoAllocator* allocator) override;
    // A null name counts as the empty one. Creation before init (or after exit) is reported and still
    // works for a registered type.
    bool create(const char* name, IfMsgBase** out) override;
    bool create(const QGuid& iid, IfMsgBase** out) override;

    // The context handed to every allocator; it stays stored after exit.
    void init(IfApp* context);
    void exit();
    bool isInit() const { return m_init.load() != 0; }

private:
    bool createWith(IfIoAllocator* allocator, IfMsgBase** out);

    std::atomic<int> m_init { 0 };
    // std:: rather than Qt's mutex so that thread checkers see the locking.
    mutable std::mutex m_mutex;
    std::atomic<IfApp*> m_context { nullptr };
    QHash<QGuid, IfIoAllocator*> m_byId;
    QHash<QByteArray, IfIoAllocator*> m_byName;
    QSet<IfIoAllocator*> m_owned;
};
