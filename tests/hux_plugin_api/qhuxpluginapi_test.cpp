// The GUI remote-control API in a small engine with the local device "hux": every command sent to
// "object.api..hux" through the object's proxy, run on the GUI queue, against fakes of the windows
// ("window.n0", "window.n1"), the layout catalogue, the archive players and the device register;
// the sender check, the layout-list notification and the start options.

#include "qhuxpluginapi.h"

#include "assertcapture.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackdirect.h"
#include "callbacks/qcorecallbackqueued.h"
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakeuser.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "services/settings/qsettingsmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "testtime.h"

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <map>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace {

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class Connections : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return true; }
    ConnectionState state() const override { return Connected; }
    QString id() const override { return QString(); }
    bool isServerConnection() const override { return true; }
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

signals:
    void loadSettings();
    void saveSettings();
};

// One main window: its calls in order, and the state they leave.
class Window : public MainApplicationWindowInterface
{
public:
    QStringList tabList() override { return tabs; }
    void setCurrTab(int index) override { calls << QStringLiteral("tab %1").arg(index), current = index; }
    int currTab() override { return current; }
    void setAutoShowPanels(bool on) override { calls << QStringLiteral("panels %1").arg(on); }
    QString icon() override { return QString(); }
    QString title() override { return QString(); }
    bool isRemoteWindow() override { return remote; }
    bool isFullScreen() override { return state == "full"; }
    bool isMinimized() override { return state == "min"; }
    bool isMaximized() override { return state == "max"; }
    bool isLocked() override { return false; }
    bool isStaysOnTop() override { return false; }
    void move(const QPoint&) override { }
    void resize(const QSize& s) override { calls << QStringLiteral("resize %1x%2").arg(s.width()).arg(s.height()); }
    void bringToFront() override { calls << QStringLiteral("front"); }
    void showMaximized() override { calls << QStringLiteral("max"), state = "max"; }
    void showMinimized() override { calls << QStringLiteral("min"), state = "min"; }
    void showFullScreen() override { calls << QStringLiteral("full"), state = "full"; }
    void setStaysOnTop(bool) override { }
    void showNormal() override { calls << QStringLiteral("normal"), state = "normal"; }

    QStringList tabs;
    int current = -1;
    bool remote = false;
    QString state = QStringLiteral("normal");
    QStringList calls;
};

class State : public WindowStateInterface
{
public:
    QString view() override { return views.isEmpty() ? QString() : views.last(); }
    QHash<QString, QVariant> parameters() override { return {}; }
    bool isEnlarged() override { return false; }
    bool canGoBack() override { return false; }
    bool canGoForward() override { return false; }
    void setView(const QString& v) override { views << v; }
    void enlargeRestoreView(const QString&) override { }
    void backView() override { }
    void forwardView() override { }
    QStringList views;
};

class Windows : public WindowManagerInterface
{
public:
    void setCurrent(const QString&) override { }
    QString current() override { return QString(); }
    QStringList windows() override { return QStringList(keys()); }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QString(); }
    QString text(const QString&) override { return QString(); }
    MainApplicationWindowInterface* window(const QString& name) override
    {
        auto it = list.find(name);
        return it == list.end() ? nullptr : &it->second;
    }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override { return false; }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString& name) override { return list.count(name) != 0; }
    WindowStateInterface* windowState(const QString& name) override
    {
        return isWindowRegistered(name) ? &states[name] : nullptr;
    }
    QStringList keys() const
    {
        QStringList k;
        for (const auto& e : list)
            k << e.first;
        return k;
    }
    std::map<QString, Window> list;
    std::map<QString, State> states;
};

class Player : public ArchivePlayerInterface
{
public:
    QString name() const override { return QString(); }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override { }
    void setPlaybackSpeed(Speed s) override { calls << QStringLiteral("speed %1").arg(s); }
    void seek(qint64 t) override { calls << QStringLiteral("seek %1").arg(t); }
    void playForw() override { calls << QStringLiteral("playForw"); }
    void playBack() override { calls << QStringLiteral("playBack"); }
    void fastPlayForw() override { calls << QStringLiteral("fastPlayForw"); }
    void fastPlayBack() override { calls << QStringLiteral("fastPlayBack"); }
    void stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};

class Archive : public ArchiveInterface
{
public:
    int playerCount() const override { return 2; }
    ArchivePlayerInterface* player(int index) override { return index >= 0 && index < 2 ? &players[index] : nullptr; }
    Player players[2];
};

