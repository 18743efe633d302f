#pragma once

#include "interfaces/pluginmanagerinterface.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

class AppLogInterface;
class HuxInterface;

// The GUI plugins and named GUI objects, by object name; owns them all. Built-in plugins are
// initialised and exited in the order of registration (exit in reverse); libraries from the
// plugin folder are loaded after them and exited first, last loaded first.
class QPluginManager : public QObject, public PluginManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginManagerInterface)

public:
    explicit QPluginManager(QObject* parent = nullptr);
    ~QPluginManager() override;

    QStringList names() const override { return m_order; }
    bool add(QObject* object) override;
    bool add(const QString& name, QObject* object) override;
    bool remove(const QString& name) override;
    Q_INVOKABLE QObject* object(const QString& name) const override;
    Q_INVOKABLE bool isRegistered(const QString& name) const override;

    // Not owned; lines go nowhere without one.
    void setLog(AppLogInterface* log) { m_log = log; }
    // Initialises the registered plugins, then loads those of the folder (files whose name holds
    // "plugin" in any case, libraries by name, no symbolic links; a folder or file that others may
    // write is refused, as the engine's plugin folder is).
    void load(const QString& pluginFolder, HuxInterface* owner);
    void exitAll();

private:
    void loadLibrary(const QString& path, const QString& pluginFolder, HuxInterface* owner);
    void info(const QString& text, const QString& argument);
    void warning(const QString& text, const QString& argument);

    AppLogInterface* m_log = nullptr;
    QHash<QString, QObject*> m_plugins;
    QStringList m_order;
    QList<QObject*> m_loaded;
};
