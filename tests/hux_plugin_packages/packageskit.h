#pragma once

// The package browser's tests: the bookmark views' kit (engine, GUI root, controller, the recorder
// "kols.001" with its POS manager), the central server's fake events object, a layout catalogue over
// the real per-layout settings and grid types, and windows that record what they were asked to show.

#include "../hux_plugin_bookmarks/bookmarkskit.h"
#include "fakeeventsobject.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "nullgridlayoutmanager.h"

#include <QtCore/QTemporaryDir>

#include <map>
#include <memory>

class PackageLayouts : public NullGridLayoutManager
{
public:
    PackageLayouts(HuxInterface* hux, QGridTypes* types) : m_hux(hux), m_types(types) { }
    bool isEditableLayout(const QString&) override { return true; }
    bool isLayout(const QString& id) override { return contains(id); }
    QString addLayout(const QString&, const QString&, const QString&, int, const QString&) override { return {}; }
    bool contains(const QString& id) override { return settings.count(id) != 0; }
    QGridLayoutSettings* layoutSettings(const QString& id) override { return layoutSettingsObject(id); }
    // Made on first use with the grid of the id's first two parts, as the manager does.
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

class ShownViews : public WindowStateInterface
{
public:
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

class OneWindow : public WindowManagerInterface
{
public:
    void setCurrent(const QString&) override { }
    QString current() override { return QStringLiteral("window.n0"); }
    QStringList windows() override { return { QStringLiteral("window.n0") }; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QString(); }
    QString text(const QString&) override { return QString(); }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override { return false; }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString& name) override { return name == QLatin1String("window.n0"); }
    WindowStateInterface* windowState(const QString& name) override
    {
        asked << name;
        return name == QLatin1String("window.n0") ? &state : nullptr;
    }
    ShownViews state;
    QStringList asked;
};

class PackagesHux : public BookmarksHux
{
public:
    GridLayoutManagerInterface* layouts() override { return layoutManager.get(); }
    WindowManagerInterface* windows() override { return &windowManager; }
    std::unique_ptr<PackageLayouts> layoutManager;
    OneWindow windowManager;
};

struct PackagesKit
{
    static QString eventsObject() { return QStringLiteral("object.events..centralServer"); }

    // The bookmark kit's parts, with this GUI root.
    ClientEngine client;
    PackagesHux hux;
    FakeDvrControllerPlugins controller;
    std::unique_ptr<FakeRecorderBookmarks> recorder;
    std::unique_ptr<FakeEventsObject> events;
    QTemporaryDir gridFolder;
    QGridTypes types;

    PackagesKit()
    {
        registerPosMessages(&client.io);
        hux.coreApp = &client.app;
        client.start();
        IfDeviceInfo* created = nullptr;
        if (client.devices->device(BookmarksKit::device(), &created) && created) {
            created->loadSchema(QString::fromUtf8(recorderSchema()));
            created->release();
        }
        QDvrInfo info = server(BookmarksKit::device(), QStringLiteral("North"));
        controller.addServer(info);
        controller.m_tree = QStringLiteral("<item object='group.root' text='All' group='1'>"
                                           "<item object='kols.001' text='North'/></item>");
        client.app.setPlugins(&controller);
        recorder.reset(new FakeRecorderBookmarks(
            &client.app, client.network->scheduler(), BookmarksKit::device(), QStringLiteral("operator")));
        events.reset(new FakeEventsObject(&client.app, client.network->scheduler(), QStringLiteral("centralServer")));
        types.loadGridTypes(gridFolder.path(), nullptr);
        hux.layoutManager = std::make_unique<PackageLayouts>(&hux, &types);
    }
    ~PackagesKit()
    {
        events.reset();
        recorder.reset();
    }
};

inline QDvrEvent packageEvent(qint64 id, qint64 time, int scanner, const QString& package,
    const QString& dvrId = BookmarksKit::device(), int type = 91)
{
    QDvrEvent e;
    e.id = id;
    e.time1 = time;
    e.time2 = time + 1000;
    e.dvrId = dvrId;
    e.source = scanner;
    e.sourceType = QStringLiteral("pos");
    e.sourceName = QStringLiteral("POS %1").arg(scanner);
    e.user = package;
    e.type = type;
    e.message = QStringLiteral("Package %1 scanned").arg(package);
    return e;
}
