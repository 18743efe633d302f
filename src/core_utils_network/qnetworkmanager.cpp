#include "qnetworkmanager.h"

#include "platform/crash/crashstate.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifsystemwatchdog.h"
#include "qassert.h"
#include "tasks/qthreadjoin.h"

#include <QtCore/QDeadlineTimer>

#include <boost/asio/post.hpp>

namespace {

IfAppLog* appLog(IfApp* app) { return app ? app->log() : nullptr; }
IfIoManager* appRegistry(IfApp* app) { return app ? app->ioManager() : nullptr; }

const QString Core = QStringLiteral("Core");
const QString Plugins = QStringLiteral("NetworkPlugins");

} // namespace

QNetworkManager::QNetworkManager(IfApp* app, QObject* parent)
    : QThread(parent)
    , m_app(app)
    , m_scheduler(m_io)
    , m_function(&m_scheduler)
    , m_pluginFunction(&m_scheduler)
    , m_socketFactory(appLog(app), appRegistry(app), &m_scheduler, m_io)
    , m_serverFactory(appLog(app), appRegistry(app), &m_scheduler, m_io)
{
    setObjectName(QStringLiteral("networkManager"));
}

void QNetworkManager::setTls(const QNetworkTls& tls)
{
    m_socketFactory.setTls(tls);
    m_serverFactory.setTls(tls);
}

QNetworkManager::~QNetworkManager()
{
    {
        // The network thread wrote them under the lock; its end is a hand-over inside Qt.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        Q_ASSERTL(m_state==StateDisconnected);
        Q_ASSERTL(!m_started);
    }
    // A thread left running cannot be deleted under it: its owners keep the manager, and one deleted
    // all the same ends the program rather than free the plugins' objects under their thread.
    if (isRunning() && !stop())
        qthreadjoin::endIfLeft(QStringLiteral("the destruction of the network manager"), appLog(m_app));
}

bool QNetworkManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfNetworkManager, IfUnknownInterface>(this, iid, out);
}

void QNetworkManager::info(const QString& text, const QString& source)
{
    if (IfAppLog* log = appLog(m_app))
        log->info(text, source, Core);
}

void QNetworkManager::addPlugin(IfNetworkPlugin* plugin)
{
    bool started = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!Q_ASSERTL(plugin != 0))
            return;
        m_plugins.append(plugin);
        started = m_started;
    }
    // Waited for outside the lock: the work on the network thread takes it too.
    if (started)
        m_pluginFunction.call(this, &QNetworkManager::initPlugin, plugin);
}

void QNetworkManager::removePlugin(IfNetworkPlugin* plugin)
{
    bool started = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!Q_ASSERTL(plugin != 0))
            return;
        if (!Q_VERIFY(m_plugins.removeOne(plugin)))
            return;
        started = m_started;
    }
    if (started)
        m_pluginFunction.call(this, &QNetworkManager::exitPlugin, plugin);
}

bool QNetworkManager::initPlugin(IfNetworkPlugin* plugin)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    plugin->init(&m_scheduler, &m_socketFactory, &m_serverFactory);
    info(QStringLiteral("Network plugin was initialized"), QString::fromLatin1(plugin->name()));
    if (m_state == StateConnected)
        plugin->connect();
    return true;
}

bool QNetworkManager::exitPlugin(IfNetworkPlugin* plugin)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_state == StateConnected)
        plugin->disconnect();
    info(QStringLiteral("Network plugin exited"), QString::fromLatin1(plugin->name()));
    plugin->exit();
    return true;
}

void QNetworkManager::start()
{
    if (isRunning())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_startedNames.clear();
        for (IfNetworkPlugin* plugin : qAsConst(m_plugins))
            m_startedNames << QString::fromLatin1(plugin->name());
    }
    m_exited = 0;
    QThread::start(QThread::InheritPriority);
    m_function.call(this, &QNetworkManager::isStartedCheck);
}

bool QNetworkManager::stop()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_started = false;
        m_scheduler.clear();
        // Plugins still connected keep their sockets' reads and their timers, and the loop would never
        // run out of work: an end that comes without the engine's disconnection (the watchdog's, over
        // a GUI thread a frozen X server holds before it disconnects) disconnects them there first.
        if (m_state == StateConnected && isRunning())
            boost::asio::post(m_io, [this] { disconnectAll(); });
        m_work.reset();
    }
    m_left = false;
    // A handler or a plugin's exit holds the thread past the wait: the end goes on without it.
    if (!qthreadjoin::join(this, qMax(0, m_stopWaitMsec), QStringLiteral("Network thread"),
            [this] { return m_startedNames.mid(m_exited.load()).join(QStringLiteral(", ")); }, appLog(m_app))) {
        m_left = true;
        return false;
    }
    // QThread::wait of an ended thread orders nothing that ThreadSanitizer sees (the hand-over is
    // inside Qt); the plugins' exit ran under this lock, so taking it orders their clean-up before
    // what the caller does next (deleting them).
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return true;
}

void QNetworkManager::run()
{
    // A stack overflow in this thread is reported too.
    crash::prepareThread();
    IfSystemWatchdog* watchdog = m_app ? m_app->watchdog() : nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_started = true;
        if (watchdog)
            watchdog->addThread(&m_scheduler, QStringLiteral("Network thread"), 10);
        m_io.restart();
        m_work.reset(new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(m_io.get_executor()));
        const QList<IfNetworkPlugin*> plugins = m_plugins;
        for (IfNetworkPlugin* plugin : plugins)
            initPlugin(plugin);
    }
    boost::system::error_code error;
    m_io.run(error);
    if (error)
        info(QString::fromLocal8Bit(error.message().c_str()), Plugins);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_started = false;
        const QList<IfNetworkPlugin*> plugins = m_plugins;
        for (IfNetworkPlugin* plugin : plugins) {
            exitPlugin(plugin);
            ++m_exited;
        }
    }
    if (watchdog)
        watchdog->removeThread(&m_scheduler);
}

bool QNetworkManager::connectAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (IfNetworkPlugin* plugin : qAsConst(m_plugins)) {
        plugin->connect();
        info(QStringLiteral("Network plugin connected"), QString::fromLatin1(plugin->name()));
    }
    m_state = StateConnected;
    return true;
}

bool QNetworkManager::disconnectAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int k = m_plugins.size() - 1; k >= 0; --k) {
        m_plugins[k]->disconnect();
        info(QStringLiteral("Network plugin was disconnected"), QString::fromLatin1(m_plugins[k]->name()));
    }
    m_state = StateDisconnected;
    return true;
}

bool QNetworkManager::connectPlugins()
{
    Q_ASSERTL(m_state == StateDisconnected);
    info(QStringLiteral("Connecting network plugins..."), Plugins);
    // A thread that does not run would never take the work: waiting for it would hang.
    const bool ok = isRunning() && m_function.call(this, &QNetworkManager::connectAll);
    info(ok ? QStringLiteral("Network plugins connected sucessfully.") : QStringLiteral("Connecting error !"), Plugins);
    return ok;
}

bool QNetworkManager::disconnectPlugins()
{
    Q_ASSERTL(m_state == StateConnected);
    info(QStringLiteral("Disconnecting network plugins ..."), Plugins);
    const bool ok = isRunning() && m_function.call(this, &QNetworkManager::disconnectAll);
    info(ok ? QStringLiteral("Network plugins disconnected sucessfully.") : QStringLiteral("Disconnecting error !"),
        Plugins);
    return ok;
}
