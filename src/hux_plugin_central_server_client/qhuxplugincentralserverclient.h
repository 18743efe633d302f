#pragma once

// The built-in central-server client plugin: registers the server-manager client messages and the
// views "CsClientConfigView" (a recording server's central-server client settings) and
// "SchedulerCentralServerSendEventConfig" (the send-event action of its scheduler). No engine part.

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class QHuxPluginCentralServerClient : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginCentralServerClient(QObject* parent = nullptr);

    // Always true: a refused registration is logged and leaves the earlier one in force.
    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override { }

private:
    HuxInterface* m_app = nullptr;
};
