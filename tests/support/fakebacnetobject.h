#pragma once

// The BACnet object of a remote device, as the device outside this program serves it: a small
// in-memory device table (list, read, write, delete), a discovery result and the table of supported
// types. Writing and deleting are for administrators of its device only (locally created commands
// pass). BacnetDeviceGet answers the table entry of deviceGetId, the device that the addressed
// object stands for. Records each command by name and fails the commands of a name with a planned
// status.
//
// Where it differs from a real device: it talks to no BACnet network; discovery answers the test's list.

#include "bacnet/qbacnetmessages.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeBacnetObject
{
public:
    explicit FakeBacnetObject(IfTaskQueue* queue, const QString& device = QStringLiteral("srv1"));
    ~FakeBacnetObject();

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    void failCommand(const QString& name, int status);
    QStringList received() const;

    QList<QBacnetDeviceConfig> devices;
    QList<QBacnetDeviceInfo> discovered;
    QMap<QString, QString> types;
    qint32 deviceGetId = 0;
    QList<QBacnetDeviceConfig> sets;
    QList<qint32> deletes;

    std::mutex& mutex() { return m_mutex; }

private:
    bool begin(IfCmd* cmd);
    void onDiscover(int, IfBacnetDiscoverDevices* cmd);
    void onList(int, IfBacnetGetDeviceList* cmd);
    void onSet(int, IfBacnetDeviceSet* cmd);
    void onDel(int, IfBacnetDeviceDel* cmd);
    void onGet(int, IfBacnetDeviceGet* cmd);
    void onTypes(int, IfBacnetGetSupportedTypes* cmd);

    mutable std::mutex m_mutex;
    QMap<QString, int> m_failures;
    QStringList m_received;
    QObjectProxyObserver m_observer;
};
