#pragma once

#include "channels/qhardwarechannelpage.h"

#include <memory>

class IfAlarmSystemSensor;
class QCoreCallback;
class QDvrAlarmComboBox;
class QListWidget;

// A sensor channel: its name, its system alarm, the GUI actions of the sensor and of its zone, and
// its current properties, refreshed while the page is open.
class QHardwareSensorConfigView : public QHardwareChannelPage
{
    Q_OBJECT

public:
    QHardwareSensorConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QHardwareSensorConfigView() override;

    QLineEdit* nameEdit() const { return m_name; }
    QListWidget* propertyList() const { return m_properties; }
    QLabel* zoneLabel() const { return m_zoneLabel; }
    QToolButton* zoneButton() const { return m_zoneButton; }
    QToolButton* sensorButton() const { return m_sensorButton; }
    QDvrAlarmComboBox* alarmComboBox() const { return m_alarm; }

public slots:
    void applyChanges() override;

private:
    void refreshProperties();

    std::unique_ptr<QCoreCallback> m_callback;
    QWidget* m_host = nullptr;
    IfAlarmSystemSensor* m_sensor = nullptr;
    QLineEdit* m_name = nullptr;
    QDvrAlarmComboBox* m_alarm = nullptr;
    QToolButton* m_sensorButton = nullptr;
    QLabel* m_zoneLabel = nullptr;
    QToolButton* m_zoneButton = nullptr;
    QListWidget* m_properties = nullptr;
};
