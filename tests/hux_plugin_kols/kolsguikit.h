#pragma once

// The GUI root of the configuration views' tests: the server views' kit (engine, view manager,
// administrator mode, hooks that answer timers, boxes, menus and dialogs) with the options, the
// plugin list (a recording "ShortcutsKeyboard") and an icon manager that records chosen icons.

#include "dvrguikit.h"
#include "interfaces/actionshortcutmanagerinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/pluginmanagerinterface.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

class OptionTable : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class RecordingShortcuts : public QObject, public ActionShortcutManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionShortcutManagerInterface)

public:
    ActionShortcutsInterface* shortcuts(int) override { return nullptr; }
    bool assignShortcut(const QString& action, QWidget* parent) override
    {
        assigned << action;
        parents << parent;
        return true;
    }
    void setEnabled(bool) override { }
    bool isEnabled() const override { return true; }
    bool isShortcutUsed(int) override { return false; }
    bool keyPressed(int) override { return false; }
    bool keyReleased(int) override { return false; }
    int shortcutForAction(const QString&) override { return 0; }
    void setCurrentContext(int) override { }
    QObject* shortcutsObject(int) override { return nullptr; }

    QStringList assigned;
    QList<QWidget*> parents;

signals:
    void shortcutsChanged();
};

class NamedPlugins : public PluginManagerInterface
{
public:
    QStringList names() const override { return objects.keys(); }
    bool add(QObject* object) override { return add(object->objectName(), object); }
    bool add(const QString& name, QObject* object) override
    {
        objects.insert(name, object);
        return true;
    }
    bool remove(const QString& name) override { return objects.remove(name) > 0; }
    QObject* object(const QString& name) const override { return objects.value(name); }
    bool isRegistered(const QString& name) const override { return objects.contains(name); }
    QHash<QString, QObject*> objects;
};

// Records what the views store: "key=icon", or "key=" for a restored default.
class RecordingIcons : public ColourIcons
{
public:
    void setIconAlias(const QString& key, const QString& icon) override
    {
        stored << key + QLatin1Char('=') + icon;
    }
    void removeIconAlias(const QString& key) override { stored << key + QLatin1Char('='); }
    QStringList stored;
};

class KolsGuiHux : public DvrGuiHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    PluginManagerInterface* plugins() override { return &pluginList; }
    IconManagerInterface* icons() override { return &recordingIcons; }

    OptionTable options;
    NamedPlugins pluginList;
    RecordingIcons recordingIcons;
};
