#include "qlprschedulerdevices.h"

#include <QtWidgets/QComboBox>

int QLprSchedulerDevices::fillDevices(QComboBox* box, const QList<QLprDeviceInfo>& devices, const QString& selected)
{
    box->clear();
    int index = 0;
    for (const QLprDeviceInfo& device : devices) {
        box->addItem(device.name, device.id);
        if (device.id == selected)
            index = box->count() - 1;
        QMap<int, QString> table;
        const int n = qMin(device.cameras.size(), device.cameraNames.size());
        for (int i = 0; i < n; ++i)
            table.insert(device.cameras.at(i), device.cameraNames.at(i));
        cameras.insert(device.id, table);
    }
    return index;
}

void QLprSchedulerDevices::fillCameras(
    QComboBox* box, const QString& deviceId, int selected, const QString& allText) const
{
    box->clear();
    if (!allText.isNull())
        box->addItem(allText, -1);
    int index = 0;
    const QMap<int, QString> table = cameras.value(deviceId);
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        box->addItem(it.value(), it.key());
        if (it.key() == selected)
            index = box->count() - 1;
    }
    if (box->count() > 0)
        box->setCurrentIndex(index);
}
