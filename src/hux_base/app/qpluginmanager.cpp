#include "app/qpluginmanager.h"

#include "interfaces/apploginterface.h"
#include "interfaces/huxplugininterface.h"
#include "qassert.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QPluginLoader>
#include <QtCore/QPointer>

namespace {
bool isWritableByOthers(const QFileInfo& info) { return info.permission(QFileDevice::WriteOther); }
} // namespace

QPluginManager::QPluginManager(QObject* parent)
    : QObject(parent)
{
}

QPluginManager::~QPluginManager() = default;

bool QPluginManager::add(QObject* object) { return add(object ? object->objectName() : QString(), object); }

bool QPluginManager::add(const QString& name, QObject* object)
{
    if (!Q_ASSERTL(object) || !Q_ASSERTL(!name.isEmpty()) || !Q_ASSERTL(!m_plugins.contains(name)))
        return false;
    object->setParent(this);
    m_plugins.insert(name, object);
    m_order.append(name);
    return true;
}

bool QPluginManager::remove(const QString& name)
{
    const auto it = m_plugins.find(name);
    if (it == m_plugins.end())
        return false;
    QObject* object = it.value();
    m_plugins.erase(it);
    m_order.removeAll(name);
    if (object) {
        m_loaded.removeAll(object);
        delete object;
    }
    return true;
}

QObject* QPluginManager::object(const QString& name) const { return m_plugins.value(name); }

bool QPluginManager::isRegistered(const QString& name) const { return m_plugins.value(name) != nullptr; }

void QPluginManager::load(const QString& pluginFolder, HuxInterface* owner)
{
    const QStringList builtIn = m_order;
    for (const QString& name : builtIn) {
        QObject* object = m_plugins.value(name);
        auto* plugin = qobject_cast<HuxPluginInterface*>(object);
        if (plugin && !plugin->initialize(pluginFolder, owner))
            warning(QStringLiteral("Unable to initialize plugin"), name);
        else
            info(QStringLiteral("Plugin was successfully loaded"), name);
    }
    if (pluginFolder.isEmpty())
        return;
    QDir folder(pluginFolder);
    const QFileInfo folderInfo(folder.absolutePath());
    if (!folderInfo.isDir())
        return;
    if (isWritableByOthers(folderInfo)) {
        warning(QStringLiteral("Unable to load plugin"), folderInfo.absoluteFilePath());
        return;
    }
    const QFileInfoList files = folder.entryInfoList(QStringList { QStringLiteral("*plugin*") },
        QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.isSymLink() || !file.isFile() || !QLibrary::isLibrary(file.fileName()))
            continue;
        loadLibrary(file.absoluteFilePath(), pluginFolder, owner);
    }
}

void QPluginManager::loadLibrary(const QString& path, const QString& pluginFolder, HuxInterface* owner)
{
    const QString fileName = QFileInfo(path).fileName();
    if (isWritableByOthers(QFileInfo(path))) {
        warning(QStringLiteral("Unable to load plugin"), fileName);
        return;
    }
    QPluginLoader loader(path);
    QObject* component = loader.instance();
    if (!component) {
        warning(QStringLiteral("Unable to load plugin"), fileName);
        return;
    }
    // A copy of our own: the name's text may live in the library.
    const QString reported = component->objectName();
    const QString name(reported.constData(), reported.size());
    if (name.isEmpty() || m_plugins.contains(name)) {
        warning(QStringLiteral("Unable to add plugin"), name.isEmpty() ? fileName : name);
        // Its code goes with the library, so the refused object goes first.
        delete component;
        loader.unload();
        return;
    }
    add(name, component);
    auto* plugin = qobject_cast<HuxPluginInterface*>(component);
    if (plugin && !plugin->initialize(pluginFolder, owner)) {
        warning(QStringLiteral("Unable to initialize plugin"), name);
        remove(name);
        loader.unload();
        return;
    }
    info(QStringLiteral("Plugin was successfully loaded"), name);
    m_loaded.append(component);
}

void QPluginManager::exitAll()
{
    for (int i = m_loaded.size() - 1; i >= 0; --i) {
        QObject* object = m_loaded.at(i);
        const QString name = object->objectName();
        for (auto it = m_plugins.begin(); it != m_plugins.end(); ++it) {
            if (it.value() == object) {
                m_order.removeAll(it.key());
                m_plugins.erase(it);
                break;
            }
        }
        if (auto* plugin = qobject_cast<HuxPluginInterface*>(object)) {
            plugin->exit();
            info(QStringLiteral("Plugin exited"), name);
        }
        delete object;
    }
    m_loaded.clear();
    const QStringList order = m_order;
    for (int i = order.size() - 1; i >= 0; --i) {
        QObject* object = m_plugins.value(order.at(i));
        if (!object)
            continue;
        if (auto* plugin = qobject_cast<HuxPluginInterface*>(object)) {
            plugin->exit();
            info(QStringLiteral("Plugin exited"), object->objectName());
        }
        delete object;
    }
    m_plugins.clear();
    m_order.clear();
}

void QPluginManager::info(const QString& text, const QString& argument)
{
    if (m_log)
        m_log->info(text, argument);
}

void QPluginManager::warning(const QString& text, const QString& argument)
{
    if (m_log)
        m_log->warning(text, argument);
}
