#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the BACnet family and the views "BacnetManagerView" and "BacnetDeviceConfigView", both
// opened by name only ("<view>.<object>..<device>" of the serving object on a remote device).
class QHuxPluginBacnet : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginBacnet(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
