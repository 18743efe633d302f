#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class QScriptEditor;

// Quillpad's single Qt plugin instance, "ScriptEditor": registers the view "scriptEditor", the
// action category "ScriptActions" with its factory "scripts", and the main-menu entry of its own
// editor window; it starts only where "ScriptCore" offers the script manager.
class HuxPluginScript : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HuxPluginInterface_iid)
    Q_INTERFACES(HuxPluginInterface)

public:
    HuxPluginScript();
    ~HuxPluginScript() override;

    bool initialize(const QString& pluginFolder, HuxInterface* hux) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
    QScriptEditor* m_editor = nullptr;
};
