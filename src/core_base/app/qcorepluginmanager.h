#pragma once

#include "interfaces/ifpluginmanager.h"

#include <QtCore/QList>
#include <QtCore/QMap>

#include <functional>

class IfApp;
class IfPlugin;
class QLibrary;

// Holds the engine plugins: those compiled in (addObject, before init) and those loaded by init from
// the plugin folder, and drives them through their stages, logging every stage call that takes more
// than SlowCallMsec. No lock: the stages run one at a time on "mainThread".
class QCorePluginManager : public IfPluginManager
{
public:
    using Clock = std::function<qint64()>;
    static constexpr qint64 SlowCallMsec = 2000;

    // app gives the log and is handed to every plugin's init; not owned.
    explicit QCorePluginManager(IfApp* app);
    // Frees the lists only; plugins and libraries go in exit.
    ~QCorePluginManager() override;
    QCorePluginManager(const QCorePluginManager&) = delete;
    QCorePluginManager& operator=(const QCorePluginManager&) = delete;

    // The plugin folder below the program's folder: plugins are code, so they are only taken from
    // where the program is installed, never from a folder that settings or users choose.
    static QString pluginFolder(const QString& appFolder);

    // Takes ownership on true; false (caller keeps it) for null, a taken name or once init has begun.
    bool addObject(IfPlugin* plugin);
    // Monotonic milliseconds for the stage timings; an elapsed timer when not set.
    void setClock(Clock clock);

    using IfPluginManager::object;
    bool queryInterface(const QGuid& iid, void** out) override;
    QStringList names() const override;
    bool object(const QGuid& iid, void** out) override;
    bool object(const QString& name, const QGuid& iid, void** out) override;
    IfPlugin* plugin(const QString& name) override;

    void init(const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    bool isBusy() const { return m_busy; }
    // Names in the order the stages visit them at init and start.
    QStringList order() const { return m_order; }

private:
    void loadLibraries(const QString& pluginPath);
    void loadLibrary(const QString& filePath);
    IfPlugin* pluginInterface(const QString& name) const;
    void runStage(bool reverse, const char* word, void (IfPlugin::*stage)());
    void restartClock();
    void logTiming(const char* word, const QString& name);
    void info(const QString& text, const QString& source);
    void warning(const QString& text, const QString& source);

    IfApp* m_app;
    bool m_busy = false;
    Clock m_clock;
    qint64 m_started = 0;
    QStringList m_order;
    QMap<QString, IfPlugin*> m_plugins;
    QList<QLibrary*> m_libraries;
};
