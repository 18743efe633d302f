#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>
#include <QtCore/QString>

// Registers the Tronvel family and the event browser "TronvelEventBrowser" ("Tronvel events") on the
// engine object "object.tronvel" of the given device.
class QHuxPluginTronvel : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginTronvel(const QString& device, QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    QString m_device;
    HuxInterface* m_app = nullptr;
};
