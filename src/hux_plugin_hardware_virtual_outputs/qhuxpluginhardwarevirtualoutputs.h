#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the view that sets the number of virtual outputs, opened by name only.
class QHuxPluginHardwareVirtualOutputs : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginHardwareVirtualOutputs(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;
    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
