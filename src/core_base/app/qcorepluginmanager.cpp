#include "app/qcorepluginmanager.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifplugin.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

#include <memory>

namespace {

const QString Category = QStringLiteral("Core");

// A library anybody else may rewrite could carry foreign code into the engine.
bool isWritableByOthers(const QFileInfo& info) { return info.permission(QFileDevice::WriteOther); }

} // namespace

QCorePluginManager::QCorePluginManager(IfApp* app)
    : m_app(app)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return timer->elapsed(); };
}

QCorePluginManager::~QCorePluginManager() = default;

QString QCorePluginManager::pluginFolder(const QString& appFolder)
{
    return appFolder + QStringLiteral("/coreplugins");
}

void QCorePluginManager::setClock(Clock clock)
{
    if (clock)
        m_clock = std::move(clock);
}

bool QCorePluginManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPluginManager, IfUnknownInterface>(this, iid, out);
}

bool QCorePluginManager::addObject(IfPlugin* plugin)
{
    if (!plugin)
        return false;
    const QString name = plugin->name();
    if (m_busy || m_plugins.contains(name))
        return false;
    m_order.append(name);
    m_plugins.insert(name, plugin);
    return true;
}

QStringList QCorePluginManager::names() const { return m_plugins.keys(); }

bool QCorePluginManager::object(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    for (const QString& name : qAsConst(m_order)) {
        *out = nullptr;
        if (object(name, iid, out))
            return true;
    }
    *out = nullptr;
    return false;
}

bool QCorePluginManager::object(const QString& name, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    IfPlugin* found = m_plugins.value(name, nullptr);
    if (!found) {
        *out = nullptr;
        return false;
    }
    return found->queryInterface(iid, out);
}

IfPlugin* QCorePluginManager::plugin(const QString& name) { return m_plugins.value(name, nullptr); }

IfPlugin* QCorePluginManager::pluginInterface(const QString& name) const
{
    IfPlugin* stored = m_plugins.value(name, nullptr);
    IfPlugin* plugin = nullptr;
    if (!stored || !stored->query(&plugin))
        return nullptr;
    return plugin;
}

void QCorePluginManager::init(const QString& pluginPath)
{
    m_busy = true;
    if (!pluginPath.isEmpty())
        loadLibraries(pluginPath);

    for (const QString& name : QStringList(m_order)) {
        IfPlugin* plugin = pluginInterface(name);
        if (!plugin) {
            warning(QStringLiteral("IfPlugin interface not found"), name);
            continue;
        }
        restartClock();
        if (plugin->init(m_app, pluginPath))
            info(QStringLiteral("Plugin was successfully loaded"), name);
        else
            warning(QStringLiteral("Plugin could not be initialized"), name);
        logTiming("initialization", name);
    }
}

void QCorePluginManager::loadLibraries(const QString& pluginPath)
{
    QDir folder(pluginPath);
    const QFileInfo folderInfo(folder.absolutePath());
    if (folderInfo.exists() && isWritableByOthers(folderInfo)) {
        warning(QStringLiteral("Unable to load plugin"), folderInfo.absoluteFilePath());
        return;
    }
    const QFileInfoList files = folder.entryInfoList(
        QStringList { QStringLiteral("*plugin*") }, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.isSymLink() || !file.isFile() || !QLibrary::isLibrary(file.fileName()))
            continue;
        loadLibrary(file.absoluteFilePath());
    }
}

void QCorePluginManager::loadLibrary(const QString& filePath)
{
    const QString fileName = QFileInfo(filePath).fileName();
    if (isWritableByOthers(QFileInfo(filePath))) {
        warning(QStringLiteral("Unable to load plugin"), fileName);
        return;
    }
    auto* library = new QLibrary(filePath);
    auto discard = [library] {
        library->unload();
        delete library;
    };

    auto entry = library->load() ? reinterpret_cast<QPluginObjectFunction>(library->resolve("pluginObject"))
                                 : nullptr;
    if (!entry) {
        discard();
        warning(QStringLiteral("Unable to load plugin"), fileName);
        return;
    }
    IfPlugin* plugin = entry();
    if (!plugin) {
        discard();
        warning(QStringLiteral("IfPlugin object not found"), fileName);
        return;
    }
    // A copy of our own: the plugin's text may live in the library, which can be unloaded before the
    // name goes.
    const QString reported = plugin->name();
    const QString name(reported.constData(), reported.size());
    if (m_plugins.contains(name)) {
        // Its code goes with the library, so the refused object goes first.
        plugin->destroy();
        discard();
        warning(QStringLiteral("Can't add plugin"), fileName);
        return;
    }
    m_order.append(name);
    m_plugins.insert(name, plugin);
    m_libraries.append(library);
    info(QStringLiteral("Plugin was successfully loaded"), fileName);
}

void QCorePluginManager::runStage(bool reverse, const char* word, void (IfPlugin::*stage)())
{
    const QStringList names = m_order;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(reverse ? names.size() - 1 - i : i);
        IfPlugin* plugin = pluginInterface(name);
        if (!plugin)
            continue;
        restartClock();
        (plugin->*stage)();
        logTiming(word, name);
    }
}

void QCorePluginManager::start() { runStage(false, "start", &IfPlugin::start); }

void QCorePluginManager::load() { runStage(false, "load", &IfPlugin::load); }

void QCorePluginManager::save() { runStage(true, "save", &IfPlugin::save); }

void QCorePluginManager::stop() { runStage(true, "stop", &IfPlugin::stop); }

void QCorePluginManager::exit()
{
    const QStringList names = m_order;
    for (int i = names.size() - 1; i >= 0; --i) {
        const QString& name = names.at(i);
        info(QStringLiteral("Plugin exiting"), name);
        IfPlugin* plugin = pluginInterface(name);
        if (!plugin)
            continue;
        restartClock();
        plugin->exit();
        info(QStringLiteral("Plugin exited"), name);
        logTiming("exit", name);
    }
    for (int i = names.size() - 1; i >= 0; --i) {
        const QString& name = names.at(i);
        info(QStringLiteral("Deleting plugin"), name);
        if (IfPlugin* plugin = pluginInterface(name))
            plugin->destroy();
    }
    m_plugins.clear();
    m_order.clear();

    for (QLibrary* library : qAsConst(m_libraries)) {
        info(QStringLiteral("Unloading plugin"), QFileInfo(library->fileName()).fileName());
        if (library->isLoaded())
            library->unload();
        delete library;
    }
    m_libraries.clear();
    m_busy = false;
}

void QCorePluginManager::restartClock() { m_started = m_clock(); }

void QCorePluginManager::logTiming(const char* word, const QString& name)
{
    const qint64 elapsed = m_clock() - m_started;
    if (elapsed <= SlowCallMsec)
        return;
    warning(QStringLiteral("Plugin %1 took %2.%3s")
                .arg(QLatin1String(word), QString::number(elapsed / 1000))
                .arg(elapsed % 1000, 3, 10, QLatin1Char('0')),
        name);
}

void QCorePluginManager::info(const QString& text, const QString& source)
{
    if (IfAppLog* log = m_app ? m_app->log() : nullptr)
        log->info(text, source, Category);
}

void QCorePluginManager::warning(const QString& text, const QString& source)
{
    if (IfAppLog* log = m_app ? m_app->log() : nullptr)
        log->warning(text, source, Category);
}
