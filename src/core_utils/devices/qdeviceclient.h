#pragma once

#include "tasks/qcoretask.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <memory>

class IfApp;
class IfCmdBase;
class IfDeviceInfo;
class IfMsg;
class IfMsgBase;
class IfObjectProxy;
class IfTaskQueue;
template <class K> class QObjectProxyObserverT;
class QDeviceClient;

// The connection that owns a device client (the command client, the recording-server connection): the
// boundary between this engine and the peer. Called on the client's queue.
//
// Contract for implementers: what a local module sends to a mirrored object travels to the peer's
// object of the given peer-side name; the peer stamps it there with the user of this connection.
// In the other direction, everything handed to QDeviceClient::post must first be stamped with the
// connection's user (qStampFromPeer with the QPeerUser of the link, qmsgorigin.h); post refuses a
// message without a user. A forwarded command stays pending until the peer's reply completes it
// (or the connection completes it with a failure status when the reply cannot come).
class QDeviceClientObserver
{
public:
    virtual ~QDeviceClientObserver() = default;
    // A notification that a local module sent to the mirrored object.
    virtual void forwardMsg(QDeviceClient* client, const QString& name, IfMsg* message) = 0;
    // A command that a local module sent to the mirrored object.
    virtual void forwardCmd(QDeviceClient* client, const QString& name, IfCmdBase* command) = 0;
};

// Mirrors a device of another engine in the local registry: the mirror device deviceId+id of the
// device manager takes the peer's schema, and every object of the mirror gets an object proxy
// observer that forwards what local modules send to it, while what the peer's objects publish is
// published on the mirror objects. Every operation runs on the connection's queue, as do the
// observers' handlers, so the client takes no lock.
class QDeviceClient
{
public:
    QDeviceClient(IfApp* app, const QString& id, const QString& deviceId, QDeviceClientObserver* observer,
        IfTaskQueue* queue);
    ~QDeviceClient();
    QDeviceClient(const QDeviceClient&) = delete;
    QDeviceClient& operator=(const QDeviceClient&) = delete;

    // Loads the peer's schema into the mirror and brings the mirror objects in step with it; an
    // empty schema clears the client. New objects are refreshed by a queued task.
    void update(const QString& schema);
    // Removes every mirror object and marks the mirror and its children offline.
    void clear();
    // An item (view) added to every channel of the type on each update.
    void addConfigItem(const QString& type, const QString& item);
    // Objects whose peer-side name starts with the prefix are not mirrored, from now on.
    void addExcludedPrefix(const QString& prefix);
    // Replaces the excluded prefixes: the channel types ("video.", "audio." ...) the connection serves
    // itself. Mirrors of the newly excluded types go; those no longer excluded come with the next
    // update.
    void setChannelTypes(const QStringList& prefixes);
    QStringList channelTypes() const { return m_excludedPrefixes; }

    // A message from the peer for the object of that peer-side name: a notification is published to
    // the mirror object's subscribers. A message without the connection's user is refused (a command
    // with status 4), a command for an unknown object is cancelled, and a command for a known one is
    // not supported (status 9): the mirror's only provider is this client.
    void post(const QString& name, IfMsgBase* message);

    QString id() const { return m_id; }
    QString deviceId() const { return m_deviceId; }
    IfDeviceInfo* device() const { return m_device; }
    IfTaskQueue* taskQueue() const { return m_queue; }
    // Peer-side names of the current mirror objects, sorted.
    QStringList objectNames() const;
    bool hasObject(const QString& name) const;
    // The local registry name of a mirror object; empty when there is none.
    QString localName(const QString& name) const;
    int pendingRefreshCount() const { return m_pending.size(); }

private:
    struct Proxy
    {
        QString localName;
        std::unique_ptr<QObjectProxyObserverT<QString>> observer;
        // The mirror object itself, for publishing and refreshing; null when the lookup failed.
        IfObjectProxy* object = nullptr;
        Proxy();
        Proxy(Proxy&&) noexcept;
        Proxy& operator=(Proxy&&) noexcept;
        ~Proxy();
    };

    void msgFromObject(QString name, IfMsgBase* message);
    void cmdFromObject(QString name, IfCmdBase* command);
    void refresh();
    void createProxy(const QString& localName);
    void removeProxy(const QString& name);
    void applyConfigItems();
    bool isExcluded(const QString& name) const;
    QString peerName(const QString& localName) const;

    IfApp* const m_app;
    const QString m_id;
    const QString m_deviceId;
    IfDeviceInfo* m_device = nullptr;
    QDeviceClientObserver* const m_observer;
    IfTaskQueue* const m_queue;
    std::map<QString, Proxy> m_proxies;
    QCoreTask m_refreshTask;
    QStringList m_pending;
    QHash<QString, QStringList> m_configItems;
    QStringList m_excludedPrefixes;
};