// The catalogue: a root group of three layouts and a group "layoutGroup.g" of one; settings are the
// real per-layout objects over the grid types.
class Layouts : public QObject, public GridLayoutManagerInterface
{
    Q_OBJECT

public:
    Layouts(HuxInterface* hux, QGridTypes* types) : m_hux(hux), m_types(types) { }
    QDomElement* gridTypes() override { return nullptr; }
    GridDataInterface* gridData(const QString& id) override { return m_types->gridData(id); }
    QDomElement* layoutTree() override { return nullptr; }
    void appendLayoutTree(QDomNode&) override { }
    bool isLayoutGroup(const QString& id) override { return groups.contains(id); }
    bool isEditableLayout(const QString&) override { return true; }
    bool isLayout(const QString& id) override { return contains(id) && !isLayoutGroup(id); }
    bool canMove(const QString&, const QString&) override { return false; }
    QString emptyString() override { return QString(); }
    QString addLayout(const QString&, const QString&, const QString&, int, const QString&) override { return {}; }
    void removeElement(const QString&) override { }
    void moveElement(const QString&, const QString&) override { }
    void setText(const QString&, const QString&) override { }
    QString text(const QString&) override { return QString(); }
    void setTime(const QString&, int) override { }
    int time(const QString&) override { return 0; }
    void setIcon(const QString&, const QString&) override { }
    QString icon(const QString&) override { return QString(); }
    bool contains(const QString& id) override
    {
        if (id == rootGroupId() || groups.contains(id))
            return true;
        for (const auto& g : groups)
            for (const auto& item : g)
                if (item.first == id)
                    return true;
        return false;
    }
    bool isGroup(const QString& id) override { return isLayoutGroup(id); }
    QString parentId(const QString&) override { return QString(); }
    QString rootGroupId() override { return QStringLiteral("group.root"); }
    QList<QPair<QString, int>> groupLayouts(const QString&) override { return {}; }
    QList<QPair<QString, QString>> groupLayoutTexts(const QString& id) override { return groups.value(id); }
    void appendDeviceLayouts(const QString&, QDomNode&) override { }
    QGridLayoutSettings* layoutSettings(const QString& id) override { return layoutSettingsObject(id); }
    QGridData* gridDataObject(const QString&) override { return nullptr; }
    QGridLayoutSettings* layoutSettingsObject(const QString& id) override
    {
        auto& s = settings[id];
        if (!s)
            s = std::make_unique<QGridLayoutSettings>(m_hux, id, m_types->gridData(id.section('.', 0, 1)));
        return s.get();
    }
    void change(int reason) { emit layoutChanged(QStringLiteral("layout.grid2x2c4.a"), reason); }

    QHash<QString, QList<QPair<QString, QString>>> groups;
    std::map<QString, std::unique_ptr<QGridLayoutSettings>> settings;

signals:
    void layoutChanged(const QString& id, int reason);

private:
    HuxInterface* m_hux;
    QGridTypes* m_types;
};

class Root : public QObject, public FakeHux
{
    Q_OBJECT

public:
    IfTaskScheduler* guiThread() override { return &gui; }
    CmdLineInterface* cmdLine() override { return &options; }
    ConnectionManagerInterface* connection() override { return &connections; }
    QCoreTaskScheduler2 gui;
    Options options;
    Connections connections;
};

// The engine's register answers its enabled devices; the fake keeps every device it made.
class Devices : public FakeDeviceManager
{
public:
    QStringList enabledDevices() const override { return deviceIds(); }
};

bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

const char ApiObject[] = "object.api..hux";

