#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/iftask.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>
#include <memory>

class LocalSettingsInterface;
class QCoreTaskScheduler3;
class QGrovantGuiCaller;
class QGrovantHttpServer;
class ViewFactoryInterface;

// The layout HTTP server ("HuxPluginGrovant"): while the GUI is connected, a thread of its own
// ("grovantHttpServerThread") serves the server on the "httpPort" of the local settings group
// "grovant". The server listens only when that group's "enabled" is set (off by default: it drives
// the GUI without a login); its configuration view is "GrovantConfigView".
class QHuxPluginGrovant : public QObject, public HuxPluginInterface, public IfTaskSchedulerObserver
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginGrovant(QObject* parent = nullptr, const QString& deviceId = QStringLiteral("hux"));
    ~QHuxPluginGrovant() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    // Server thread.
    void started() override;
    void stopped() override;

    // For tests: the index page's file, the refused clients' drain time, the kept connections'
    // idle time, the first line's time, the client limit and the requests taken a turn, given to
    // each server made from now on.
    void setPageFile(const QString& path) { m_pageFile = path; }
    void setDrainTime(int ms) { m_drainMs = ms; }
    void setKeepAliveTime(int ms) { m_keepAliveMs = ms; }
    void setFirstLineTime(int ms) { m_firstLineMs = ms; }
    void setMaxClients(int count) { m_maxClients = count; }
    void setRequestsPerRead(int count) { m_requestsPerRead = count; }
    // Whether the server listens (between a connection and a disconnection).
    bool isListening() const;
    bool isServing() const;

public slots:
    void onConnectionStateChanged(bool connected);

private:
    void logInfo(const QString& text);
    void logWarning(const QString& text);

    QString m_deviceId;
    HuxInterface* m_app = nullptr;
    std::unique_ptr<QGrovantGuiCaller> m_gui;
    std::unique_ptr<QCoreTaskScheduler3> m_thread;
    std::unique_ptr<ViewFactoryInterface> m_factory;
    bool m_factoryAdded = false;
    // Made and used on the server thread.
    std::unique_ptr<LocalSettingsInterface> m_settings;
    QGrovantHttpServer* m_server = nullptr;
    std::atomic<bool> m_listening { false };
    QString m_pageFile;
    int m_drainMs = 0;
    int m_keepAliveMs = 0;
    int m_firstLineMs = 0;
    int m_maxClients = 0;
    int m_requestsPerRead = 0;
};
