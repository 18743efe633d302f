#pragma once

#include "lists/qalarmsystemlistview.h"

#include <QtCore/QHash>

class IfAlarmSystemZone;

// The zones of the current device with their arming and alarm states. A press selects the zone
// under a left press (emitting zoneSelected with its object name, or "" for anything else); a
// double click opens the zone's command menu.
class QAlarmSystemZonesView : public QAlarmSystemListView
{
    Q_OBJECT

public:
    explicit QAlarmSystemZonesView(QWidget* parent = nullptr);
    ~QAlarmSystemZonesView() override;

    void setup(HuxInterface* app);

signals:
    void zoneSelected(QString zoneId);
    // After every rebuild of the rows.
    void rebuilt();

public slots:
    void resetZonesList();
    void showContextMenu(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void releaseRows() override;

private:
    void addDeviceZones(IfDeviceInfo* device);
    void addZone(const QString& name, IfAlarmSystemZone* zone);
    void onZoneChanged(qint64 key);
    static void updateZoneItem(QTreeWidgetItem* item, IfAlarmSystemZone* zone);

    QHash<int, IfAlarmSystemZone*> m_rows;
};
