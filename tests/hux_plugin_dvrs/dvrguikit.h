#pragma once

// The GUI side of the server views' tests: the workstation engine (ClientEngine: real registry,
// object registry, device manager and network thread), a GUI root that hands out only what the views
// use (a GUI task queue, the real administrator mode and view manager, an in-memory settings store, a
// connection with a chosen server-manager flag), hooks that fire the views' timers and answer their
// prompts by hand, and a fake server-list object on the network thread.

#include "../core_plugin_dvrs_controller/clientengine.h"
#include "app/qadminmanager.h"
#include "dialogs/qcmddialog.h"
#include "fakedvrlistobject.h"
#include "interfaces/connectionmanagerinterface.h"
#include "fakehux.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "kols/qkolsmessages.h"
#include "manualviewtimers.h"
#include "dialogs/qviewhooks.h"
#include "services/qviewmanager.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QHash>
#include <QtGui/QColor>
#include <QtWidgets/QAction>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

#include <functional>
#include <memory>
#include <vector>

class MemoryLocalSettings : public LocalSettingsInterface
{
public:
    explicit MemoryLocalSettings(QHash<QString, QVariant>* store)
        : m_store(store)
    {
    }
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { m_store->clear(); }
    void setValue(const QString& key, const QVariant& value) override { m_store->insert(key, value); }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { *m_store = values; }
    QHash<QString, QVariant> values() override { return *m_store; }
    LocalSettingsInterface* subgroup(const QString&) override { return nullptr; }

private:
    QHash<QString, QVariant>* m_store;
};

class MemorySettingsManager : public SettingsManagerInterface
{
public:
    LocalSettingsInterface* localSettings(const QString& group) override
    {
        groups << group;
        return new MemoryLocalSettings(&stores[group]);
    }
    GlobalSettingsInterface* globalSettings(const QString&) override { return nullptr; }
    QHash<QString, QHash<QString, QVariant>> stores;
    QStringList groups;
};

// Only the server-manager flag counts for the views.
class FlagConnection : public ConnectionManagerInterface
{
public:
    bool isConnected() const override { return true; }
    ConnectionState state() const override { return Connected; }
    QString id() const override { return QStringLiteral("test"); }
    bool isServerConnection() const override { return serverManager; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return QString(); }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return false;
    }
    bool disconnect() override { return false; }
    bool disconnect(const QString&) override { return false; }
    bool closeAllDialogsAndDisconnect() override { return false; }
    bool closeAllDialogsAndDisconnect(const QString&) override { return false; }
    bool serverManager = false;
};

// Each icon name gets a one-colour picture of its own, so that a test tells icons apart by colour.
class ColourIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return m_colours.keys(); }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return QString(); }
    QIcon icon(const QString& name, int) override { return QIcon(pixmap(name)); }
    QIcon icon(const QString& name, int, int) override { return QIcon(pixmap(name)); }
    QPixmap pixmap(const QString& name, int = 0, int = 0) override
    {
        // Kept once per name, as the real manager keeps its pixmaps.
        auto held = m_pixmaps.constFind(name);
        if (held != m_pixmaps.constEnd())
            return *held;
        if (!m_colours.contains(name))
            m_colours.insert(name, QColor::fromHsv((m_colours.size() * 47) % 360, 255, 255).rgb());
        QPixmap p(8, 8);
        p.fill(QColor(m_colours.value(name)));
        m_pixmaps.insert(name, p);
        return p;
    }
    // The icon's name, empty for a null icon or an unknown colour.
    QString nameOf(const QIcon& icon) const
    {
        if (icon.isNull())
            return QString();
        const QRgb rgb = icon.pixmap(8, 8).toImage().pixel(2, 2);
        return m_colours.key(rgb);
    }

private:
    QHash<QString, QRgb> m_colours;
    QHash<QString, QPixmap> m_pixmaps;
};

class DvrGuiHux : public FakeHux
{
public:
    DvrGuiHux() { viewManager.init(); }
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    SettingsManagerInterface* settings() override { return &settingsManager; }
    ViewManagerInterface* views() override { return &viewManager; }
    AdminManagerInterface* admin() override { return &adminManager; }
    IconManagerInterface* icons() override { return &iconManager; }
    ConnectionManagerInterface* connection() override { return &connectionManager; }

    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
    MemorySettingsManager settingsManager;
    QViewManager viewManager;
    QAdminManager adminManager;
    FlagConnection connectionManager;
    ColourIcons iconManager;
};

