#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the Hikvision I/O family and the board mode view, opened by name only.
class QHuxPluginHardwareHikvision : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginHardwareHikvision(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;
    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
