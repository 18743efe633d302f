#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The hardware monitor plugin ("HardwareMonitor"): the hardware monitor family and the view
// "HardwareMonitorConfigView.<object>" ("PC health"). Made without a parent: the plugin manager
// becomes its parent.
class QHuxPluginHardwareMonitor : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    QHuxPluginHardwareMonitor();

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
