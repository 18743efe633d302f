#include "qnetworkmanagerqt.h"

#include "platform/crash/crashstate.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "qassert.h"
#include "tasks/qcorefunction.h"
#include "tasks/qcoretaskscheduler2.h"
#include "tasks/qthreadjoin.h"
#include "qnetworksocketfactoryqt.h"

#include <QtCore/QDeadlineTimer>

namespace {

const QString Core = QStringLiteral("Core");
const QString Plugins = QStringLiteral("NetworkPlugins");

QString pluginName(IfNetworkPlugin* plugin) { return QString::fromLatin1(plugin->name()); }

} // namespace

QNetworkManagerQt::QNetworkManagerQt(IfApp* app, QObject* parent)
    : QThread(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("networkManagerQt"));
}

QNetworkManagerQt::~QNetworkManagerQt()
{
    Q_ASSERTL(m_state == StateDisconnected);
    // A thread left running cannot be deleted under it: its owners keep the manager, and one deleted
    // all the same ends the program rather than free the plugins' objects under their thread.
    if (isRunning() && !stop())
        qthreadjoin::endIfLeft(QStringLiteral("the destruction of the network manager"), m_app ? m_app->log() : nullptr);
    // QThread::wait is not a hand-over a thread checker sees: the members run() cleared at its end
    // reach the destructors below through the lock it cleared them under.
    std::lock_guard<std::mutex> lock(m_mutex);
}

bool QNetworkManagerQt::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfNetworkManager, IfUnknownInterface>(this, iid, out);
}

void QNetworkManagerQt::info(const QString& text, const QString& source)
{
    if (IfAppLog* log = m_app ? m_app->log() : nullptr)
        log->info(text, source.isEmpty() ? Plugins : source, Core);
}

void QNetworkManagerQt::warning(const QString& text)
{
    if (IfAppLog* log = m_app ? m_app->log() : nullptr)
        log->warning(text, Plugins, Core);
}

void QNetworkManagerQt::addPlugin(IfNetworkPlugin* plugin)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running)
            return;
        if (!Q_ASSERTL(plugin != 0))
            return;
        m_plugins.append(plugin);
    }
    info(QStringLiteral("Network plugin: %1 was added").arg(pluginName(plugin)));
}

void QNetworkManagerQt::removePlugin(IfNetworkPlugin* plugin)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running)
            return;
        if (!Q_ASSERTL(plugin != 0))
            return;
        if (!m_plugins.removeOne(plugin))
            return;
    }
    info(QStringLiteral("Network plugin: %1 was deleted").arg(pluginName(plugin)));
}

QList<IfNetworkPlugin*> QNetworkManagerQt::plugins() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugins;
}

void QNetworkManagerQt::setTls(const QNetworkTlsQt& tls)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tls = tls;
}

IfTaskScheduler* QNetworkManagerQt::scheduler() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scheduler;
}

void QNetworkManagerQt::start()
{
    if (isRunning())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Made here: Qt's TLS set-up runs once, on the controlling thread, not on the network thread.
    m_clientTls = m_tls.clientConfiguration();
    m_serverTls = m_tls.serverConfiguration();
    // Set before the thread exists, so that no plugin can slip in between.
    m_running = true;
    m_ready = false;
    QThread::start(QThread::InheritPriority);
    m_readyCondition.wait(lock, [this] { return m_ready; });
}

bool QNetworkManagerQt::stop()
{
    if (!isRunning()) {
        m_left = false;
        return true;
    }
    quit();
    // A plugin's task or exit holds the thread past the wait: the closing goes on without it.
    const bool ended = qthreadjoin::join(this, qMax(0, m_stopWaitMsec), QStringLiteral("Network thread"),
        [this] {
            const QList<IfNetworkPlugin*> list = plugins();
            QStringList pending;
            for (int k = m_exited.load(); k < list.size(); ++k)
                pending << pluginName(list[k]);
            return pending.join(QStringLiteral(", "));
        },
        m_app ? m_app->log() : nullptr);
    m_left = !ended;
    return ended;
}

