// The layout HTTP server through its plugin: switched on by its settings, on a free port of
// 127.0.0.1 while the fake connection is up; requests from real sockets, the GUI steps run on the
// test's GUI queue against fakes of the windows ("window.n0", "window.n1"), the layout catalogue
// (real per-layout settings), archive player 0 and a device tree; hostile requests; a disconnection
// while a request waits for the GUI; the configuration view.

#include "qgrovantconfigview.h"
#include "qgrovanthttpserver.h"
#include "qhuxplugingrovant.h"

#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakelog.h"
#include "freeport.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "qgenericviewfactory.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtXml/QDomDocument>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class Connections : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return connected; }
    ConnectionState state() const override { return connected ? Connected : Disconnected; }
    QString id() const override { return QString(); }
    bool isServerConnection() const override { return false; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return QString(); }
    bool connect(const QString&, const QString&) override
    {
        connected = true;
        emit connectionStateChanged(true);
        return true;
    }
    bool connect(
        const QString& id, const QString& title, const QString&, int, const QString&, const QString&) override
    {
        return connect(id, title);
    }
    bool disconnect() override
    {
        ++disconnects;
        connected = false;
        emit connectionStateChanged(false);
        return true;
    }
    bool disconnect(const QString&) override { return disconnect(); }
    bool closeAllDialogsAndDisconnect() override { return disconnect(); }
    bool closeAllDialogsAndDisconnect(const QString&) override { return disconnect(); }

    bool connected = false;
    int disconnects = 0;

signals:
    void connectionStateChanged(bool connected);
};

class Window : public MainApplicationWindowInterface
{
public:
    QStringList tabList() override { return tabs; }
    void setCurrTab(int index) override { calls << QStringLiteral("tab %1").arg(index); }
    int currTab() override { return 0; }
    void setAutoShowPanels(bool) override { }
    QString icon() override { return QString(); }
    QString title() override { return QString(); }
    bool isRemoteWindow() override { return false; }
    bool isFullScreen() override { return false; }
    bool isMinimized() override { return false; }
    bool isMaximized() override { return false; }
    bool isLocked() override { return false; }
    bool isStaysOnTop() override { return false; }
    void move(const QPoint&) override { }
    void resize(const QSize&) override { }
    void bringToFront() override { calls << QStringLiteral("front"); }
    void showMaximized() override { }
    void showMinimized() override { }
    void showFullScreen() override { }
    void setStaysOnTop(bool) override { }
    void showNormal() override { }
    QStringList tabs;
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
    QStringList windows() override
    {
        QStringList k;
        for (const auto& e : list)
            k << e.first;
        return k;
    }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QString(); }
    QString text(const QString&) override { return QString(); }
    MainApplicationWindowInterface* window(const QString& name) override
    {
        auto it = list.find(name);
        return it == list.end() ? nullptr : &it->second;
    }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override
    {
        return false;
    }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString& name) override { return list.count(name) != 0; }
    WindowStateInterface* windowState(const QString& name) override
    {
        return isWindowRegistered(name) ? &states[name] : nullptr;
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
    void seek(qint64 t) override { calls << QStringLiteral("seek"), sought = t, seeks << t; }
    void playForw() override { calls << QStringLiteral("playForw"); }
    void stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
    qint64 sought = 0;
    QList<qint64> seeks;
};

class Archive : public ArchiveInterface
{
public:
    int playerCount() const override { return count; }
    ArchivePlayerInterface* player(int index) override
    {
        return index >= 0 && index < count ? &players[index] : nullptr;
    }
    Player players[1];
    int count = 1;
};

