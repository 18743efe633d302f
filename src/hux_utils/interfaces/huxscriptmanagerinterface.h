#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QScriptEngine;

// The script store and runner that the object "ScriptCore" offers to the script editor and the
// toolbox. The slot order is the ABI between separately built libraries: the editor and the
// manager compile from this one header. Signals on the implementing object: scriptListChanged()
// after any change to the stored scripts, globalScriptStarted(bool) when the global script starts
// or stops. The global script is the one stored under the name "global".
class HuxScriptManagerInterface
{
public:
    virtual ~HuxScriptManagerInterface() = default;

    virtual QStringList scriptList() = 0;
    // Creates the script when the name is new.
    virtual void setScript(const QString& name, const QString& text) = 0;
    // False for an unknown name.
    virtual bool deleteScript(const QString& name) = 0;
    virtual QString script(const QString& name) = 0;
    virtual void setScriptIcon(const QString& name, const QString& icon) = 0;
    virtual QString scriptIcon(const QString& name) = 0;
    virtual void runScript(const QString& name) = 0;
    virtual bool startGlobal() = 0;
    virtual bool stopGlobal() = 0;
    virtual bool isGlobalStarted() = 0;
    // Puts the objects scripts use into a fresh engine, before it evaluates, debugs or completes.
    virtual void prepareEngine(QScriptEngine* engine) = 0;
};

#define HuxScriptManagerInterface_iid "com.vesko.Hux.HuxScriptManagerInterface/1.0"
Q_DECLARE_INTERFACE(HuxScriptManagerInterface, HuxScriptManagerInterface_iid)