class Engine
{
public:
    Engine()
        : layouts(&root, &types)
    {
        io.init(&app);
        app.setIoManager(&io);
        app.setObjects(&registry);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        app.setDevices(&devices);
        IfDeviceInfo* made = nullptr;
        devices.device(QStringLiteral("hux"), &made);
        made->release();
        settings.init(dir.path());
        settings.connect("site");
        types.loadGridTypes(dir.path(), nullptr);
        root.settingsManager = &settings;
        root.coreApp = &app;
        root.windowManager = &windows;
        root.archiveService = &archive;
        root.layoutManager = &layouts;
        windows.list[QStringLiteral("window.n0")].tabs = QStringList { "Live", "Archive", "Map" };
        windows.list[QStringLiteral("window.n1")];
        layouts.groups[QStringLiteral("group.root")] = { { "layout.grid2x2c4.a", "Hall east" },
            { "layout.grid1x1c1.b", "Hall west" }, { "layout.grid2x2c4.c", "" }, { "layout.grid1x1c1.d", "yard" } };
        layouts.groups[QStringLiteral("layoutGroup.g")] = { { "layout.grid1x1c1.d", "yard" } };
    }
    ~Engine()
    {
        if (plugin)
            plugin->exit();
        plugin.reset();
        notes.disconnectAll();
        if (proxy)
            proxy->release();
        layouts.settings.clear();
        io.exit();
    }
    void start()
    {
        plugin = std::make_unique<QHuxPluginApi>();
        ASSERT_TRUE(plugin->initialize(QString(), &root));
        ASSERT_TRUE(registry.object(ApiObject, &proxy));
        notes.connect(proxy->messageNotify(), this, &Engine::onNote);
    }
    // Sends the command through the object and waits for its completion; returns its status.
    template <class I> int run(I* cmd, IfUnknownObject* user = nullptr)
    {
        if (user) {
            cmd->setUser(user);
            cmd->setAddress(QStringLiteral("10.0.0.9"));
        }
        proxy->send(cmd);
        EXPECT_TRUE(waitFor([cmd] { return cmd->isFinished(); }));
        return cmd->state();
    }
    template <class I> QIfPtr<I> make()
    {
        I* cmd = nullptr;
        EXPECT_TRUE(io.create(&cmd));
        return QIfPtr<I>::adopt(cmd);
    }
    void onNote(IfGuiLayoutListChangedMsg*)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++notifications;
    }
    int notified()
    {
        QApplication::processEvents();
        std::lock_guard<std::mutex> lock(mutex);
        return notifications;
    }
    Window& w0() { return windows.list[QStringLiteral("window.n0")]; }
    Window& w1() { return windows.list[QStringLiteral("window.n1")]; }

    QTemporaryDir dir;
    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    Devices devices;
    QSettingsManager settings;
    QGridTypes types;
    Root root;
    Windows windows;
    Archive archive;
    Layouts layouts;
    std::unique_ptr<QHuxPluginApi> plugin;
    IfObjectProxy* proxy = nullptr;
    QCoreCallback notes;
    std::mutex mutex;
    int notifications = 0;
};

const int Ok = IfCmdBase::Success;
const int Invalid = IfCmdBase::InvalidArgument;

} // namespace

TEST(HuxPluginApi, EveryWindowAndLayoutCommandRefusesAnUnknownMonitor)
{
    Engine e;
    e.start();
    for (int monitor : { 2, -1, 1000000 }) {
        SCOPED_TRACE(monitor);
        auto a = e.make<IfGuiSetLayout>();
        a->req() = { QStringLiteral("layout.grid2x2c4.a"), monitor };
        EXPECT_EQ(e.run(a.get()), Invalid);
        auto b = e.make<IfGuiSetLayoutByName>();
        b->req() = { QStringLiteral("Hall"), monitor };
        EXPECT_EQ(e.run(b.get()), Invalid);
        auto c = e.make<IfGuiSetLayoutEx>();
        c->req().monitor = monitor;
        c->req().layout.id = QStringLiteral("layout.grid2x2c4.a");
        EXPECT_EQ(e.run(c.get()), Invalid);
        auto d = e.make<IfGuiGetTabList>();
        d->req().monitor = monitor;
        EXPECT_EQ(e.run(d.get()), Invalid);
        auto f = e.make<IfGuiSetCurrentTab>();
        f->req() = { monitor, 0 };
        EXPECT_EQ(e.run(f.get()), Invalid);
        auto g = e.make<IfGuiGetCurrentTab>();
        g->req().monitor = monitor;
        EXPECT_EQ(e.run(g.get()), Invalid);
        auto h = e.make<IfGuiSetWindowState>();
        h->req().monitor = monitor;
        EXPECT_EQ(e.run(h.get()), Invalid);
        auto i = e.make<IfGuiGetWindowState>();
        i->req().monitor = monitor;
        EXPECT_EQ(e.run(i.get()), Invalid);
        auto j = e.make<IfGuiResizeWindow>();
        j->req() = { monitor, 10, 10 };
        EXPECT_EQ(e.run(j.get()), Invalid);
        auto k = e.make<IfGuiActivateWindow>();
        k->req().monitor = monitor;
        EXPECT_EQ(e.run(k.get()), Invalid);
        auto l = e.make<IfGuiSetAutoShowPanels>();
        l->req().monitor = monitor;
        EXPECT_EQ(e.run(l.get()), Invalid);
    }
    EXPECT_TRUE(e.w0().calls.isEmpty());
    EXPECT_TRUE(e.w1().calls.isEmpty());
}

