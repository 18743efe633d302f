#pragma once

#include "core_utils_network/ifnetworkcmddispatcher.h"
#include "interfaces/ifframeallocator.h"
#include "core_utils/qnullmediacodecfactory.h"
#include "app/qappmakers.h"

#include <QtCore/QStringList>
#include <QtCore/QThread>

#include <atomic>

class IfAppLog;

class IfApp;

// Stand-ins for the engine managers whose real classes live in modules the engine root does not link
// yet (network), and for the media managers of a program that
// does not link the media library. Each does the least its place in the start-up and shut-down
// sequence needs, so that every step runs; the real class replaces it.

// The codec factory when the program passes none in: no back ends, so it makes no decoders.
class QAppCodecFactoryStandIn : public QNullMediaCodecFactory, public IfAppCodecs
{
public:
    IfMediaCodecFactory* factory() override { return this; }
    void init() override { m_active = true; }
    void exit() override { m_active = false; }
    bool isActive() const { return m_active; }

private:
    std::atomic<bool> m_active { false };
};

// The frame allocator when the program passes none in: makes no frames and holds no memory.
class QAppFrameAllocatorStandIn : public IfFrameAllocator
{
public:
    bool queryInterface(const QGuid& iid, void** out) override;
    bool createMeta(int kind, IfMsg** out) override;
};

// The network manager: only its thread, which the engine starts and ends.
class QAppNetworkStandIn : public QThread, public IfAppNetwork
{
public:
    explicit QAppNetworkStandIn(IfApp* app);
    ~QAppNetworkStandIn() override;
    IfNetworkManager* manager() override { return nullptr; }
    QThread* thread() override { return this; }
    void start() override { QThread::start(); }
    // Ends the thread's event loop and waits for it.
    void stop() override;
    void connectPlugins() override { m_connected = true; }
    void disconnectPlugins() override { m_connected = false; }
    IfNetworkCmdDispatcher* createDispatcher() override;
    bool isConnected() const { return m_connected; }

private:
    std::atomic<bool> m_connected { false };
};

// The command dispatcher: without a network every command it is given fails with status 8
// (communication error), so that no caller waits for a reply that cannot come.
class QAppCmdDispatcherStandIn : public IfNetworkCmdDispatcher
{
public:
    void post(const QString& objectName, IfMsgBase* msg, const QString& address, int port,
        const QString& user, const QString& password, int timeoutMsec, int loginMode, int reserved) override;
};
