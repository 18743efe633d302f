#pragma once

#include "hardware/qhardwaremessages.h"
#include "interfaces/ifobjectmanager.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <memory>

// The command side of a device plugin's manager object, as the hardware manager talks to it: it serves
// HardwareConnect, HardwareDisconnect, HardwareRemove, the discovery commands and any other command on
// its object, on the given queue. Each command is answered with the status chosen for its name (1 when
// none is chosen), or held (answered later by release, or never) when the name is set to be held.
class FakeHardwarePlugin
{
public:
    FakeHardwarePlugin(IfTaskQueue* queue, const QString& device)
        : m_observer(queue, device, 0)
    {
        m_observer.registerHandlerForAdmin(this, &FakeHardwarePlugin::onConnect);
        m_observer.registerHandlerForAdmin(this, &FakeHardwarePlugin::onDisconnect);
        m_observer.registerHandlerForAdmin(this, &FakeHardwarePlugin::onRemove);
        m_observer.registerHandlerForAdmin(this, &FakeHardwarePlugin::onDiscoveryStart);
        m_observer.registerHandlerForAdmin(this, &FakeHardwarePlugin::onDiscoveryCancel);
        m_observer.registerHandlerForAdmin(this, &FakeHardwarePlugin::onDiscoveryData);
        m_observer.registerHandlerForAdmin(this, &FakeHardwarePlugin::onOther);
    }
    ~FakeHardwarePlugin() { m_observer.disconnect(); }

    bool connect(IfObjectManager* objects, const QString& object)
    {
        return m_observer.connectEx(objects, object);
    }

    // The status for commands of that name; 0 holds them.
    void answer(const QString& name, int status) { m_status.insert(name, status); }
    // What HardwareDiscoveryData answers.
    QHardwareDiscoveryDataRes discovery;

    // "<name> <hardwareId>" of every command received, in order.
    QStringList received;
    QList<QIfPtr<IfCmdBase>> held;
    // Completes the held commands with status.
    void releaseHeld(int status)
    {
        const QList<QIfPtr<IfCmdBase>> now = held;
        held.clear();
        for (const QIfPtr<IfCmdBase>& c : now)
            c->setError(status);
    }

private:
    void complete(IfCmdBase* cmd, const QString& hardwareId)
    {
        const QString name = QString::fromLatin1(cmd->name());
        received << (hardwareId.isEmpty() ? name : name + QLatin1Char(' ') + hardwareId);
        const int status = m_status.value(name, IfCmdBase::Success);
        if (status == 0)
            held << QIfPtr<IfCmdBase>(cmd);
        else
            cmd->setError(status);
    }
    void onConnect(int, IfHardwareConnect* cmd) { complete(cmd, cmd->req().hardwareId); }
    void onDisconnect(int, IfHardwareDisconnect* cmd) { complete(cmd, cmd->req().hardwareId); }
    void onRemove(int, IfHardwareRemove* cmd) { complete(cmd, cmd->req().hardwareId); }
    void onDiscoveryStart(int, IfHardwareDiscoveryStart* cmd) { complete(cmd, QString()); }
    void onDiscoveryCancel(int, IfHardwareDiscoveryCancel* cmd) { complete(cmd, QString()); }
    void onDiscoveryData(int, IfHardwareDiscoveryData* cmd)
    {
        cmd->res() = discovery;
        complete(cmd, QString());
    }
    void onOther(int, IfCmdBase* cmd) { complete(cmd, QString()); }

    QObjectProxyObserver m_observer;
    QHash<QString, int> m_status;
};
