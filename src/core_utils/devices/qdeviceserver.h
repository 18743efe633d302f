#pragma once

#include "callbacks/qcorecallback.h"

#include <QtCore/QString>

#include <map>
#include <memory>
#include <mutex>

class IfApp;
class IfDeviceInfo;
class IfMsg;
class IfMsgBase;
class IfObjectManager;
class IfObjectProxy;
class IfTaskQueue;
class QDeviceServer;
class QPeerUser;

// The connection side of a device server (the command server): the boundary between this engine and
// its remote clients. Called on the server's queue.
//
// Contract for implementers: every command or notification that a client sends must be stamped with
// the user of the client's connection (qStampFromPeer with the connection's QPeerUser, qmsgorigin.h)
// before it is handed to QDeviceServer::post, which refuses a message without a user; a message
// stamped for another user must not be delivered at all. A notification given to msgFromObject may
// reach a client only through qApplyFilterForPeer with that client's user, and the schema a client
// gets is schemaFor of its user.
class QDeviceServerObserver
{
public:
    virtual ~QDeviceServerObserver() = default;
    // A notification that a served object published.
    virtual void msgFromObject(QDeviceServer* server, const QString& name, IfMsg* message) = 0;
    // The schema was (re)loaded: clients should be sent schemaFor their user again.
    virtual void schemaChanged(QDeviceServer* server) = 0;
};

// Offers one local device, with all its engine objects, to remote clients: subscribes to what every
// object of the device's schema publishes, hands it to the observer, delivers what clients send to
// the named objects, and rebuilds the set of objects when the device's schema changes. Construction,
// reloads and the observer calls run on the server's queue; post and the schema accessors may be
// called from any thread.
class QDeviceServer
{
public:
    QDeviceServer(QDeviceServerObserver* observer, IfDeviceInfo* device, IfApp* app, IfTaskQueue* queue);
    ~QDeviceServer();
    QDeviceServer(const QDeviceServer&) = delete;
    QDeviceServer& operator=(const QDeviceServer&) = delete;

    // Replaces the published objects by those of the schema; objects no longer listed are dropped.
    void loadSchema(const QString& deviceId, const QString& schema);

    // A client's command or notification for the named object. A message without a user is refused
    // (a command with status 4); for an unknown name a command ends with status 10.
    void post(const QString& name, IfMsgBase* message);

    // The schema as the user may see it; empty for a connection without a user.
    QString schemaFor(const QPeerUser& user) const;
    // The whole schema as last read.
    QString schema() const;
    QString deviceId() const;
    IfDeviceInfo* device() const { return m_device; }
    IfTaskQueue* taskQueue() const { return m_queue; }
    // Names of the published objects, sorted.
    QStringList objectNames() const;

private:
    // One per published object: carries the object's name to the notification handler.
    class Subscriber
    {
    public:
        Subscriber(QDeviceServer* server, const QString& name)
            : m_server(server)
            , m_name(name)
        {
        }
        void onMessage(IfUnknownObject* message) { m_server->msgFromObject(m_name, message); }

    private:
        QDeviceServer* const m_server;
        const QString m_name;
    };
    struct Published
    {
        IfObjectProxy* proxy = nullptr;
        std::unique_ptr<Subscriber> subscriber;
        Published();
        Published(Published&&) noexcept;
        Published& operator=(Published&&) noexcept;
        ~Published();
    };

    void deviceChanged(IfDeviceInfo* device, int flags);
    void reload();
    void msgFromObject(const QString& name, IfUnknownObject* message);

    IfApp* const m_app;
    IfObjectManager* const m_objects;
    IfDeviceInfo* m_device = nullptr;
    QCoreCallback m_deviceCallback;
    QCoreCallback m_msgCallback;
    QDeviceServerObserver* const m_observer;
    IfTaskQueue* const m_queue;
    // Guards the table and the schema against posts from other threads.
    mutable std::mutex m_mutex;
    std::map<QString, Published> m_published;
    QString m_schema;
    QString m_deviceId;
};
