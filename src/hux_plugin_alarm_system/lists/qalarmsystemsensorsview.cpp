#include "lists/qalarmsystemsensorsview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"

#include <QtCore/QBitArray>
#include <QtGui/QMouseEvent>

QAlarmSystemSensorsView::QAlarmSystemSensorsView(QWidget* parent)
    : QAlarmSystemListView(parent)
{
}

QAlarmSystemSensorsView::~QAlarmSystemSensorsView()
{
    m_callbacks.reset();
    releaseRows();
}

void QAlarmSystemSensorsView::setup(HuxInterface* app)
{
    setUpList(app, { tr("Name"), tr("State") }, SLOT(resetSensorsList()));
    resetSensorsList();
}

void QAlarmSystemSensorsView::releaseRows()
{
    for (IfAlarmSystemSensor* sensor : qAsConst(m_rows))
        sensor->release();
    m_rows.clear();
}

void QAlarmSystemSensorsView::setZone(QString zoneId)
{
    if (zoneId == m_zone)
        return;
    m_zone = zoneId;
    resetSensorsList();
}

void QAlarmSystemSensorsView::resetSensorsList()
{
    IfDeviceInfo* device = beginRebuild();
    if (!device)
        return;
    addDeviceSensors(device);
    device->release();
}

void QAlarmSystemSensorsView::addDeviceSensors(IfDeviceInfo* device)
{
    IfObjectManager* objects = m_app->core()->objects();
    const QBitArray mask = device->mask(QStringLiteral("sensor"), 3, -1);
    for (int i = 0; i < mask.size(); ++i) {
        if (!mask.testBit(i))
            continue;
        const QString name = device->channelObject(QStringLiteral("sensor"), i, -1);
        IfAlarmSystemSensor* sensor = nullptr;
        if (!objects || !objects->object(name, &sensor) || !sensor)
            continue;
        addSensor(name, sensor);
        sensor->release();
    }
}

void QAlarmSystemSensorsView::addSensor(const QString& name, IfAlarmSystemSensor* sensor)
{
    if (!m_zone.isEmpty() && sensor->zone() != m_zone)
        return;
    const int row = topLevelItemCount();
    m_callbacks->connectEmpty(
        sensor->inputStateNotify(), this, &QAlarmSystemSensorsView::onSensorChanged, rowKey(row));
    auto* item = new QTreeWidgetItem(0);
    addTopLevelItem(item);
    updateSensorItem(item, sensor);
    item->setData(0, Qt::UserRole, name);
    sensor->addRef();
    if (IfAlarmSystemSensor* old = m_rows.value(row))
        old->release();
    m_rows.insert(row, sensor);
}

void QAlarmSystemSensorsView::updateSensorItem(QTreeWidgetItem* item, IfAlarmSystemSensor* sensor)
{
    if (!Q_ASSERTL(item) || !Q_ASSERTL(sensor))
        return;
    item->setText(0, sensor->channelName());
    item->setText(1, sensor->sensorStateText());
}

void QAlarmSystemSensorsView::onSensorChanged(qint64 key)
{
    int row = 0;
    if (!currentRow(key, &row))
        return;
    QTreeWidgetItem* item = topLevelItem(row);
    IfAlarmSystemSensor* sensor = m_rows.value(row);
    if (item && sensor)
        updateSensorItem(item, sensor);
}

void QAlarmSystemSensorsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QAlarmSystemListView::mouseDoubleClickEvent(event);
    activateRowAction(event);
}

void QAlarmSystemSensorsView::showContextMenu(QPoint pos) { openContextMenu(pos); }
