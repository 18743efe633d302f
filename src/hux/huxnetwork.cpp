#include "huxnetwork.h"

#include "core_base/app/qappmakers.h"
#include "core_utils_network/qnetworkcmddispatcher.h"
#include "core_utils_network/qnetworkmanager.h"
#include "core_utils_network/qnetworkmanagermaker.h"

#include <memory>

namespace {

class HuxNetwork final : public IfAppNetwork
{
public:
    explicit HuxNetwork(IfApp* app)
        : m_app(app)
        , m_manager(makeNetworkManager(app))
    {
    }

    ~HuxNetwork() override
    {
        // A thread its stop left running (named in the log) keeps its manager: deleting a running
        // thread would end the process.
        if (m_manager->isLeft() && m_manager->isRunning())
            (void)m_manager.release();
    }

    IfNetworkManager* manager() override { return m_manager.get(); }
    QThread* thread() override { return m_manager.get(); }
    void start() override { m_manager->start(); }
    void stop() override { m_manager->stop(); }
    void connectPlugins() override { m_manager->connectPlugins(); }
    void disconnectPlugins() override { m_manager->disconnectPlugins(); }
    IfNetworkCmdDispatcher* createDispatcher() override { return new QNetworkCmdDispatcher(m_app); }

private:
    IfApp* m_app;
    std::unique_ptr<QNetworkManager> m_manager;
};

} // namespace

namespace huxnetwork {

IfAppNetwork* makeNetwork(IfApp* app) { return new HuxNetwork(app); }

} // namespace huxnetwork
