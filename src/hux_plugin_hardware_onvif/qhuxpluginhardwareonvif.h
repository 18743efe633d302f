#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the ONVIF family and the seven ONVIF views, none of them in a category: the engine side
// names them and the hardware manager's device list opens them by name.
class QHuxPluginHardwareOnvif : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginHardwareOnvif(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;
    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
