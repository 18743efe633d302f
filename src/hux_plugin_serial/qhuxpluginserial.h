#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// Registers the serial family and the ten serial views (ports, sniffer, the scheduler's two serial
// items), all opened by name only.
class QHuxPluginSerial : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginSerial(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;
    HuxInterface* app() const { return m_app; }

    // The registered view names, in registration order.
    static QStringList viewNames();

private:
    HuxInterface* m_app = nullptr;
};
