#pragma once

// The navigation-data object "object.nautrel.nmea" of a device (for example
// "object.nautrel.nmea..srv1"), as the device outside this program serves it: it lists the device's
// serial ports as an XML item list, answers which one it reads (NautrelNavigationGetConfig), takes
// another (NautrelNavigationSetConfig, administrators of its device only; locally created commands
// pass) and posts NautrelNavigationNotify when the test hands it values. Records each command by
// name and fails the commands of a name with a planned status.
//
// Where it differs from a real device: it reads no serial port; the values are the test's.

#include "callbacks/qobjectproxyobserver.h"
#include "nautrel/qnautrelmessages.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QStringList>

#include <mutex>

class IfApp;
class IfObjectProxyService;
class IfTaskQueue;

class FakeNautrelDevice
{
public:
    FakeNautrelDevice(IfApp* app, IfTaskQueue* queue, const QString& device = QStringLiteral("srv1"));
    ~FakeNautrelDevice();

    // Binds under QConfigItemInfo("object.nautrel.nmea", device).
    bool bind();
    void unbind();
    QString objectName() const { return m_name; }

    // Posts one notification with these values; false when nothing was posted.
    bool post(const QNautrelNavigationData& data);

    void failCommand(const QString& name, int status);
    QStringList received() const;

    // The ports offered: (object name, text), in order; the port read.
    QList<QPair<QString, QString>> ports;
    QString serialPort;
    QList<QNautrelNavigationSetConfigReq> sets;

    std::mutex& mutex() { return m_mutex; }

private:
    bool begin(IfCmd* cmd);
    QString portList() const;
    void onGet(int, IfNautrelNavigationGetConfig* cmd);
    void onSet(int, IfNautrelNavigationSetConfig* cmd);

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QMap<QString, int> m_failures;
    QStringList m_received;
    QObjectProxyObserver m_observer;
    IfObjectProxyService* m_service = nullptr;
};