TEST(HuxPluginApi, TabsAndWindowStates)
{
    Engine e;
    e.start();
    auto list = e.make<IfGuiGetTabList>();
    EXPECT_EQ(e.run(list.get()), Ok);
    EXPECT_EQ(list->res().tabs, (QStringList { "Live", "Archive", "Map" }));

    struct TabCase
    {
        int tab;
        int status;
    };
    for (const TabCase& c : { TabCase { -1, Invalid }, TabCase { 3, Invalid }, TabCase { 2, Ok } }) {
        SCOPED_TRACE(c.tab);
        e.w0().calls.clear();
        auto set = e.make<IfGuiSetCurrentTab>();
        set->req() = { 0, c.tab };
        EXPECT_EQ(e.run(set.get()), c.status);
        EXPECT_EQ(e.w0().calls, (c.status == Ok ? QStringList { "tab 2", "front" } : QStringList()))
            << "refused: not activated";
    }
    auto current = e.make<IfGuiGetCurrentTab>();
    EXPECT_EQ(e.run(current.get()), Ok);
    EXPECT_EQ(current->res().tabNumber, 2);
    auto noBar = e.make<IfGuiGetCurrentTab>();
    noBar->req().monitor = 1;
    EXPECT_EQ(e.run(noBar.get()), Ok);
    EXPECT_EQ(noBar->res().tabNumber, -1) << "a window without a tab bar";

    struct StateCase
    {
        const char* what;
        bool min, max, full;
        int status;
        QStringList calls;
        const char* state;
    };
    const StateCase cases[] = {
        { "minimized and maximized", true, true, false, Invalid, {}, "normal" },
        { "all three", true, true, true, Invalid, {}, "normal" },
        { "full screen", false, false, true, Ok, { "full", "front" }, "full" },
        { "maximized", false, true, false, Ok, { "max", "front" }, "max" },
        { "minimized alone: not activated", true, false, false, Ok, { "min" }, "min" },
        { "none: normal and activated", false, false, false, Ok, { "normal", "front" }, "normal" },
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        e.w1().calls.clear();
        auto set = e.make<IfGuiSetWindowState>();
        set->req() = { 1, c.min, c.max, c.full };
        EXPECT_EQ(e.run(set.get()), c.status);
        EXPECT_EQ(e.w1().calls, c.calls);
        auto get = e.make<IfGuiGetWindowState>();
        get->req().monitor = 1;
        EXPECT_EQ(e.run(get.get()), Ok);
        EXPECT_EQ(get->res().minimized, QLatin1String(c.state) == "min");
        EXPECT_EQ(get->res().maximized, QLatin1String(c.state) == "max");
        EXPECT_EQ(get->res().fullScreen, QLatin1String(c.state) == "full");
    }

    e.w1().calls.clear();
    auto resize = e.make<IfGuiResizeWindow>();
    resize->req() = { 1, 640, 480 };
    EXPECT_EQ(e.run(resize.get()), Ok);
    auto panels = e.make<IfGuiSetAutoShowPanels>();
    panels->req() = { 1, false };
    EXPECT_EQ(e.run(panels.get()), Ok);
    auto activate = e.make<IfGuiActivateWindow>();
    activate->req().monitor = 1;
    EXPECT_EQ(e.run(activate.get()), Ok);
    EXPECT_EQ(e.w1().calls, (QStringList { "resize 640x480", "front", "panels 0", "front" }));
}

