#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The built-in plugin "HuxPluginAlarmSystem": registers the alarm-system messages, the zone and
// sensor configuration views, the five scheduler item dialogs, the view "Alarm system state" and the
// sensor texts' layer of the video displays. It owns nothing; what its factories make does the work.
class QHuxPluginAlarmSystem : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    static constexpr int LayerPriority = 31;

    explicit QHuxPluginAlarmSystem(QObject* parent = nullptr);
    ~QHuxPluginAlarmSystem() override;

    bool initialize(const QString& pluginPath, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