// The connection manager's states as KolsGetServerStates2 answers them, from what the test sets;
// counts the queries and may hold or fail them.
class ScriptedStates
{
public:
    ScriptedStates(IfApp* app, IfTaskQueue* queue, const QString& device = QStringLiteral("hux"))
        : m_app(app)
        , m_name(QStringLiteral("object.KolsConnectionManager..") + device)
        , observer(queue)
    {
        observer.registerHandler<IfKolsGetServerStates2>(this, &ScriptedStates::onStates);
    }
    ~ScriptedStates() { observer.disconnect(); }
    bool bind() { return observer.connectEx(m_app->objects(), m_name); }
    void set(const QStringList& ids, const QStringList& states)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ids = ids;
        m_states = states;
    }
    void setFailure(int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = status;
    }
    int queries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queries;
    }

private:
    void onStates(int, IfKolsGetServerStates2* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_queries;
        if (m_failure > 1) {
            cmd->setError(m_failure);
            return;
        }
        cmd->res().ids = m_ids;
        cmd->res().serverStates = m_states;
        cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QStringList m_ids;
    QStringList m_states;
    int m_failure = 0;
    int m_queries = 0;

public:
    QObjectProxyObserver observer;
};

// What the views ask and show: prompts answered from a queue, boxes answered with a button and
// recorded, menus answered by entry text and recorded, dialogs run by a handler.
struct ScriptedHooks
{
    ManualTimers timers;
    QStringList textAnswers; // one per prompt; a prompt without an answer is cancelled
    QStringList prompts;
    QList<QMessageBox::StandardButton> boxAnswers; // one per box; Ok/Yes when empty
    QStringList boxes;
    QString menuChoice;
    QStringList menuOffered;
    std::function<int(QDialog*)> dialogs = [](QDialog*) { return int(QDialog::Rejected); };
    int steps = 0;
    std::function<void()> onStep;
    // When set, what a step waits (the real wait, say); else a step passes at once.
    std::function<bool(QObject* owner, int ms)> stepWait;

    ScriptedHooks()
    {
        QCmdDialog::setDelays(20, 5);
        QViewHooks::setTimerStarter(timers.starter());
        QViewHooks::setTextPrompt(
            [this](QWidget*, const QString& title, const QString& label, QString& text) {
                prompts << title + QLatin1Char('|') + label + QLatin1Char('|') + text;
                if (textAnswers.isEmpty())
                    return false;
                text = textAnswers.takeFirst();
                return true;
            });
        QViewHooks::setMessageBox([this](QMessageBox::Icon, QWidget*, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons) {
            boxes << title + QLatin1Char('|') + text;
            if (!boxAnswers.isEmpty())
                return boxAnswers.takeFirst();
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        QViewHooks::setMenuRunner([this](QMenu* menu, const QPoint&) -> QAction* {
            menuOffered.clear();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                menuOffered << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->isSeparator() && a->text() == menuChoice)
                    chosen = a;
            }
            // As QMenu::exec does: the chosen entry is triggered, then returned.
            if (chosen)
                chosen->trigger();
            return chosen;
        });
        QViewHooks::setDialogRunner([this](QDialog* dialog) { return dialogs(dialog); });
        QViewHooks::setStepWait([this](QObject* owner, int ms) {
            ++steps;
            if (onStep)
                onStep();
            return stepWait ? stepWait(owner, ms) : true;
        });
    }
    ~ScriptedHooks()
    {
        QViewHooks::setTimerStarter(nullptr);
        QViewHooks::setTextPrompt(nullptr);
        QViewHooks::setMessageBox(nullptr);
        QViewHooks::setMenuRunner(nullptr);
        QViewHooks::setDialogRunner(nullptr);
        QViewHooks::setStepWait(nullptr);
    }
};

// The engine, the GUI root and the fake list object "object.dvrController..hux".
struct DvrGuiKit
{
    static constexpr const char* Controller = "object.dvrController..hux";

    ClientEngine client;
    DvrGuiHux hux;
    std::unique_ptr<FakeDvrListObject> list;

    DvrGuiKit()
    {
        hux.coreApp = &client.app;
        client.start();
        list.reset(
            new FakeDvrListObject(&client.app, client.network->scheduler(), QLatin1String(Controller)));
    }
    ~DvrGuiKit() { list.reset(); }
};

inline QDvrInfo server(const QString& id, const QString& name, int type = 1)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = name;
    info.type = type;
    info.address = QStringLiteral("10.0.0.1");
    info.port = 9000;
    info.backupPort = 4000;
    return info;
}

// A tree text: the root group with group "group.g" (server "kols.b") and server "kols.a".
inline QString sampleTree()
{
    return QStringLiteral(
        "<item object='group.root' text='All' group='1'>"
        "<item object='kols.a' text='North'/>"
        "<item object='group.g' text='Depot' group='1'><item object='kols.b' text='South'/></item>"
        "</item>");
}