TEST(HuxPluginApi, ResizeRefusesEmptySizesAndKeepsTheWindowOnItsScreen)
{
    Engine e;
    e.start();
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const auto resized = [](const QSize& s) {
        return QStringList { QStringLiteral("resize %1x%2").arg(s.width()).arg(s.height()), "front" };
    };
    struct Case
    {
        const char* what;
        int width, height;
        bool remote;
        int status;
        QSize size;
    };
    const Case cases[] = {
        { "within the screen", 320, 200, false, Ok, QSize(320, 200) },
        { "huge: the screen's available size", 100000, 100000, false, Ok, screen },
        { "too wide only", 100000, 100, false, Ok, QSize(screen.width(), 100) },
        { "zero width", 0, 480, false, Invalid, {} },
        { "negative", -1, -1, false, Invalid, {} },
        { "a remote window: its monitor limits it", 100000, 100000, true, Ok, QSize(100000, 100000) },
        { "a remote window, empty", 640, 0, true, Invalid, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.w1().calls.clear();
        e.w1().remote = c.remote;
        auto resize = e.make<IfGuiResizeWindow>();
        resize->req() = { 1, c.width, c.height };
        EXPECT_EQ(e.run(resize.get()), c.status);
        EXPECT_EQ(e.w1().calls, c.status == Ok ? resized(c.size) : QStringList()) << "refused: untouched";
    }
}

TEST(HuxPluginApi, LayoutListsAndShowingLayouts)
{
    Engine e;
    e.start();
    struct ListCase
    {
        const char* group;
        int count;
    };
    for (const ListCase& c : { ListCase { "", 4 }, ListCase { "group.root", 4 }, ListCase { "g", 1 },
             ListCase { "layoutGroup.g", 1 }, ListCase { "unknown", 0 }, ListCase { "LayoutGroup.g", 0 } }) {
        SCOPED_TRACE(c.group);
        auto list = e.make<IfGuiGetLayoutList>();
        list->req().groupId = QString::fromLatin1(c.group);
        EXPECT_EQ(e.run(list.get()), Ok);
        EXPECT_EQ(list->res().layouts.size(), c.count);
    }
    auto root = e.make<IfGuiGetLayoutList>();
    e.run(root.get());
    ASSERT_EQ(root->res().layouts.size(), 4);
    EXPECT_EQ(root->res().layouts[1].id, QStringLiteral("layout.grid1x1c1.b"));
    EXPECT_EQ(root->res().layouts[1].name, QStringLiteral("Hall west"));

    State& s0 = e.windows.states[QStringLiteral("window.n0")];
    auto unknown = e.make<IfGuiSetLayout>();
    unknown->req() = { QStringLiteral("layout.grid2x2c4.none"), 0 };
    EXPECT_EQ(e.run(unknown.get()), Invalid);
    auto known = e.make<IfGuiSetLayout>();
    known->req() = { QStringLiteral("layout.grid1x1c1.b"), 0 };
    EXPECT_EQ(e.run(known.get()), Ok);
    EXPECT_EQ(s0.views, QStringList { "layout.grid1x1c1.b" });
    EXPECT_EQ(e.w0().calls, QStringList { "front" });

    struct NameCase
    {
        const char* text;
        int status;
        const char* shown;
    };
    const NameCase names[] = {
        { "Hall", Ok, "layout.grid2x2c4.a" }, // the first of two in the root group's order
        { "Hall w", Ok, "layout.grid1x1c1.b" },
        { "hall", Invalid, nullptr }, // letter case matters
        { "", Ok, "layout.grid2x2c4.a" },
        { "nothing", Invalid, nullptr },
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.text);
        s0.views.clear();
        auto byName = e.make<IfGuiSetLayoutByName>();
        byName->req() = { QString::fromLatin1(c.text), 0 };
        EXPECT_EQ(e.run(byName.get()), c.status);
        EXPECT_EQ(s0.views, c.shown ? QStringList { QString::fromLatin1(c.shown) } : QStringList());
    }
}