class Layouts : public QObject, public GridLayoutManagerInterface
{
    Q_OBJECT

public:
    Layouts(HuxInterface* hux, QGridTypes* types)
        : m_hux(hux)
        , m_types(types)
    {
    }
    QDomElement* gridTypes() override { return nullptr; }
    GridDataInterface* gridData(const QString&) override { return nullptr; }
    QDomElement* layoutTree() override { return nullptr; }
    void appendLayoutTree(QDomNode&) override { }
    bool isLayoutGroup(const QString&) override { return false; }
    bool isEditableLayout(const QString&) override { return true; }
    bool isLayout(const QString& id) override { return settings.count(id) != 0; }
    bool canMove(const QString&, const QString&) override { return false; }
    QString emptyString() override { return QString(); }
    QString addLayout(const QString&, const QString&, const QString&, int, const QString&) override
    {
        return {};
    }
    void removeElement(const QString&) override { }
    void moveElement(const QString&, const QString&) override { }
    void setText(const QString&, const QString&) override { }
    QString text(const QString&) override { return QString(); }
    void setTime(const QString&, int) override { }
    int time(const QString&) override { return 0; }
    void setIcon(const QString&, const QString&) override { }
    QString icon(const QString&) override { return QString(); }
    bool contains(const QString& id) override { return isLayout(id); }
    bool isGroup(const QString&) override { return false; }
    QString parentId(const QString&) override { return QString(); }
    QString rootGroupId() override { return QStringLiteral("group.root"); }
    QList<QPair<QString, int>> groupLayouts(const QString&) override { return {}; }
    QList<QPair<QString, QString>> groupLayoutTexts(const QString&) override { return {}; }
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
    QStringList views(const QString& id)
    {
        QStringList v;
        if (QGridLayoutSettings* s = settings.count(id) ? settings[id].get() : nullptr)
            for (int i = 0; i < 4; ++i)
                v << s->view(i);
        return v;
    }
    std::map<QString, std::unique_ptr<QGridLayoutSettings>> settings;

signals:
    void layoutChanged(const QString& id, int reason);

private:
    HuxInterface* m_hux;
    QGridTypes* m_types;
};

// Two recorders' video: the titles the camera names are matched against.
class Devices : public FakeDeviceManager
{
public:
    bool defaultTree(const QString& prefix, const QString& type, QDomElement& element, int kinds) override
    {
        asked << QStringLiteral("%1|%2|%3").arg(prefix, type).arg(kinds);
        QDomDocument doc;
        doc.setContent(
            QStringLiteral("<x><item text=\"Recorder 1\" object=\"dvr.1\">"
                           "<item text=\"Front door\" object=\"video..live..0..dvr.1..0\"/>"
                           "<item text=\"Back 50 yard\" object=\"video..live..0..dvr.1..1\"/>"
                           "</item><item text=\"Recorder 2\" object=\"dvr.2\">"
                           "<item text=\"Gate\" object=\"video..live..0..dvr.2..3\"/></item></x>"));
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            element.appendChild(element.ownerDocument().importNode(e, true));
        return true;
    }
    QStringList asked;
};

// The GUI queue, telling a waiting test when a task has been queued.
class GuiQueue : public IfTaskScheduler
{
public:
    bool queryInterface(const QGuid& iid, void** out) override { return inner.queryInterface(iid, out); }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override { return inner.invoke(task); }
    bool queue(IfTask* task) override
    {
        const bool ok = inner.queue(task);
        std::lock_guard<std::mutex> lock(mutex);
        ++queued;
        condition.notify_all();
        return ok;
    }
    bool schedule(qint64 after, IfTask* task) override { return inner.schedule(after, task); }
    bool waitQueued(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, std::chrono::seconds(10), [&] { return queued >= count; });
    }
    QCoreTaskScheduler2 inner;
    std::mutex mutex;
    std::condition_variable condition;
    int queued = 0;
};

class Root : public FakeHux
{
public:
    IfTaskScheduler* guiThread() override { return &gui; }
    GuiQueue gui;
};

struct Reply
{
    bool connected = false;
    QByteArray bytes;
    QByteArray status() const { return bytes.left(bytes.indexOf("\r\n")); }
    QByteArray body() const { return bytes.mid(bytes.indexOf("\r\n\r\n") + 4); }
};

