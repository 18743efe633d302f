#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the Advantech ADAM family and the module add and configuration views, opened by name only.
class QHuxPluginHardwareAdvantech : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginHardwareAdvantech(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;
    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