TEST(HuxPluginApi, SetLayoutExFillsOnlyTheLayoutsAreas)
{
    Engine e;
    e.start();
    State& s1 = e.windows.states[QStringLiteral("window.n1")];
    const QString fourAreas = QStringLiteral("layout.grid2x2c4.remote");
    e.layouts.groups[QStringLiteral("group.root")].append({ fourAreas, "Remote" });
    QGridLayoutSettings* settings = e.layouts.layoutSettings(fourAreas);
    ASSERT_EQ(settings->areaCount(), 4);

    auto five = e.make<IfGuiSetLayoutEx>();
    five->req().monitor = 1;
    five->req().layout.id = fourAreas;
    five->req().layout.views = QStringList { "cam.a", "cam.b", "cam.c", "cam.d", "cam.e" };
    EXPECT_EQ(e.run(five.get()), Ok);
    EXPECT_EQ(settings->view(0), QStringLiteral("cam.a"));
    EXPECT_EQ(settings->view(3), QStringLiteral("cam.d"));
    EXPECT_EQ(settings->areaCount(), 4);
    EXPECT_EQ(s1.views, QStringList { fourAreas });

    // Rectangles set the areas' cells, in order.
    auto rects = e.make<IfGuiSetLayoutEx>();
    rects->req().monitor = 1;
    rects->req().layout.id = fourAreas;
    rects->req().layout.gridRects << QGuiGridRect { 0, 0, 1, 2 } << QGuiGridRect { 1, 0, 1, 2 };
    rects->req().layout.views = QStringList { "cam.l", "cam.r" };
    EXPECT_EQ(e.run(rects.get()), Ok);
    QSize size;
    QList<QRect> cells;
    settings->gridData(size, cells);
    ASSERT_GE(cells.size(), 2);
    EXPECT_EQ(cells[0], QRect(0, 0, 1, 2));
    EXPECT_EQ(cells[1], QRect(1, 0, 1, 2));
    EXPECT_EQ(settings->view(1), QStringLiteral("cam.r"));

    // Ten thousand views and rectangles: only the areas are touched, and the command completes.
    auto many = e.make<IfGuiSetLayoutEx>();
    many->req().monitor = 1;
    many->req().layout.id = fourAreas;
    for (int i = 0; i < 10000; ++i) {
        many->req().layout.views << QStringLiteral("cam.%1").arg(i);
        many->req().layout.gridRects << QGuiGridRect { i, i, 1, 1 };
    }
    EXPECT_EQ(e.run(many.get()), Ok);
    EXPECT_LE(settings->areaCount(), 4);
    EXPECT_EQ(settings->view(1), QStringLiteral("cam.1"));

    // A group's identifier switches the view and sets no cell; an empty one is refused.
    s1.views.clear();
    auto group = e.make<IfGuiSetLayoutEx>();
    group->req().monitor = 1;
    group->req().layout.id = QStringLiteral("layoutGroup.g");
    group->req().layout.views = QStringList { "cam.z" };
    EXPECT_EQ(e.run(group.get()), Ok);
    EXPECT_EQ(s1.views, QStringList { "layoutGroup.g" });
    EXPECT_EQ(e.layouts.settings.count(QStringLiteral("layoutGroup.g")), 0u);
    auto empty = e.make<IfGuiSetLayoutEx>();
    empty->req().monitor = 1;
    EXPECT_EQ(e.run(empty.get()), Invalid);
}

TEST(HuxPluginApi, SetLayoutExMakesNoLayoutForAnUnknownIdAndOneForAVideoWallWindow)
{
    Engine e;
    e.start();
    State& s0 = e.windows.states[QStringLiteral("window.n0")];
    // Two thousand made-up layout ids: each refused, none given a settings object (a stored group).
    for (int i = 0; i < 2000; ++i) {
        auto set = e.make<IfGuiSetLayoutEx>();
        set->req().layout.id = QStringLiteral("layout.grid2x2c4.flood%1").arg(i);
        set->req().layout.views = QStringList { "cam.a" };
        ASSERT_EQ(e.run(set.get()), Invalid) << i;
    }
    auto unknownGrid = e.make<IfGuiSetLayoutEx>();
    unknownGrid->req().layout.id = QStringLiteral("layout.nogrid.xremoteWindow");
    EXPECT_EQ(e.run(unknownGrid.get()), Invalid) << "a controller's id of a grid type unknown here";
    EXPECT_TRUE(e.layouts.settings.empty());
    EXPECT_TRUE(s0.views.isEmpty());
    EXPECT_TRUE(e.w0().calls.isEmpty());

    // A catalogue layout is changed in place.
    auto known = e.make<IfGuiSetLayoutEx>();
    known->req().layout.id = QStringLiteral("layout.grid2x2c4.a");
    known->req().layout.views = QStringList { "cam.k" };
    EXPECT_EQ(e.run(known.get()), Ok);
    EXPECT_EQ(s0.views, QStringList { "layout.grid2x2c4.a" });
    EXPECT_EQ(e.layouts.settings.at(QStringLiteral("layout.grid2x2c4.a"))->view(0), QStringLiteral("cam.k"));

    // Controllers' layouts, however many ids they come under, share one layout per window and grid.
    const QString wall0 = QStringLiteral("layout.grid2x2c4.n0remoteWindow");
    for (int i = 0; i < 50; ++i) {
        auto remote = e.make<IfGuiSetLayoutEx>();
        remote->req().layout.id = QStringLiteral("layout.grid2x2c4.controller%1remoteWindow").arg(i);
        remote->req().layout.views = QStringList { QStringLiteral("cam.%1").arg(i) };
        ASSERT_EQ(e.run(remote.get()), Ok) << i;
    }
    EXPECT_EQ(s0.views.last(), wall0);
    EXPECT_EQ(e.layouts.settings.size(), 2u);
    EXPECT_EQ(e.layouts.settings.at(wall0)->view(0), QStringLiteral("cam.49"));
    auto onWindow1 = e.make<IfGuiSetLayoutEx>();
    onWindow1->req().monitor = 1;
    onWindow1->req().layout.id = QStringLiteral("layout.grid2x2c4.x.remoteWindow");
    EXPECT_EQ(e.run(onWindow1.get()), Ok);
    EXPECT_EQ(e.windows.states[QStringLiteral("window.n1")].views,
        QStringList { "layout.grid2x2c4.n1remoteWindow" });
    EXPECT_EQ(e.layouts.settings.size(), 3u);
}