class Engine
{
public:
    Engine()
        : layouts(&root, &types)
    {
        QSettingsLocal::setDirectory(dir.path());
        settings.init(dir.path());
        settings.connect("site");
        types.loadGridTypes(dir.path(), nullptr);
        app.setDevices(&devices);
        app.setLog(&log);
        IfDeviceInfo* made = nullptr;
        devices.device(QStringLiteral("hux"), &made);
        made->release();
        root.coreApp = &app;
        root.settingsManager = &settings;
        root.windowManager = &windows;
        root.archiveService = &archive;
        root.layoutManager = &layouts;
        root.connectionManager = &connections;
        windows.list[QStringLiteral("window.n0")].tabs = QStringList { "LiveView", "ArchView", "ArchView" };
        windows.list[QStringLiteral("window.n1")];
        port = freeLoopbackPort();
        group.reset(settings.localSettings(QStringLiteral("grovant")));
        group->removeGroup(QString());
    }
    ~Engine()
    {
        if (plugin)
            plugin->exit();
        plugin.reset();
        layouts.settings.clear();
        QApplication::processEvents();
    }
    void start(bool enabled = true)
    {
        if (enabled) {
            group->setValue(QStringLiteral("enabled"), true);
            group->setValue(QStringLiteral("httpPort"), port);
        }
        plugin = std::make_unique<QHuxPluginGrovant>();
        plugin->setDrainTime(400);
        ASSERT_TRUE(plugin->initialize(QString(), &root));
        connections.connect(QString(), QString());
    }
    // One request of raw bytes; the answer until the server closes.
    Reply send(const QByteArray& bytes, int chunk = 0)
    {
        Reply r;
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        waitFor([&] {
            return socket.state() == QAbstractSocket::ConnectedState
                || socket.state() == QAbstractSocket::UnconnectedState;
        });
        r.connected = socket.state() == QAbstractSocket::ConnectedState;
        if (!r.connected)
            return r;
        if (chunk <= 0) {
            socket.write(bytes);
        } else {
            for (int i = 0; i < bytes.size(); i += chunk) {
                socket.write(bytes.mid(i, chunk));
                socket.flush();
                QApplication::processEvents();
            }
        }
        EXPECT_TRUE(waitFor([&] {
            r.bytes += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }));
        r.bytes += socket.readAll();
        return r;
    }
    Reply get(const QByteArray& target) { return send("GET " + target + " HTTP/1.0\r\nHost: x\r\n\r\n"); }
    Player& player() { return archive.players[0]; }
    Window& w0() { return windows.list[QStringLiteral("window.n0")]; }
    State& s0() { return windows.states[QStringLiteral("window.n0")]; }

    QTemporaryDir dir;
    FakeApp app;
    FakeLog log;
    Devices devices;
    QSettingsManager settings;
    std::unique_ptr<LocalSettingsInterface> group;
    QGridTypes types;
    Root root;
    Windows windows;
    Archive archive;
    Layouts layouts;
    Connections connections;
    std::unique_ptr<QHuxPluginGrovant> plugin;
    quint16 port = 0;
};

const QByteArray NoCache
    = "Cache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";
const QByteArray Started
    = "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=\"utf-8\"\r\nConnection: Close\r\n" + NoCache
    + "<h3>Archive playback started.</h3><a href=\"javascript:history.back()\">Wstecz</a>\r\n";
const QByteArray BadRequest
    = "HTTP/1.0 400 Bad request\r\nConnection: Close\r\n" + NoCache + "<h3>Bad request!</h3>\r\n";
const QByteArray InvalidArgument = "HTTP/1.0 400 Bad request\r\nConnection: Close\r\n" + NoCache
    + "<h3>Invalid argument provided!</h3>\r\n";

} // namespace

TEST(GrovantServer, ListensOnlyWhenSwitchedOnAndOnlyWhileConnected)
{
    Engine e;
    e.start(false);
    EXPECT_TRUE(e.plugin->isServing());
    EXPECT_FALSE(e.plugin->isListening());
    EXPECT_TRUE(e.log.contains(QStringLiteral("HTTP server - disabled")));
    EXPECT_FALSE(e.get("/hux4").connected);
    e.connections.disconnect();

    e.group->setValue(QStringLiteral("enabled"), true);
    e.group->setValue(QStringLiteral("httpPort"), e.port);
    e.log.clear();
    e.connections.connect(QString(), QString());
    ASSERT_TRUE(e.plugin->isListening());
    EXPECT_TRUE(e.log.contains(QStringLiteral("HTTP server - listening on port %1...").arg(e.port)));
    const auto warnings = e.log.warnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].text,
        QStringLiteral("Warning: the layout HTTP server accepts requests without a login on port %1")
            .arg(e.port));
    EXPECT_EQ(warnings[0].source, QStringLiteral("HuxPluginGrovant"));
    EXPECT_TRUE(e.get("/hux4?zz=1").connected);

    e.connections.disconnect();
    EXPECT_FALSE(e.plugin->isServing());
    EXPECT_TRUE(e.log.contains(QStringLiteral("Stopping HTTP server...")));
    EXPECT_FALSE(e.get("/hux4?zz=1").connected);
    e.connections.connect(QString(), QString());
    EXPECT_EQ(e.get("/hux4?zz=1").bytes, Started);
}

