#pragma once

#include "lists/qalarmsystemlistview.h"

#include <QtCore/QHash>

class IfAlarmSystemSensor;

// The sensors of the current device with their states: all of them, or only those the panel last
// reported in the zone set by setZone (the filter applies when the list is built). A double click
// opens the sensor's command menu.
class QAlarmSystemSensorsView : public QAlarmSystemListView
{
    Q_OBJECT

public:
    explicit QAlarmSystemSensorsView(QWidget* parent = nullptr);
    ~QAlarmSystemSensorsView() override;

    void setup(HuxInterface* app);
    QString zone() const { return m_zone; }

public slots:
    void setZone(QString zoneId);
    void resetSensorsList();
    void showContextMenu(QPoint pos);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void releaseRows() override;

private:
    void addDeviceSensors(IfDeviceInfo* device);
    void addSensor(const QString& name, IfAlarmSystemSensor* sensor);
    void onSensorChanged(qint64 key);
    static void updateSensorItem(QTreeWidgetItem* item, IfAlarmSystemSensor* sensor);

    QString m_zone;
    QHash<int, IfAlarmSystemSensor*> m_rows;
};
