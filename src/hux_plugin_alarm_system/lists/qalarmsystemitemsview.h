#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QLabel;
class QAlarmSystemSensorsView;
class QAlarmSystemZonesView;

// "Alarm system state": the zones of the current device above the sensors of the zone pressed; while
// the current device offers no zone, a line above them says so and where a server is chosen.
class QAlarmSystemItemsView : public QWidget
{
    Q_OBJECT

public:
    QAlarmSystemItemsView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QAlarmSystemItemsView() override;

    QAlarmSystemZonesView* zonesView() const { return m_zones; }
    QAlarmSystemSensorsView* sensorsView() const { return m_sensors; }
    QLabel* infoLabel() const { return m_info; }

private:
    void updateInfo();

    HuxInterface* m_app = nullptr;
    QLabel* m_info = nullptr;
    QAlarmSystemZonesView* m_zones = nullptr;
    QAlarmSystemSensorsView* m_sensors = nullptr;
};
