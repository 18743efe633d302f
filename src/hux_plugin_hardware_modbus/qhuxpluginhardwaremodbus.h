#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the Modbus family and the device add and configuration views, opened by name only.
class QHuxPluginHardwareModbus : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginHardwareModbus(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;
    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
