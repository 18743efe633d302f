#include "lists/qalarmsystemzonesview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifalarmsystemzone.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"

#include <QtCore/QBitArray>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHeaderView>

QAlarmSystemZonesView::QAlarmSystemZonesView(QWidget* parent)
    : QAlarmSystemListView(parent)
{
}

QAlarmSystemZonesView::~QAlarmSystemZonesView()
{
    m_callbacks.reset();
    releaseRows();
}

void QAlarmSystemZonesView::setup(HuxInterface* app)
{
    setUpList(app, { tr("Name"), tr("State"), tr("Alarm") }, SLOT(resetZonesList()));
    // The name takes what the state and alarm columns leave, so that their headings stay whole in
    // a side panel's width.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    resetZonesList();
}

void QAlarmSystemZonesView::releaseRows()
{
    for (IfAlarmSystemZone* zone : qAsConst(m_rows))
        zone->release();
    m_rows.clear();
}

void QAlarmSystemZonesView::resetZonesList()
{
    IfDeviceInfo* device = beginRebuild();
    if (device) {
        addDeviceZones(device);
        device->release();
    }
    emit rebuilt();
}

void QAlarmSystemZonesView::addDeviceZones(IfDeviceInfo* device)
{
    IfObjectManager* objects = m_app->core()->objects();
    const QBitArray mask = device->mask(QStringLiteral("zone"), 3, -1);
    for (int i = 0; i < mask.size(); ++i) {
        if (!mask.testBit(i))
            continue;
        const QString name = device->channelObject(QStringLiteral("zone"), i, -1);
        IfAlarmSystemZone* zone = nullptr;
        if (!objects || !objects->object(name, &zone) || !zone)
            continue;
        addZone(name, zone);
        zone->release();
    }
}

void QAlarmSystemZonesView::addZone(const QString& name, IfAlarmSystemZone* zone)
{
    const int row = topLevelItemCount();
    m_callbacks->connectEmpty(zone->inputStateNotify(), this, &QAlarmSystemZonesView::onZoneChanged, rowKey(row));
    auto* item = new QTreeWidgetItem(0);
    addTopLevelItem(item);
    updateZoneItem(item, zone);
    item->setData(0, Qt::UserRole, name);
    zone->addRef();
    if (IfAlarmSystemZone* old = m_rows.value(row))
        old->release();
    m_rows.insert(row, zone);
}

void QAlarmSystemZonesView::updateZoneItem(QTreeWidgetItem* item, IfAlarmSystemZone* zone)
{
    if (!Q_ASSERTL(item) || !Q_ASSERTL(zone))
        return;
    item->setText(0, zone->channelName());
    item->setText(1, zone->zoneStateText());
    item->setText(2, zone->alarmStateText());
}

void QAlarmSystemZonesView::onZoneChanged(qint64 key)
{
    int row = 0;
    if (!currentRow(key, &row))
        return;
    QTreeWidgetItem* item = topLevelItem(row);
    IfAlarmSystemZone* zone = m_rows.value(row);
    if (item && zone)
        updateZoneItem(item, zone);
}

void QAlarmSystemZonesView::mousePressEvent(QMouseEvent* event)
{
    QAlarmSystemListView::mousePressEvent(event);
    QString zone;
    QTreeWidgetItem* item = itemAt(event->pos());
    if (item && event->button() == Qt::LeftButton)
        zone = item->data(0, Qt::UserRole).toString();
    emit zoneSelected(zone);
}

void QAlarmSystemZonesView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QAlarmSystemListView::mouseDoubleClickEvent(event);
    activateRowAction(event);
}

void QAlarmSystemZonesView::showContextMenu(QPoint pos) { openContextMenu(pos); }
