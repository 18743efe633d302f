#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Makes the hardware manager usable from the GUI: registers the hardware message family and the
// views of the device list, the channel pages and the device web view, all opened by name only.
class QHuxPluginHardwareManager : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginHardwareManager(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;
    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
