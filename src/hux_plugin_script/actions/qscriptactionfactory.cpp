#include "actions/qscriptactionfactory.h"

#include "interfaces/huxinterface.h"
#include "interfaces/huxscriptmanagerinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/pluginmanagerinterface.h"

#include <QtXml/QDomElement>

const QString QScriptActionFactory::Prefix = QStringLiteral("scripts.");

QScriptActionFactory::QScriptActionFactory(HuxInterface* app, int flags)
    : m_flags(flags)
    , m_app(app)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    if (plugins && plugins->isRegistered(QStringLiteral("ScriptCore")))
        m_scriptManager = static_cast<HuxScriptManagerInterface*>(
            plugins->object(QStringLiteral("ScriptCore"))->qt_metacast(HuxScriptManagerInterface_iid));
}

QAction* QScriptActionFactory::create(QObject* parent, const QString& name, const QContextData& context)
{
    return new QScriptAction(m_app, name, context, parent, m_scriptManager);
}

void QScriptActionFactory::appendGroupActions(QDomElement& category)
{
    if (!m_scriptManager)
        return;
    QDomDocument document = category.ownerDocument();
    for (const QString& name : m_scriptManager->scriptList()) {
        QDomElement item = document.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("object"), Prefix + name);
        item.setAttribute(QStringLiteral("icon"), m_scriptManager->scriptIcon(name));
        item.setAttribute(QStringLiteral("text"), name);
        category.appendChild(item);
    }
}

QScriptAction::QScriptAction(HuxInterface* app, const QString& name, const QContextData& context,
    QObject* parent, HuxScriptManagerInterface* scriptManager)
    : QAction(parent)
    , m_scriptManager(scriptManager)
    , m_app(app)
{
    Q_UNUSED(context);
    // The whole name after the prefix the items are made with: a script "a.b" is item "scripts.a.b".
    m_scriptName = name.startsWith(QScriptActionFactory::Prefix)
        ? name.mid(QScriptActionFactory::Prefix.size())
        : name;
    setText(m_scriptName);
    m_iconName = m_scriptManager ? m_scriptManager->scriptIcon(m_scriptName) : QString();
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(m_iconName));
    setEnabled(true);
    connect(this, &QAction::triggered, this, &QScriptAction::executeScript);
}

void QScriptAction::executeScript()
{
    if (m_scriptManager)
        m_scriptManager->runScript(m_scriptName);
}
