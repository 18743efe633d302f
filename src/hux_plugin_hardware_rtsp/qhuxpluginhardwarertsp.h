#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the RTSP camera family and the one view that adds and configures RTSP cameras, opened
// by name only.
class QHuxPluginHardwareRtsp : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginHardwareRtsp(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;
    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
