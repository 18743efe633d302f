#include "huxpluginscript.h"

#include "actions/qscriptactionfactory.h"
#include "editor/qscripteditor.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/mainmenuinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qscriptviewfactory.h"

HuxPluginScript::HuxPluginScript() { setObjectName(QStringLiteral("ScriptEditor")); }

HuxPluginScript::~HuxPluginScript() { delete m_editor; }

bool HuxPluginScript::initialize(const QString& pluginFolder, HuxInterface* hux)
{
    Q_UNUSED(pluginFolder);
    m_app = hux;
    if (!findScriptManager(hux))
        return false;
    // A name already taken leaves the earlier registration; the manager did not take ours then.
    if (ViewManagerInterface* views = hux->views()) {
        auto* factory = new QScriptViewFactory<QScriptEditor>(hux, 0);
        if (!views->addFactory(QStringLiteral("scriptEditor"), QStringLiteral("Other"), tr("Script editor"),
                QStringLiteral("script"), factory, QString()))
            delete factory;
    }
    if (ActionManagerInterface* actions = hux->actions()) {
        actions->addCategory(QStringLiteral("ScriptActions"), tr("Script actions"), QString());
        auto* factory = new QScriptActionFactory(hux, 2);
        if (!actions->addFactory(QStringLiteral("scripts"), QStringLiteral("ScriptActions"), QString(),
                QStringLiteral("script"), factory))
            delete factory;
    }
    m_editor = new QScriptEditor(hux, QString(), nullptr, nullptr, QContextData(), nullptr);
    m_editor->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    m_editor->setObjectName(QStringLiteral("ScriptEditorWindow"));

    auto* show = new QScriptEditShowAction(hux, m_editor, this);
    AdminManagerInterface* admin = hux->admin();
    show->setEnabled(admin && admin->isLoggedIn());
    if (MainMenuInterface* menu = hux->menu())
        menu->addAction(show);
    if (auto* object = dynamic_cast<QObject*>(admin))
        connect(object, SIGNAL(loginChanged(bool)), show, SLOT(setEnabled(bool)));
    return true;
}

void HuxPluginScript::exit()
{
    delete m_editor;
    m_editor = nullptr;
}
