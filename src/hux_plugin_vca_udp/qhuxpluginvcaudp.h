#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class HuxInterface;
class QVcaUdpChannelController;
class ViewFactoryInterface;

// The built-in GUI plugin "PluginVcaUdp": the one channel controller of the GUI, from initialize to
// exit, the view "VcaUdpConfigView", which a server's configuration item opens by name, and the
// zone (10000) and calibration (10001) video layers of displays that enable them.
class QHuxPluginVcaUdp : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginVcaUdp(QObject* parent = nullptr);
    ~QHuxPluginVcaUdp() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QVcaUdpChannelController* controller() const { return m_controller; }

private:
    HuxInterface* m_app = nullptr;
    QVcaUdpChannelController* m_controller = nullptr;
    ViewFactoryInterface* m_viewFactory = nullptr;
};
