#pragma once

// The POS views' tests: a proxy whose answers the test scripts per command, a global settings group
// over a store the test keeps with its settings manager, and a POS channel with recorded events and
// a notifier.

#include "fakeglobalsettings.h"
#include "ifmsg.h"
#include "ifunknown.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/ifposchannel.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "nullgridlayoutmanager.h"
#include "qnotify.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QObject>

#include <functional>
#include <map>
#include <memory>

namespace PosViewsKit {

inline bool waitUntil(const std::function<bool()>& condition, int msec = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > msec)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class TableCmdLine : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& d) const override { return values.value(name, d); }
    QHash<QString, QVariant> values;
};

// Completes each command inside send with what the handler returns (a status; 0 leaves it open).
class ScriptedProxy : public QRefCounted<IfObjectProxy>
{
public:
    using Handler = std::function<int(IfMsgBase* message)>;
    explicit ScriptedProxy(Handler handler = {})
        : handler(std::move(handler))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return &notifier; }
    void send(IfMsgBase* message) override
    {
        ++sent;
        const int status = handler ? handler(message) : 1;
        if (status == 1)
            message->setResult(true);
        else if (status != 0)
            message->setError(status);
    }
    IfNotify* messageNotify() override { return &notifier; }
    bool post(IfMsg*) override { return false; }
    void initState() override { }

    Handler handler;
    int sent = 0;
    QNotify notifier;
};

// The typed command of a message, or null.
template <class If> If* as(IfMsgBase* message)
{
    If* typed = nullptr;
    if (!message || !message->queryInterface(If::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return nullptr;
    typed->release();
    return typed;
}

// A terminal's channel: the events it recorded and the notifier its new events come through.
class PosChannel : public QRefCounted<IfPosChannel>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfPosChannel, IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return &connection; }
    void send(IfMsgBase*) override { }
    IfNotify* messageNotify() override { return &messages; }
    bool post(IfMsg* message) override
    {
        messages.notify(message, 0);
        return true;
    }
    void initState() override { }
    QList<QPosEventNotifyData> events() const override { return recorded; }

    QList<QPosEventNotifyData> recorded;
    QNotify connection;
    QNotify messages;
};

using MemoryGlobalSettings = FakeGlobalSettings;

class SettingsManager : public SettingsManagerInterface
{
public:
    LocalSettingsInterface* localSettings(const QString&) override { return nullptr; }
    GlobalSettingsInterface* globalSettings(const QString& group) override
    {
        return new MemoryGlobalSettings(&global[group]);
    }
    QHash<QString, MemoryGlobalSettings::Store> global;
};

// A layout catalogue over the real per-layout settings and grid types: a layout id is made on first
// use with the grid of its first two parts, as the layout manager does.
class Layouts : public NullGridLayoutManager
{
public:
    Layouts(HuxInterface* hux, QGridTypes* types)
        : m_hux(hux)
        , m_types(types)
    {
    }
    bool isEditableLayout(const QString&) override { return true; }
    bool isLayout(const QString& id) override { return contains(id); }
    bool contains(const QString& id) override { return settings.count(id) != 0; }
    QGridLayoutSettings* layoutSettings(const QString& id) override { return layoutSettingsObject(id); }
    QGridLayoutSettings* layoutSettingsObject(const QString& id) override
    {
        auto& s = settings[id];
        if (!s)
            s = std::make_unique<QGridLayoutSettings>(m_hux, id, m_types->gridData(id.section('.', 0, 1)));
        return s.get();
    }
    std::map<QString, std::unique_ptr<QGridLayoutSettings>> settings;

private:
    HuxInterface* m_hux;
    QGridTypes* m_types;
};

// One main window "window.n0" whose state records the views it was asked to show.
class OneWindow : public WindowManagerInterface, public WindowStateInterface
{
public:
    void setCurrent(const QString&) override { }
    QString current() override { return QStringLiteral("window.n0"); }
    QStringList windows() override { return { QStringLiteral("window.n0") }; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QString(); }
    QString text(const QString&) override { return QString(); }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override
    {
        return false;
    }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString& name) override { return name == QLatin1String("window.n0"); }
    WindowStateInterface* windowState(const QString& name) override
    {
        return name == QLatin1String("window.n0") ? this : nullptr;
    }
    QString view() override { return shown.isEmpty() ? QString() : shown.last(); }
    QHash<QString, QVariant> parameters() override { return {}; }
    bool isEnlarged() override { return false; }
    bool canGoBack() override { return false; }
    bool canGoForward() override { return false; }
    void setView(const QString& view) override { shown << view; }
    void enlargeRestoreView(const QString&) override { }
    void backView() override { }
    void forwardView() override { }
    QStringList shown;
};

} // namespace PosViewsKit
