#pragma once

#include "lpr/qlprmessages.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

class QComboBox;

// The device and camera boxes the plate scheduler dialogs share: devices from a Get answer, each
// with the table of its cameras (camera number to name, in ascending number).
struct QLprSchedulerDevices
{
    QHash<QString, QMap<int, QString>> cameras;

    // Fills the device box (text name, data id) and the tables; the index of the last device whose id
    // equals selected, 0 when none does.
    int fillDevices(QComboBox* box, const QList<QLprDeviceInfo>& devices, const QString& selected);
    // Fills the camera box with that device's cameras, after an "All" entry (data -1) when allText
    // is given; the last entry whose number equals selected becomes current, else the first.
    void fillCameras(QComboBox* box, const QString& deviceId, int selected, const QString& allText) const;
};
