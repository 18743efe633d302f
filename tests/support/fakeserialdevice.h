#pragma once

// The serial side of a device, bound under one object name (a port object, a serial manager
// object or the scheduler object): it answers the serial family's configuration, sniffer and
// scheduler item commands the way the device services outside this program do. Each request is
// recorded by command name as its JSON form; each answer is the JSON set for that command name
// (the response's defaults when none is set); a planned status fails the commands of a name.
// Stores follow their reads: a set or add of a port's settings changes what the matching get
// answers, a stored scheduler item what its get answers, and a sniffer reboot answers the
// configuration set as "after reboot". Only administrators of its device are served; locally
// created commands pass.
//
// Where it differs from a real service: it opens no port and carries no data.

#include "callbacks/qobjectproxyobserver.h"
#include "serial/qserialmessages.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QStringList>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeSerialDevice
{
public:
    explicit FakeSerialDevice(IfTaskQueue* queue, const QString& device = QStringLiteral("srv1"));
    ~FakeSerialDevice();

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    void failCommand(const QString& name, int status);
    void setResponse(const QString& name, const QJsonObject& response);
    void setSnifferAfterReboot(const QTeleSnifferConfig& config);
    // The requests of one command name, in order.
    QList<QJsonObject> requests(const QString& name) const;
    QStringList received() const;

private:
    template <class I> void handle(int, I* cmd);

    mutable std::mutex m_mutex;
    QMap<QString, int> m_failures;
    QMap<QString, QJsonObject> m_responses;
    QList<QPair<QString, QJsonObject>> m_requests;
    QJsonObject m_afterReboot;
    QObjectProxyObserver m_observer;
};
