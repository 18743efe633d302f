#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class QBolidEventsList;

// The Bolid plugin ("Bolid"): the Bolid family, the views "BolidConfigView" and
// "BolidSchedulerEventConfig" (opened by name only) and, in the mode "hux" with a central server,
// the listener that shows the camera a "Show camera" event names.
class QHuxPluginBolid : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginBolid(const QString& mode, QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QBolidEventsList* eventsList() const { return m_events; }

private:
    HuxInterface* m_app = nullptr;
    QBolidEventsList* m_events = nullptr;
    QString m_mode;
};
