#pragma once

#include "hux_utils/interfaces/huxscriptmanagerinterface.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>

// A script manager that keeps the contract of "ScriptCore" in memory and records the calls the
// script editor, its manager dialog and the script actions make: stored names, texts and icons,
// both signals, deleteScript false on an unknown name, start and stop false when already so.
class FakeScriptManager : public QObject, public HuxScriptManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxScriptManagerInterface)

public:
    explicit FakeScriptManager(QObject* parent = nullptr)
        : QObject(parent)
    {
        setObjectName(QStringLiteral("ScriptCore"));
    }

    QStringList scriptList() override
    {
        calls << QStringLiteral("scriptList");
        return order.isEmpty() ? texts.keys() : order;
    }
    void setScript(const QString& name, const QString& text) override
    {
        calls << QStringLiteral("setScript ") + name;
        if (!texts.contains(name) && !order.isEmpty())
            order << name;
        texts.insert(name, text);
        emit scriptListChanged();
    }
    bool deleteScript(const QString& name) override
    {
        calls << QStringLiteral("deleteScript ") + name;
        if (failDelete || !texts.remove(name))
            return false;
        icons.remove(name);
        order.removeAll(name);
        emit scriptListChanged();
        return true;
    }
    QString script(const QString& name) override { return texts.value(name); }
    void setScriptIcon(const QString& name, const QString& icon) override
    {
        calls << QStringLiteral("setScriptIcon ") + name + QLatin1Char(' ') + icon;
        icons.insert(name, icon);
        emit scriptListChanged();
    }
    QString scriptIcon(const QString& name) override { return icons.value(name); }
    void runScript(const QString& name) override { runs << name; }
    bool startGlobal() override
    {
        if (global || failGlobal)
            return false;
        global = true;
        emit globalScriptStarted(true);
        return true;
    }
    bool stopGlobal() override
    {
        if (!global || failGlobal)
            return false;
        global = false;
        emit globalScriptStarted(false);
        return true;
    }
    bool isGlobalStarted() override { return global; }
    void prepareEngine(QScriptEngine* engine) override
    {
        prepared << engine;
        if (onPrepare)
            onPrepare(engine);
    }

    QMap<QString, QString> texts;
    QMap<QString, QString> icons;
    // When set, scriptList answers in this order (names added later go to its end).
    QStringList order;
    QStringList calls;
    QStringList runs;
    QList<QScriptEngine*> prepared;
    void (*onPrepare)(QScriptEngine*) = nullptr;
    bool global = false;
    bool failDelete = false;
    bool failGlobal = false;

signals:
    void scriptListChanged();
    void globalScriptStarted(bool started);
};
