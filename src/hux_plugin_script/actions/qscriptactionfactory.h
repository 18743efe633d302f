#pragma once

#include "interfaces/actionfactoryinterface.h"

#include <QtWidgets/QAction>

class HuxInterface;
class HuxScriptManagerInterface;

// One action per stored script, under the category "ScriptActions": items "scripts." + name in the
// action tree, and actions that run the script through the script manager.
class QScriptActionFactory : public ActionFactoryInterface
{
public:
    QScriptActionFactory(HuxInterface* app, int flags);

    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QAction* create(QObject* parent, const QString& name, const QContextData& context) override;
    // The factory lists its own items: one per script.
    bool isGroup() const override { return true; }
    void appendGroupActions(QDomElement& category) override;

    static const QString Prefix;

private:
    int m_flags;
    HuxInterface* m_app;
    HuxScriptManagerInterface* m_scriptManager = nullptr;
};

class QScriptAction : public QAction
{
    Q_OBJECT

public:
    QScriptAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent,
        HuxScriptManagerInterface* scriptManager);

    QString scriptName() const { return m_scriptName; }
    QString iconName() const { return m_iconName; }

public slots:
    void executeScript();

private:
    HuxScriptManagerInterface* m_scriptManager;
    HuxInterface* m_app;
    QString m_scriptName;
    QString m_iconName;
};