TEST(GrovantServer, ABusyPortIsLoggedAsSuch)
{
    Engine e;
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, e.port));
    e.start();
    EXPECT_FALSE(e.plugin->isListening());
    EXPECT_FALSE(e.log.contains(QStringLiteral("HTTP server - listening on port %1...").arg(e.port)));
    bool found = false;
    for (const auto& w : e.log.warnings())
        found = found
            || w.text.startsWith(QStringLiteral("HTTP server - cannot listen on port %1: ").arg(e.port));
    EXPECT_TRUE(found);
}

TEST(GrovantServer, IndexPageWithItsLengthOrBadRequestWithout)
{
    Engine e;
    e.start();
    EXPECT_EQ(e.get("/hux4").bytes, BadRequest); // the test program has no page beside it
    e.connections.disconnect();
    const QString path = e.dir.filePath(QStringLiteral("index.htm"));
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    const QByteArray content("<html>\xc5\xbc\0tail</html>\n", 21);
    page.write(content);
    page.close();
    e.plugin->setPageFile(path);
    e.connections.connect(QString(), QString());
    const Reply r = e.get("/hux4?");
    EXPECT_EQ(r.bytes,
        "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=\"utf-8\"\r\nConnection: "
        "Close\r\nContent-Length:21\r\n"
            + NoCache + content);
    EXPECT_TRUE(e.player().calls.isEmpty());
}