TEST(HuxPluginApi, ArchivePlayers)
{
    Engine e;
    e.start();
    Player& p1 = e.archive.players[1];
    auto seek = e.make<IfGuiArchiveSeek>();
    seek->req() = { 1, 1600000000123 };
    EXPECT_EQ(e.run(seek.get()), Ok);
    EXPECT_EQ(p1.calls, QStringList { "seek 1600000000123" });

    p1.calls.clear();
    auto date = e.make<IfGuiArchiveSeekDate>();
    date->req() = { 1, 2026, 3, 4, 12, 30, 15 };
    EXPECT_EQ(e.run(date.get()), Ok);
    const qint64 local = QDateTime(QDate(2026, 3, 4), QTime(12, 30, 15)).toMSecsSinceEpoch();
    EXPECT_EQ(p1.calls, QStringList { QStringLiteral("seek %1").arg(local) });
    auto bad = e.make<IfGuiArchiveSeekDate>();
    bad->req() = { 1, 2026, 13, 4, 12, 30, 15 };
    EXPECT_EQ(e.run(bad.get()), Invalid);

    struct PlayCase
    {
        int speed;
        bool fast, back;
        QStringList calls;
    };
    const PlayCase plays[] = {
        { 4, false, false, { "speed 16", "playForw" } },
        { 5, false, true, { "speed 32", "playBack" } },
        { 7, true, false, { "speed 128", "fastPlayForw" } },
        { 1, true, true, { "speed 2", "fastPlayBack" } },
    };
    for (const PlayCase& c : plays) {
        SCOPED_TRACE(c.speed);
        p1.calls.clear();
        auto play = e.make<IfGuiArchivePlay>();
        play->req() = { 1, c.speed, c.fast, c.back };
        EXPECT_EQ(e.run(play.get()), Ok);
        EXPECT_EQ(p1.calls, c.calls);
    }
    p1.calls.clear();
    auto stop = e.make<IfGuiArchiveStop>();
    stop->req().archivePlayer = 1;
    EXPECT_EQ(e.run(stop.get()), Ok);
    EXPECT_EQ(p1.calls, QStringList { "stop" });

    for (int outside : { -1, 2 }) {
        auto s = e.make<IfGuiArchiveSeek>();
        s->req().archivePlayer = outside;
        EXPECT_EQ(e.run(s.get()), Invalid);
        auto p = e.make<IfGuiArchivePlay>();
        p->req().archivePlayer = outside;
        EXPECT_EQ(e.run(p.get()), Invalid);
        auto t = e.make<IfGuiArchiveStop>();
        t->req().archivePlayer = outside;
        EXPECT_EQ(e.run(t.get()), Invalid);
    }
}

TEST(HuxPluginApi, CameraListFollowsTheUsersChannelRightsAndPeersNeedDeviceAccess)
{
    Engine e;
    IfDeviceInfo* dvr = nullptr;
    ASSERT_TRUE(e.devices.device(QStringLiteral("dvr.1"), &dvr));
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(dvr);
    ASSERT_TRUE(dvr->loadSchema(QStringLiteral("<device><channel type=\"video\" number=\"0\"/>"
                                               "<channel type=\"video\" number=\"2\"/></device>")));
    e.devices.find(QStringLiteral("dvr.1"))->setChannelName(QStringLiteral("video"), 2, QStringLiteral("Door"));
    e.start();

    auto local = e.make<IfGuiGetCameraList>();
    EXPECT_EQ(e.run(local.get()), Ok);
    ASSERT_EQ(local->res().cameraList.size(), 2) << "a local sender sees every camera";
    EXPECT_EQ(local->res().cameraList[1].id, dvr->channelObject(QStringLiteral("video"), 2, -1));
    EXPECT_EQ(local->res().cameraList[1].name, QStringLiteral("Door"));

    QIfPtr<FakeUser> user(new FakeUser(QStringLiteral("op")));
    user->allowAccess(QStringLiteral("hux"));
    user->grant(QStringLiteral("dvr.1"), QStringLiteral("video"), 2);
    auto limited = e.make<IfGuiGetCameraList>();
    EXPECT_EQ(e.run(limited.get(), user.get()), Ok);
    ASSERT_EQ(limited->res().cameraList.size(), 1);
    EXPECT_EQ(limited->res().cameraList[0].name, QStringLiteral("Door"));

    // A peer whose user may not use this workstation, or a peer without a user, is refused.
    QIfPtr<FakeUser> stranger(new FakeUser(QStringLiteral("x")));
    stranger->grant(QStringLiteral("dvr.1"), QStringLiteral("video"), 2);
    auto refused = e.make<IfGuiGetCameraList>();
    EXPECT_EQ(e.run(refused.get(), stranger.get()), int(IfCmdBase::PermissionDenied));
    auto anonymous = e.make<IfGuiActivateWindow>();
    anonymous->setAddress(QStringLiteral("10.0.0.9"));
    EXPECT_EQ(e.run(anonymous.get()), int(IfCmdBase::PermissionDenied));
    EXPECT_TRUE(e.w0().calls.isEmpty());
}

