#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QAlarmSystemSensorsView;
class QAlarmSystemZonesView;

// "Alarm system state": the zones of the current device above the sensors of the zone pressed.
class QAlarmSystemItemsView : public QWidget
{
    Q_OBJECT

public:
    QAlarmSystemItemsView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QAlarmSystemItemsView() override;

    QAlarmSystemZonesView* zonesView() const { return m_zones; }
    QAlarmSystemSensorsView* sensorsView() const { return m_sensors; }

private:
    HuxInterface* m_app = nullptr;
    QAlarmSystemZonesView* m_zones = nullptr;
    QAlarmSystemSensorsView* m_sensors = nullptr;
};
