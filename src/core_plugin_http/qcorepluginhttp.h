#pragma once

#include "http/qhttpmessages.h"
#include "httphandler.h"
#include "ifhttpserver.h"
#include "interfaces/ifplugin.h"
#include "qhttpserverstate.h"

#include <QtCore/QList>

#include <memory>

class IfApp;
class QHttpServer;
class QObjectProxyObserver;

// The engine plugin "HttpServer": keeps the HTTP server's configuration in the settings group
// "HttpConfig", publishes it as a configuration item of the local device, answers the
// "HttpGetConfiguration" and "HttpSetConfiguration" commands sent to it, and runs the server thread.
class QCorePluginHttp : public IfPlugin, public IfHttpServer
{
public:
    // factory picks the request handler of every complete request.
    explicit QCorePluginHttp(const QString& deviceId, HttpHandlerFactory factory = createRequestHandler);
    // Stops a running server: its thread writes into this plugin's state record.
    ~QCorePluginHttp() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString name() const override { return QStringLiteral("HttpServer"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override;
    void save() override;
    void stop() override { }
    void exit() override;

    void getConfiguration(int key, IfHttpGetConfiguration* command);
    void setConfiguration(int key, IfHttpSetConfiguration* command);

    QHttpConfigData loadConfiguration() const;
    // Whether the file took it; else *refusal (if given) says why.
    bool saveConfiguration(const QHttpConfigData& config, QString* refusal = nullptr);
    // True when the new server listens; false without listening for a port outside 1 to 65535.
    bool startServer(const QHttpConfigData& config);
    static bool isPort(int port);
    void stopServer();

    QString deviceId() const { return m_deviceId; }
    QHttpServerState& state() { return m_state; }
    // The running server, null while stopped.
    QHttpServer* server() const { return m_server.get(); }
    QObjectProxyObserver* proxy() const { return m_proxy.get(); }

private:
    QString m_name = "HttpServer";
    QString m_deviceId;
    IfApp* m_app = nullptr;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    std::unique_ptr<QHttpServer> m_server;
    QList<QHttpServer*> m_leftServers;
    QHttpServerState m_state;
    HttpHandlerFactory m_factory;
};
