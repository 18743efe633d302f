#pragma once

// The central server for tests: a second engine on its own network thread with the command server
// on 127.0.0.1 at a free port, serving the device "centralServer" (or the one it is given). Its
// "object.dvrs" is the real server list in its database form: QDvrManager's QDvrStorageDatabase,
// driven by the "Database" double (FakeDatabaseHost, an SQLite file in a temporary folder) whose
// scheduler a thread of the fake drains, so active servers keep their type as on a real central
// server. Its "object.events" posts DvrEventNotify when told. Accounts carry real users and groups,
// sent to the client as the login status's userData. Link core_utils_network and core_plugin_dvrs to
// use it.

#include "dvrevents/qdvreventsmessages.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "fakeapp.h"
#include "fakeconnectionmanager.h"
#include "fakedatabasehost.h"
#include "fakelog.h"
#include "general/qchannelstatemessages.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "qbinio.h"
#include "qblockedusers.h"
#include "qcmdserver.h"
#include "tasks/qcmdwait.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcorepluginmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "qdvrmanager.h"
#include "objects/qiomanager.h"
#include "qnetworkmanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "quserex.h"
#include "servermanagerclient/qservermanagerclientmessages.h"
#include "users/quserrecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class FakeCentralServer
{
public:
    // One login the server knows.
    struct Account
    {
        QString password; // empty: domain logins only
        bool domain = false; // accepted by a domain login under this name
        bool blocked = false; // refused with "user blocked" after a good login
        QUserData user;
        QUserGroupData group;
    };

    // The command server of the engine: logins are checked against the accounts.
    class Server : public QCmdServer
    {
    public:
        Server(IfApp* app, FakeCentralServer* owner)
            : QCmdServer(app, owner->m_id, QStringLiteral("object.ces.cmdServer"))
            , m_owner(owner)
        {
            // The central server hands its recorders' accounts to the workstations that log in.
            setHidesResponsePasswords(false);
        }
        bool authorize(quint32, const QAuthCredentials& credentials, IfUserEx** user,
            QNetLoginStatusData* data) override
        {
            Account account;
            {
                std::lock_guard<std::mutex> lock(m_owner->m_mutex);
                ++m_owner->m_authorizeCalls;
                m_owner->m_lastAuthType = credentials.authType;
                const auto it = m_owner->m_accounts.constFind(credentials.login);
                if (it == m_owner->m_accounts.constEnd())
                    return false;
                account = *it;
            }
            if (credentials.authType == 0 && (account.password.isEmpty() || account.password != credentials.password))
                return false;
            if (credentials.authType == 1 && !account.domain)
                return false;
            if (credentials.authType != 0 && credentials.authType != 1)
                return false;
            if (account.blocked && blockedUsers()) {
                QNetBlockedUser blockade;
                blockade.login = credentials.login;
                blockade.blockEndTime = m_owner->m_now.load() + 3600000;
                blockedUsers()->block(blockade);
            }
            QUserEx* made = nullptr;
            if (!createUser(account.user, account.group, &made))
                return false;
            *user = made;
            data->message = QStringLiteral("welcome ") + credentials.login;
            data->userData = FakeCentralServer::userData(account.user, account.group);
            return true;
        }

    private:
        FakeCentralServer* const m_owner;
    };

    // deviceId: the device the engine serves; a recorder hosting an engine serves "kols".
    explicit FakeCentralServer(const QString& deviceId = QStringLiteral("centralServer"))
        : m_id(deviceId)
    {
        m_settings.setRoot(m_dir.path());
        m_app.setName(m_id);
        m_app.setLog(&m_log);
        m_app.setIoManager(&m_io);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setConnectionManager(&m_connections);
        registerGeneralMessages(&m_io);
        registerChannelStateMessages(&m_io);
        registerCmdServerMessages(&m_io);
        registerDvrEventsMessages(&m_io);
        m_io.init(&m_app);
        m_objects.registerObject(QStringLiteral("object"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_network.reset(new QNetworkManager(&m_app));
        m_app.setNetwork(m_network.get());
        // The list and the command server share the network thread: one queue, as on a real server.
        m_app.setMainThread(m_network->scheduler());
        m_devices.reset(new QDeviceManager(m_network->scheduler(), &m_objects, nullptr));
        m_app.setDevices(m_devices.get());
        IfDeviceInfo* created = nullptr;
        m_devices->device(m_id, &created);
        m_device = QIfPtr<IfDeviceInfo>::adopt(created);
        if (m_device)
            m_device->addConfigItem(QString(), QStringLiteral("object.events"), QString(), QString(), QString());
        // The list's manager with the database choice finds the host plugin "Database" and hands it
        // the storage; the host owns it from then on and starts it on its scheduler. All of it lives
        // on the pump thread, which drains that scheduler: the SQLite connection is made, used and
        // closed there alone. The host's clock never moves: only queued work runs (the start, then
        // the list's commands), the storage's offline check stays due. The constructor waits for the
        // start, so "object.dvrs" answers from the first command on.
        m_pumping = true;
        std::promise<void> started;
        std::future<void> up = started.get_future();
        m_pump = std::thread([this, &started] {
            std::unique_ptr<QCorePluginManager> plugins(new QCorePluginManager(&m_app));
            plugins->addObject(new QDvrManager(m_id, false));
            FakeDatabaseHost* host = new FakeDatabaseHost(m_dir.filePath(QStringLiteral("central.db")));
            plugins->addObject(host);
            m_app.setPlugins(plugins.get());
            plugins->init(m_dir.filePath(QStringLiteral("no-plugins")));
            plugins->start();
            host->clock().runPending();
            started.set_value();
            while (m_pumping.load()) {
                if (host->clock().runPending() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            plugins->stop();
            plugins->exit();
        });
        up.wait();
        m_server.reset(new Server(&m_app, this));
        m_server->setClock([this] { return m_now.load(); });
    }

    ~FakeCentralServer()
    {
        stop();
        stopList();
    }

    // Listens on 127.0.0.1 at a free port; false when it could not.
    bool start()
    {
        if (m_started)
            return port() != 0;
        IfSettings* raw = nullptr;
        m_connections.connect(QStringLiteral("central"), QStringLiteral("admin"), QString());
        if (!m_settings.globalGroupForConnection(QStringLiteral("object_ces_cmdServer"), &raw) || !raw)
            return false;
        const QIfPtr<IfSettings> group = QIfPtr<IfSettings>::adopt(raw);
        group->setValue(QStringLiteral("interface"), QStringLiteral("127.0.0.1"));
        group->setValue(QStringLiteral("port"), 0);
        m_network->addPlugin(m_server.get());
        m_network->start();
        m_network->connectPlugins();
        m_started = true;
        return port() != 0;
    }

    void stop()
    {
        if (!m_started)
            return;
        m_started = false;
        m_network->disconnectPlugins();
        m_network->stop();
        m_network->removePlugin(m_server.get());
        m_connections.disconnect();
        stopList();
    }

    quint16 port() const { return m_server ? m_server->boundPort() : 0; }
    QString address() const { return QStringLiteral("127.0.0.1"); }
    FakeLog& log() { return m_log; }
    FakeApp* app() { return &m_app; }
    QIoManager* io() { return &m_io; }
    int authorizeCalls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_authorizeCalls;
    }
    // The command server's clock (ms since the epoch): failed logins back off, blockades end by it.
    void advanceClock(qint64 msec) { m_now += msec; }
    int lastAuthType() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastAuthType;
    }

    // The login status's userData of an account: qCompress of the user record then the group record.
    static QByteArray userData(const QUserData& user, const QUserGroupData& group)
    {
        return qCompress(QBinIoWriter::toBytes(user) + QBinIoWriter::toBytes(group));
    }

    void addAccount(const QString& login, const Account& account)
    {
        Account stored = account;
        stored.user.login = login;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accounts.insert(login, stored);
    }
    // An administrator of "centralServer": full rights there and on every server.
    Account administrator(const QString& password)
    {
        Account account;
        account.password = password;
        account.group.id = 1;
        account.group.name = QStringLiteral("Administrators");
        QUserDeviceData central;
        central.device = m_id;
        central.admin = true;
        central.defaultRights = false;
        account.group.devices << central;
        account.user.groupId = 1;
        return account;
    }
    // A user with the rights on one server only (administrator there), none elsewhere.
    Account serverUser(const QString& password, const QString& dvrId)
    {
        Account account;
        account.password = password;
        account.group.id = 2;
        account.group.name = QStringLiteral("Operators ") + dvrId;
        QUserDeviceData server;
        server.device = dvrId;
        server.admin = true;
        server.defaultRights = false;
        account.group.devices << server;
        account.user.groupId = 2;
        return account;
    }

    // Ends every client connection, as a failing network would.
    void drop()
    {
        QCoreFunction function(m_network->scheduler());
        function.call(this, &FakeCentralServer::dropOnThread);
    }

    // One more object of the device "centralServer" that clients mirror (call before start()); a
    // test binds its own handler under "<object>..centralServer" on app()->objects(). With a view
    // type the item is also an entry of the device's configuration tree, as a real server announces
    // its users object ("UserManagerView" under the category, "general" when empty).
    void addDeviceObject(const QString& object, const QString& view = QString(), const QString& name = QString(),
        const QString& category = QString())
    {
        if (m_device)
            m_device->addConfigItem(view, object, name, QString(), category);
    }

    // A child device "subdevice.<localName>.centralServer" with one object (call before start()), as a
    // server announces the devices an integration makes (a fire-alarm panel of its Polon integration);
    // clients mirror it with the server's device. A test binds its own handler under
    // "<object>..<child id>" on app()->objects(). The child's id; empty when it could not be added.
    QString addChildDeviceObject(const QString& localName, const QString& object)
    {
        const QString id = QStringLiteral("subdevice.") + localName + QStringLiteral(".") + m_id;
        IfDeviceInfo* child = nullptr;
        if (!m_device || !m_device->addChild(id) || !m_device->child(id, &child) || !child)
            return QString();
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(child);
        held->addConfigItem(QString(), object, QString(), QString(), QString());
        return id;
    }

    // Posts a DvrEventNotify on "object.events..centralServer" (passed on to logged-in clients).
    bool postEvent(const QDvrEvent& event)
    {
        IfDvrEventNotify* raw = nullptr;
        if (!m_io.create(&raw) || !raw)
            return false;
        const QIfPtr<IfDvrEventNotify> msg = QIfPtr<IfDvrEventNotify>::adopt(raw);
        msg->data().event = event;
        IfObjectProxy* proxy = nullptr;
        if (!m_objects.object(QStringLiteral("object.events..") + m_id, &proxy) || !proxy)
            return false;
        const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
        return held->post(msg.get());
    }

    // Sends a command made inside the server (no user: it passes every check) to its "object.dvrs"
    // and waits for it; the final status.
    int send(IfCmdBase* cmd)
    {
        IfObjectProxy* proxy = nullptr;
        if (!cmd || !m_objects.object(QStringLiteral("object.dvrs..") + m_id, &proxy) || !proxy)
            return IfCmdBase::Cancelled;
        const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
        held->send(cmd);
        QCmdWait::execute(cmd, nullptr, 10000, true);
        return cmd->state();
    }
    template <class I> QIfPtr<I> make()
    {
        I* raw = nullptr;
        if (!m_io.create(&raw))
            return QIfPtr<I>();
        return QIfPtr<I>::adopt(raw);
    }
    int addGroup(const QString& id, const QString& parent, const QString& name)
    {
        const QIfPtr<IfDvrAddGroup> cmd = make<IfDvrAddGroup>();
        if (!cmd)
            return IfCmdBase::Cancelled;
        cmd->req().groupId = id;
        cmd->req().parentId = parent;
        cmd->req().name = name;
        return send(cmd.get());
    }
    int addServer(const QString& group, const QDvrInfo& info)
    {
        const QIfPtr<IfDvrAdd> cmd = make<IfDvrAdd>();
        if (!cmd)
            return IfCmdBase::Cancelled;
        cmd->req().groupId = group;
        cmd->req().dvr = info;
        return send(cmd.get());
    }
    int setServer(const QDvrEditData& data)
    {
        const QIfPtr<IfDvrSet> cmd = make<IfDvrSet>();
        if (!cmd)
            return IfCmdBase::Cancelled;
        cmd->req().data = data;
        return send(cmd.get());
    }

private:
    // Ends the list: the pump thread stops and exits the list's plugins.
    void stopList()
    {
        if (!m_pump.joinable())
            return;
        m_pumping = false;
        m_pump.join();
        m_app.setPlugins(nullptr);
    }

    bool dropOnThread()
    {
        for (IfCmdSocket* socket : m_server->loggedSockets()) {
            socket->abort();
            socket->release();
        }
        return true;
    }

    const QString m_id;
    mutable std::mutex m_mutex;
    QHash<QString, Account> m_accounts;
    int m_authorizeCalls = 0;
    int m_lastAuthType = -1;
    QTemporaryDir m_dir;
    FakeApp m_app;
    FakeLog m_log;
    QIoManager m_io;
    QCoreObjectManager m_objects;
    QCoreSettingsManager m_settings;
    FakeConnectionManager m_connections { &m_settings };
    std::unique_ptr<QNetworkManager> m_network;
    std::unique_ptr<QDeviceManager> m_devices;
    QIfPtr<IfDeviceInfo> m_device;
    std::atomic<bool> m_pumping { false };
    std::thread m_pump;
    std::unique_ptr<Server> m_server;
    bool m_started = false;
    std::atomic<qint64> m_now { 1700000000000 };
};