TEST(GrovantServer, TheRequestTable)
{
    struct Case
    {
        const char* target;
        QByteArray answer;
        QString window; // whose state shows the layout; empty: nothing shown
        QString layout;
        QStringList views;
        QStringList playerCalls;
        qint64 offset; // from the request's time, when t is not given
    };
    const QString dvr1 = QStringLiteral("layout.grid2x2c4.dvr.1.grovant");
    const QString front = QStringLiteral("video..live..0..dvr.1..0");
    const QString back = QStringLiteral("video..live..0..dvr.1..1");
    const QString gate = QStringLiteral("video..live..0..dvr.2..3");
    const Case cases[] = {
        { "/hux4?cam1=front&tp=5&p=2", Started, "window.n0", dvr1, { front, "", "", "" },
            { "stop", "seek", "speed 32", "playForw" }, 5000 },
        { "/hux4?cam1=FRONT&tm=30", Started, "window.n0", dvr1, { front, "", "", "" }, { "stop", "seek" },
            -30000 },
        { "/hux4?cam1=front&tm=30&tp=10&p=3", Started, "window.n0", dvr1, { front, "", "", "" },
            { "stop", "seek", "playForw" }, -20000 },
        { "/hux4?cam1=front-door&cam2=&cam3=back%2550&cam4=gate&p=8", Started, "window.n0", dvr1,
            { front, "", back, gate }, { "stop", "seek", "speed 128", "playForw" }, 0 },
        { "/hux4?cam1=gate&cam2=nothing&m=1&p=1&tp=0&tm=-4", Started, "window.n1",
            "layout.grid2x2c4.dvr.2.grovant", { gate, "", "", "" },
            { "stop", "seek", "speed 16", "playForw" }, 0 },
        { "/hux4?zz=1", Started, "window.n0", "layout.grid2x2c4..grovant", { "", "", "", "" },
            { "stop", "seek" }, 0 },
        { "/hux4?m=3&cam1=front&p=1", BadRequest, "", "", {}, {}, 0 },
        { "/hux4?m=x", Started, "window.n0", "layout.grid2x2c4..grovant", { "", "", "", "" },
            { "stop", "seek" }, 0 },
        { "/index.htm", InvalidArgument, "", "", {}, {}, 0 },
        { "/hux4?cam1=front HTTP/1.0 extra", InvalidArgument, "", "", {}, {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Engine e;
        e.start();
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const Reply r = e.get(c.target);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        EXPECT_EQ(r.bytes, c.answer);
        EXPECT_EQ(e.player().calls, c.playerCalls);
        if (c.window.isEmpty()) {
            EXPECT_TRUE(e.windows.states.empty() || e.s0().views.isEmpty());
            EXPECT_TRUE(e.layouts.settings.empty());
            continue;
        }
        EXPECT_EQ(e.windows.states[c.window].views, QStringList { c.layout });
        EXPECT_EQ(e.layouts.views(c.layout), c.views);
        EXPECT_GE(e.player().sought, before + c.offset);
        EXPECT_LE(e.player().sought, after + c.offset);
        if (c.window == QStringLiteral("window.n0"))
            EXPECT_EQ(e.w0().calls, (QStringList { "tab 1", "front" })); // the first archive tab
        else
            EXPECT_EQ(e.windows.list[c.window].calls, QStringList { "front" });
        EXPECT_EQ(e.devices.asked.value(0), QStringLiteral("|video|3"));
    }
}

TEST(GrovantServer, AnExplicitTimeAndTheStoredDefaults)
{
    Engine e;
    e.group->setValue(QStringLiteral("m"), 1);
    e.group->setValue(QStringLiteral("cam2"), QStringLiteral("gate"));
    e.group->setValue(QStringLiteral("p"), 4);
    e.start();
    EXPECT_EQ(e.get("/hux4?cam1=front&t=1700000000000&tm=2").bytes, Started);
    EXPECT_EQ(e.player().sought, 1700000000000 - 2000);
    EXPECT_EQ(e.player().calls, (QStringList { "stop", "seek", "speed 64", "playForw" }));
    EXPECT_EQ(e.windows.states[QStringLiteral("window.n1")].views,
        QStringList { "layout.grid2x2c4.dvr.1.grovant" });
    EXPECT_EQ(e.layouts.views(QStringLiteral("layout.grid2x2c4.dvr.1.grovant")),
        (QStringList { "video..live..0..dvr.1..0", "video..live..0..dvr.2..3", "", "" }));
    // The query wins over the stored value.
    EXPECT_EQ(e.get("/hux4?m=0&p=0").bytes, Started);
    EXPECT_EQ(e.s0().views.size(), 1);
}

TEST(GrovantServer, NoArchivePlayerIsABadRequest)
{
    Engine e;
    e.archive.count = 0;
    e.start();
    EXPECT_EQ(e.get("/hux4?cam1=front").bytes, BadRequest);
}

TEST(GrovantServer, HostileRequestsGetClearAnswersAndTheServerGoesOn)
{
    Engine e;
    e.start();
    // A head of 1 MB without a line end, and a line of 1 MB: refused once the head passes 8 KiB.
    EXPECT_EQ(e.send(QByteArray(1 << 20, 'a')).bytes, InvalidArgument);
    EXPECT_EQ(
        e.send("GET /hux4?cam1=" + QByteArray(1 << 20, 'b') + " HTTP/1.0\r\n\r\n").bytes, InvalidArgument);
    // NUL bytes in the line.
    EXPECT_EQ(e.send(QByteArray("GET /hu\0x4?cam1=a HTTP/1.0\r\n", 28)).bytes, InvalidArgument);
    EXPECT_EQ(e.send(QByteArray("GET /hux4?cam1=fr\0nt HTTP/1.0\r\n", 31)).bytes, InvalidArgument);
    EXPECT_TRUE(e.player().calls.isEmpty());
    // Query items: 4000 within the head's limit are served; 10^4 pass it and are refused.
    QByteArray items;
    for (int i = 0; i < 10000; ++i)
        items += "&q";
    EXPECT_EQ(e.get("/hux4?" + items.mid(1, 8000)).bytes, Started);
    EXPECT_EQ(e.get("/hux4?" + items).bytes, InvalidArgument);
    // A client that sends a byte at a time is answered; one that never ends its line keeps nobody else
    // waiting.
    QTcpSocket idle;
    idle.connectToHost(QStringLiteral("127.0.0.1"), e.port);
    ASSERT_TRUE(waitFor([&] { return idle.state() == QAbstractSocket::ConnectedState; }));
    idle.write("GET /hux4?cam1=front");
    EXPECT_EQ(e.send("GET /hux4?cam1=gate HTTP/1.0\r\n\r\n", 1).bytes, Started);
    EXPECT_EQ(idle.state(), QAbstractSocket::ConnectedState);
    idle.abort();
    // Bare line ends and an empty connection.
    EXPECT_EQ(e.send("\r\n").bytes, InvalidArgument);
    EXPECT_EQ(e.send("GET /hux4?zz HTTP/1.0\n").bytes, Started);
}

namespace {

// The answers of a kept connection: with the body's length, the connection named kept.
QByteArray keptAnswer(const QByteArray& closing)
{
    QByteArray kept = closing;
    const int at = kept.indexOf("\r\n\r\n") + 4;
    const QByteArray length = "Content-Length:" + QByteArray::number(kept.size() - at) + "\r\n";
    kept.replace("Connection: Close\r\n", "Connection: keep-alive\r\n");
    if (!kept.contains("Content-Length:"))
        kept.insert(kept.indexOf("Cache-Control:"), length);
    return kept;
}

// A connection of the test's own: bytes out, answers in until a length is reached or it closes.
struct Client
{
    explicit Client(quint16 port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        waitFor([&] {
            return socket.state() != QAbstractSocket::ConnectingState
                && socket.state() != QAbstractSocket::HostLookupState;
        });
    }
    QByteArray exchange(const QByteArray& bytes, int length)
    {
        socket.write(bytes);
        QByteArray in;
        waitFor([&] {
            in += socket.readAll();
            return in.size() >= length || socket.state() == QAbstractSocket::UnconnectedState;
        });
        return in;
    }
    bool closes()
    {
        return waitFor([&] {
            socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
    QTcpSocket socket;
};

} // namespace

TEST(GrovantServer, AClientThatAsksKeepsItsConnectionForMoreRequests)
{
    Engine e;
    const QString path = e.dir.filePath(QStringLiteral("index.htm"));
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html>first</html>\n");
    page.close();
    e.start();
    e.connections.disconnect();
    e.plugin->setPageFile(path);
    e.connections.connect(QString(), QString());
    const QByteArray index = QGrovantHttpServer::indexAnswer("<html>first</html>\n");
    ASSERT_TRUE(index.contains("Connection: Close\r\n"));

    // Two requests in one write, a command, then one that does not ask: three kept answers in
    // order, and the last answer closes.
    Client c(e.port);
    const QByteArray ask = " HTTP/1.1\r\nHost: x\r\nconnection: Keep-Alive\r\n\r\n";
    const QByteArray twice = keptAnswer(index) + keptAnswer(index);
    EXPECT_EQ(c.exchange("GET /hux4" + ask + "GET /hux4" + ask, twice.size()), twice);
    EXPECT_EQ(c.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(c.exchange("GET /hux4?cam1=front&p=1" + ask, keptAnswer(Started).size()), keptAnswer(Started));
    EXPECT_EQ(e.player().calls, (QStringList { "stop", "seek", "speed 16", "playForw" }));
    // The page changed on disk is read again.
    ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
    page.write("<html>second, longer</html>\n");
    page.close();
    const QByteArray second = QGrovantHttpServer::indexAnswer("<html>second, longer</html>\n");
    EXPECT_EQ(c.exchange("GET /hux4 HTTP/1.1\r\nHost: x\r\n\r\n", second.size()), second);
    EXPECT_TRUE(c.closes());

    // Heads that keep nothing: the answer is the closing one and the connection ends.
    struct Case
    {
        const char* why;
        QByteArray request;
        QByteArray answer;
    };
    const Case cases[] = {
        { "HTTP/1.1 without asking", "GET /hux4 HTTP/1.1\r\nHost: x\r\n\r\n", second },
        { "asked, then close", "GET /hux4 HTTP/1.1\r\nConnection: keep-alive\r\nConnection: close\r\n\r\n",
            second },
        { "a token list with close", "GET /hux4 HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n", second },
        { "a body", "GET /hux4 HTTP/1.1\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n", second },
        { "a chunked body",
            "GET /hux4 HTTP/1.1\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n", second },
        { "no version", "GET /hux4 x\r\nConnection: keep-alive\r\n\r\n", second },
        { "a refused command", "GET /hux4?m=3&cam1=front HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
            BadRequest },
        { "an invalid line", "GET /index.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", InvalidArgument },
        { "a head not yet whole", "GET /hux4 HTTP/1.1\r\nConnection: keep-alive\r\n", second },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(e.send(k.request).bytes, k.answer);
    }
}

// A client that sends a batch of commands at once does not hold the server: another client's
// command runs before the batch is through (the server takes two requests of one client a turn
// here), and the batch's answers all come, in order.
TEST(GrovantServer, APipelinedBatchLetsAnotherClientsCommandRunBeforeItIsThrough)
{
    Engine e;
    e.start();
    e.connections.disconnect();
    e.plugin->setRequestsPerRead(2);
    e.connections.connect(QString(), QString());
    const QByteArray kept = keptAnswer(Started);
    const int batch = 8;
    Client a(e.port);
    Client b(e.port);
    a.socket.write(QByteArray("GET /hux4?zz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").repeated(batch));
    a.socket.flush();
    // The batch's first command waits for the GUI, which runs nothing until the other client asks.
    ASSERT_TRUE(e.root.gui.waitQueued(1));
    // The other client's command is told apart by its time.
    const qint64 mark = 1700000000000;
    b.socket.write("GET /hux4?zz&t=1700000000000 HTTP/1.0\r\n\r\n");
    b.socket.flush();
    QByteArray toA;
    QByteArray toB;
    ASSERT_TRUE(waitFor([&] {
        toA += a.socket.readAll();
        toB += b.socket.readAll();
        return toB == Started && e.player().seeks.size() == batch + 1;
    }));
    // The commands of the batch that ran before the other client's.
    const int before = int(e.player().seeks.indexOf(mark));
    EXPECT_GE(before, 1);
    EXPECT_LT(before, batch) << "the other client waited for the whole batch";
    ASSERT_TRUE(waitFor([&] {
        toA += a.socket.readAll();
        return toA.size() >= batch * kept.size();
    }));
    EXPECT_EQ(toA, kept.repeated(batch));
    EXPECT_EQ(a.socket.state(), QAbstractSocket::ConnectedState);
}

TEST(GrovantServer, AKeptConnectionIdleForItsTimeIsClosed)
{
    Engine e;
    e.start();
    e.connections.disconnect();
    e.plugin->setKeepAliveTime(300);
    e.connections.connect(QString(), QString());
    Client c(e.port);
    const QByteArray kept = keptAnswer(Started);
    EXPECT_EQ(c.exchange("GET /hux4?zz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", kept.size()), kept);
    // Half a request line, then nothing: the idle time still ends it.
    c.socket.write("GET /hux4?cam1=");
    EXPECT_TRUE(c.closes());
    // Within its time, a kept connection stays for the next request.
    Client d(e.port);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.exchange("GET /hux4?zz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", kept.size()), kept);
    EXPECT_EQ(d.socket.state(), QAbstractSocket::ConnectedState);
}

TEST(GrovantServer, IdleClientsAreCappedAndMustSendARequestLineInTime)
{
    Engine e;
    e.start(true);
    e.connections.disconnect();
    e.plugin->setMaxClients(2);
    e.plugin->setFirstLineTime(60000);
    e.connections.connect(QString(), QString());
    // Two silent clients hold the places (accepted in the order they connected); the next ones
    // are closed at once without a word, and the refusals make one log line.
    Client first(e.port);
    Client second(e.port);
    for (int i = 0; i < 3; ++i) {
        Client refused(e.port);
        QByteArray got;
        EXPECT_TRUE(waitFor([&] {
            got += refused.socket.readAll();
            return refused.socket.state() == QAbstractSocket::UnconnectedState;
        })) << i;
        EXPECT_TRUE(got.isEmpty()) << got.constData();
    }
    int lines = 0;
    for (const auto& line : e.log.lines())
        lines += line.text.contains(QStringLiteral("too many clients (2)")) ? 1 : 0;
    EXPECT_EQ(lines, 1);
    // A held place still serves its request, and a freed one takes a new client.
    EXPECT_EQ(first.exchange("GET /hux4?zz HTTP/1.0\r\n\r\n", Started.size()), Started);
    EXPECT_TRUE(first.closes());
    QByteArray answer;
    EXPECT_TRUE(waitFor([&] {
        answer = e.get("/hux4?zz").bytes;
        return answer == Started;
    })) << answer.constData();

    // A client that sends no request line within its time is closed without an answer; half a
    // line does not hold it either.
    e.connections.disconnect();
    e.plugin->setFirstLineTime(300);
    e.connections.connect(QString(), QString());
    Client silent(e.port);
    Client halfLine(e.port);
    halfLine.socket.write("GET /hux4?cam1=");
    for (Client* c : { &silent, &halfLine }) {
        QByteArray got;
        EXPECT_TRUE(waitFor([&] {
            got += c->socket.readAll();
            return c->socket.state() == QAbstractSocket::UnconnectedState;
        }));
        EXPECT_TRUE(got.isEmpty()) << got.constData();
    }
    EXPECT_EQ(e.get("/hux4?zz").bytes, Started);
}

TEST(GrovantServer, ADisconnectionWhileARequestWaitsForTheGuiEndsTheThread)
{
    Engine e;
    e.start();
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), e.port);
    ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.write("GET /hux4?cam1=front&p=1 HTTP/1.0\r\n\r\n");
    client.flush();
    // The server now waits for the GUI thread, which does not run the step but disconnects.
    ASSERT_TRUE(e.root.gui.waitQueued(1));
    e.connections.disconnect();
    EXPECT_FALSE(e.plugin->isServing());
    // The abandoned step never runs.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(e.s0().views.isEmpty());
    EXPECT_TRUE(e.player().calls.isEmpty());
    EXPECT_TRUE(waitFor([&] {
        client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState;
    }));
    // A new connection serves again.
    e.connections.connect(QString(), QString());
    EXPECT_EQ(e.get("/hux4?cam1=front").bytes, Started);
}

TEST(GrovantConfigView, ShowsTheStoredValuesAndWritesOnlyAChange)
{
    Engine e;
    e.start(false);
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    QGrovantConfigView::setAsker([&](QWidget*, const QString& title, const QString& text) {
        asked << title + "|" + text;
        return answer;
    });
    QGenericViewFactory<QGrovantConfigView> factory(&e.root, 0);
    std::unique_ptr<QWidget> made(factory.create(nullptr, QStringLiteral("GrovantConfigView"),
        e.settings.localSettings(QStringLiteral("x")), nullptr, QContextData()));
    auto* view = qobject_cast<QGrovantConfigView*>(made.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->objectName(), QStringLiteral("QGrovantConfigView"));
    EXPECT_EQ(view->portBox()->objectName(), QStringLiteral("tcpPortSpinBox"));
    EXPECT_EQ(view->portBox()->minimum(), 1);
    EXPECT_EQ(view->portBox()->maximum(), 65535);
    EXPECT_EQ(view->portBox()->value(), 8080);
    EXPECT_FALSE(view->enabledBox()->isChecked());
    EXPECT_EQ(view->applyButton()->text(), QStringLiteral("Apply changes"));

    view->applyButton()->click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(e.group->value(QStringLiteral("httpPort")).isValid());
    EXPECT_FALSE(e.group->value(QStringLiteral("enabled")).isValid());

    view->portBox()->setValue(9090);
    view->applyButton()->click();
    EXPECT_EQ(e.group->value(QStringLiteral("httpPort")).toInt(), 9090);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0],
        QStringLiteral("Information|You have to reconnect after modyfing configuration. Do you want to "
                       "disconnect now?"));
    EXPECT_EQ(e.connections.disconnects, 0);
    // The loaded value stays: the same change writes and asks again; Yes disconnects.
    e.group->setValue(QStringLiteral("httpPort"), 1);
    answer = QMessageBox::Yes;
    view->applyButton()->click();
    EXPECT_EQ(e.group->value(QStringLiteral("httpPort")).toInt(), 9090);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(e.connections.disconnects, 1);
    QGrovantConfigView::setAsker(nullptr);

    // A second view reads what was written; the switch alone is a change too.
    std::unique_ptr<QWidget> again(factory.create(nullptr, QString(), nullptr, nullptr, QContextData()));
    auto* second = qobject_cast<QGrovantConfigView*>(again.get());
    EXPECT_EQ(second->portBox()->value(), 9090);
    QGrovantConfigView::setAsker([&](QWidget*, const QString&, const QString&) { return QMessageBox::No; });
    second->enabledBox()->setChecked(true);
    second->applyButton()->click();
    EXPECT_TRUE(e.group->value(QStringLiteral("enabled")).toBool());
    QGrovantConfigView::setAsker(nullptr);
}

#include "qhuxplugingrovant_test.moc"
