#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/huxscriptmanagerinterface.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class HuxInterface;
class QScriptEngine;

// The script store and runner registered as "ScriptCore". Its own choices:
// - Scripts and their icon names live in the GUI settings, global group "ScriptCore", key
//   "scripts", as one map value (name -> [text, icon]) so that names holding "/" or "." stay whole.
//   The map is read at initialize and again whenever the connection is made. Changes are written
//   back once per turn of the event loop (and at exit), so that adding many scripts in a row costs
//   one write, not one per script; the settings refuse writes while not connected, and the scripts
//   stay in memory then.
// - runScript evaluates the stored text in a fresh engine prepared by prepareEngine; an uncaught
//   exception is logged with its line.
// - The global script ("global") runs in one long-lived engine between startGlobal and stopGlobal,
//   so that the connections and timers it makes keep working.
// - prepareEngine gives scripts "gui" (showLayout(window, layout), currentVideoChannel(), log(text))
//   and "core" (log(text)), and the event processing of every script run (qscriptrun.h); it keeps
//   the engines it prepared (the editor's too) so that applicationClosing can abort them.
// - applicationClosing: the program is closing; every evaluation under way ends (a script that
//   never ends would keep the program from ending) and no script starts any more.
class QScriptCore : public QObject, public HuxPluginInterface, public HuxScriptManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface HuxScriptManagerInterface)

public:
    explicit QScriptCore(QObject* parent = nullptr);
    ~QScriptCore() override;

    bool initialize(const QString& pluginFolder, HuxInterface* hux) override;
    void exit() override;

    QStringList scriptList() override;
    void setScript(const QString& name, const QString& text) override;
    bool deleteScript(const QString& name) override;
    QString script(const QString& name) override;
    void setScriptIcon(const QString& name, const QString& icon) override;
    QString scriptIcon(const QString& name) override;
    void runScript(const QString& name) override;
    bool startGlobal() override;
    bool stopGlobal() override;
    bool isGlobalStarted() override;
    void prepareEngine(QScriptEngine* engine) override;

public slots:
    void applicationClosing();

signals:
    void scriptListChanged();
    void globalScriptStarted(bool started);

private slots:
    void onConnectionStateChanged(bool connected);
    void flush();

private:
    struct Entry
    {
        QString text;
        QString icon;
    };
    void load();
    void changed();
    void store();
    void logError(QScriptEngine* engine, const QString& name);
    // Evaluates a script's text in the engine; false when the run was aborted.
    bool evaluate(QScriptEngine* engine, const QString& name);

    HuxInterface* m_hux = nullptr;
    QMap<QString, Entry> m_scripts;
    QScriptEngine* m_global = nullptr;
    bool m_globalStarting = false;
    bool m_storeScheduled = false;
    bool m_closing = false;
    QList<QPointer<QScriptEngine>> m_engines;
};