void QNetworkManagerQt::run()
{
    // A stack overflow in this thread is reported too.
    crash::prepareThread();
    m_running = true;
    IfAppLog* log = m_app ? m_app->log() : nullptr;
    IfIoManager* registry = m_app ? m_app->ioManager() : nullptr;
    QList<IfNetworkPlugin*> list;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scheduler = new QCoreTaskScheduler2;
        m_function.reset(new QCoreFunction(m_scheduler));
        m_socketFactory.reset(
            new QNetworkSocketFactoryQt(log, registry, m_scheduler, m_tls.clientConfiguration()));
        m_serverFactory.reset(
            new QNetworkServerFactoryQt(log, registry, m_scheduler, m_tls.serverConfiguration()));
        list = m_plugins;
    }
    for (IfNetworkPlugin* plugin : qAsConst(list)) {
        plugin->init(m_scheduler, m_socketFactory.get(), m_serverFactory.get());
        info(QStringLiteral("Network plugin: %1 was initialized").arg(pluginName(plugin)));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready = true;
    }
    m_readyCondition.notify_all();

    exec();

    // A disconnection the closing gave up waiting for, and that the ending loop dropped unrun.
    if (m_disconnectLate.exchange(false) && m_state == StateConnected)
        disconnectAll();
    m_exited = 0;
    for (IfNetworkPlugin* plugin : qAsConst(list)) {
        plugin->exit();
        ++m_exited;
        info(QStringLiteral("Network plugin: %1 exited").arg(pluginName(plugin)));
    }
    QCoreTaskScheduler2* scheduler = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_serverFactory.reset();
        m_socketFactory.reset();
        m_function.reset();
        scheduler = m_scheduler;
        m_scheduler = nullptr;
    }
    // Pending tasks are released unrun; a caller waiting on one gives up.
    delete scheduler;
    m_running = false;
}

bool QNetworkManagerQt::connectAll()
{
    for (IfNetworkPlugin* plugin : plugins())
        plugin->connect();
    m_state = StateConnected;
    // A late disconnection queued before this one has run by now.
    m_disconnectLate = false;
    return true;
}

bool QNetworkManagerQt::disconnectAll()
{
    const QList<IfNetworkPlugin*> list = plugins();
    m_disconnected = 0;
    for (int k = list.size() - 1; k >= 0; --k) {
        list[k]->disconnect();
        ++m_disconnected;
    }
    m_state = StateDisconnected;
    m_disconnectLate = false;
    return true;
}

bool QNetworkManagerQt::connectPlugins()
{
    Q_ASSERTL(m_state == StateDisconnected);
    info(QStringLiteral("Connecting network plugins..."));
    // A thread that does not run would never take the work: waiting for it would hang.
    const bool ok = isRunning() && m_function && m_function->call(this, &QNetworkManagerQt::connectAll);
    if (ok)
        info(QStringLiteral("Network plugins connected sucessfully."));
    else
        warning(QStringLiteral("Connecting error !"));
    return ok;
}

bool QNetworkManagerQt::disconnectPlugins()
{
    Q_ASSERTL(m_state == StateConnected);
    info(QStringLiteral("Disconnecting network plugins ..."));
    bool late = false;
    m_disconnected = 0;
    const bool ok = isRunning() && m_function
        && m_function->callWithin(
            quint32(qMax(0, m_disconnectWaitMsec)), &late, this, &QNetworkManagerQt::disconnectAll);
    if (late) {
        // The thread owns the plugins' objects: they are left to it, and the closing goes on.
        m_disconnectLate = true;
        const QList<IfNetworkPlugin*> list = plugins();
        QStringList pending;
        for (int k = 0; k < list.size() - m_disconnected.load(); ++k)
            pending << pluginName(list[k]);
        warning(
            QStringLiteral("Network plugins not disconnected within %1 ms, left to the network thread: %2")
                .arg(m_disconnectWaitMsec)
                .arg(pending.join(QStringLiteral(", "))));
        return false;
    }
    if (ok)
        info(QStringLiteral("Network plugins disconnected sucessfully."));
    else
        warning(QStringLiteral("Disconnecting error !"));
    return ok;
}
