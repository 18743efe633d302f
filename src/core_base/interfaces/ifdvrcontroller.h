#pragma once

#include "dvrmanager/qdvrmanagerrecords.h"
#include "ifunknown.h"
#include "kols/qkolsrecords.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class IfCmdBase;
class IfNotify;

// The server controller, offered by the engine plugin "DvrController": the workstation's view of the
// recording-server list of its bound list source (the local "object.dvrs" or the central server's).
// The operations keep this order.
class IfDvrController : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{8B905BDD-BBDE-4570-957B-FBE5B1246AD7}")

    // Tree flags.
    enum TreeFlag { LocalRecordingServer = 1, CentralServerItem = 2, Workstation = 4, ServerChannels = 8 };

    virtual void connectToLocal() = 0;
    virtual void connectToSource(const QString& sourceId) = 0;
    // Binds the list of sourceId's "object.dvrs", with the account (and relay) under which its
    // recording servers are reached.
    virtual void connectToSource(const QString& sourceId, const QString& login, const QString& password,
        const QString& relayHost, int relayPort)
        = 0;
    virtual bool isLocalSource() = 0;
    virtual void disconnectSource() = 0;
    virtual bool isConnected() = 0;
    virtual QString sourceId() = 0;
    // The server tree as XML: "item" elements with "text", "icon" and "object" (groups have objects
    // beginning with "group."), with the top items and channels the flags ask for; empty when there is
    // none.
    virtual QString tree(int flags) = 0;
    virtual QStringList serverIds() = 0;
    virtual bool hasServer(const QString& dvrId) = 0;
    // A copy of the entry; a cleared one for an unknown server.
    virtual QDvrInfo server(const QString& dvrId) = 0;
    virtual QString schema(const QString& id) = 0;
    // How to reach a server: kind 1 commands, 2 and 3 media, 4 backup. Port 0 for an unknown one.
    virtual QKolsServerAddress connectionInfo(const QString& dvrId, int kind) = 0;
    virtual QDvrLastAlarm alarm(qint64 alarmId) = 0;
    // Fired with the DvrChanged notification after one entry was refreshed.
    virtual IfNotify* serverNotifier() = 0;
    // Fired (no sender) after every list refresh.
    virtual IfNotify* listNotifier() = 0;
    // Sends a command to the bound source's "object.dvrs"; false, without sending, when none is bound.
    virtual bool sendCmd(IfCmdBase* cmd) = 0;
};
