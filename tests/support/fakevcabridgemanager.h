#pragma once

#include "callbacks/qobjectproxyobserver.h"
#include "vca/qvcachannelmessages.h"

#include <mutex>

class IfApp;

// A recording server's analytics bridge manager (any object name the test gives), in-process and
// handled on the given queue: VcaBridgeGetConfig answers the kept list, VcaBridgeSetConfig replaces
// it whole and keeps every request; setFailure makes both fail with a status.
class FakeVcaBridgeManager
{
public:
    FakeVcaBridgeManager(IfApp* app, IfTaskQueue* queue, const QString& objectName, const QString& device);
    ~FakeVcaBridgeManager();
    FakeVcaBridgeManager(const FakeVcaBridgeManager&) = delete;
    FakeVcaBridgeManager& operator=(const FakeVcaBridgeManager&) = delete;

    bool bind();
    void setBridges(const QList<QVcaBridgeConfig>& bridges);
    QList<QVcaBridgeConfig> bridges() const;
    QList<QVcaBridgeSetConfigReq> sets() const;
    int gets() const;
    void setFailure(int status);

private:
    void onGet(int, IfVcaBridgeGetConfig* cmd);
    void onSet(int, IfVcaBridgeSetConfig* cmd);

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QList<QVcaBridgeConfig> m_bridges;
    QList<QVcaBridgeSetConfigReq> m_sets;
    int m_gets = 0;
    int m_failure = 1;

public:
    QObjectProxyObserver observer;
};