TEST(HuxPluginApi, LayoutListNotificationOnlyForStructuralChangesAndNotAfterExit)
{
    Engine e;
    e.start();
    int expected = 0;
    for (int reason = 0; reason <= 7; ++reason) {
        SCOPED_TRACE(reason);
        e.layouts.change(reason);
        if (reason >= 2 && reason <= 5)
            ++expected;
        EXPECT_TRUE(waitFor([&] { return e.notified() == expected; }, 2000));
    }
    EXPECT_EQ(e.notified(), 4);
    e.plugin->exit();
    e.layouts.change(3);
    QApplication::processEvents();
    EXPECT_EQ(e.notified(), 4);
    // After exit nothing serves the object.
    auto cmd = e.make<IfGuiActivateWindow>();
    e.proxy->send(cmd.get());
    QApplication::processEvents();
    EXPECT_NE(cmd->state(), int(IfCmdBase::Success));
    EXPECT_TRUE(e.w0().calls.isEmpty());
}

TEST(HuxPluginApi, StartOptionsAppliedOnceAfterTheFirstLoad)
{
    struct Case
    {
        const char* what;
        QHash<QString, QVariant> options;
        QStringList window;
        QStringList views;
        QStringList player;
    };
    const qint64 at = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)).toMSecsSinceEpoch();
    const Case cases[] = {
        { "tab 2, layout by id", { { "o", 2 }, { "l", "layout.grid1x1c1.b" } }, { "tab 2", "front", "front" },
            { "layout.grid1x1c1.b" }, {} },
        { "layout by name prefix", { { "l", "Hall w" } }, { "front" }, { "layout.grid1x1c1.b" }, {} },
        { "tab 0 and p 0 do nothing, whatever pm", { { "o", 0 }, { "p", 0 }, { "pm", 1 } }, {}, {}, {} },
        { "tab out of range", { { "o", 9 } }, {}, {}, {} },
        { "time and fast backward", { { "t", "2026.05.06.07.08.09" }, { "p", -4 }, { "pm", 1 } }, {}, {},
            { QStringLiteral("seek %1").arg(at), "speed 16", "fastPlayBack" } },
        { "unparsable time, plain play", { { "t", "2026-05-06" }, { "p", 5 } }, {}, {}, { "speed 32", "playForw" } },
        { "unparsable numbers", { { "o", "x" }, { "p", "y" } }, {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.root.options.values = c.options;
        e.start();
        e.plugin->readAppParameters();
        EXPECT_EQ(e.w0().calls, c.window);
        EXPECT_EQ(e.windows.states[QStringLiteral("window.n0")].views, c.views);
        EXPECT_EQ(e.archive.players[0].calls, c.player);
    }

    // Through the connection: once, a second after the first load only.
    Engine e;
    e.root.options.values = { { "o", 1 } };
    e.start();
    emit e.root.connections.loadSettings();
    emit e.root.connections.loadSettings();
    EXPECT_TRUE(e.w0().calls.isEmpty()) << "not before the delay";
    EXPECT_TRUE(waitFor([&] { return !e.w0().calls.isEmpty(); }, 5000));
    QDeadlineTimer settle(1300);
    while (!settle.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(e.w0().calls, (QStringList { "tab 1", "front" }));
}

#include "qhuxpluginapi_test.moc"
