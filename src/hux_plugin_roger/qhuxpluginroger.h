#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The Roger plugin ("HuxPluginRoger"): the Roger family and the view "RogerConfigView", opened by
// name only ("RogerConfigView.<object>").
class QHuxPluginRoger : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginRoger(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
