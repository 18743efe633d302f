// The remote application window over a dispatcher that keeps what it is handed: the commands each
// operation sends (or cancels), the layout a view change sends, and the polls with their answers.

#include "qremoteapplicationwindow.h"

#include "gui/qguimessages.h"
#include "assertcapture.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "ifnetworkcmddispatcher.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "objects/qiomanager.h"
#include "services/settings/qsettingsmanager.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimerEvent>
#include <QtWidgets/QApplication>

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

struct Post
{
    QString object;
    QIfPtr<IfMsgBase> msg;
    QString address;
    int port;
    QString user;
    int timeout;
};

class Dispatcher : public IfNetworkCmdDispatcher
{
public:
    void post(const QString& objectName, IfMsgBase* msg, const QString& address, int port, const QString& user,
        const QString&, int timeoutMsec, int, int) override
    {
        msg->addRef();
        posts.push_back({ objectName, QIfPtr<IfMsgBase>::adopt(msg), address, port, user, timeoutMsec });
    }
    QStringList names() const
    {
        QStringList n;
        for (const Post& p : posts)
            n << QString::fromLatin1(p.msg->name());
        return n;
    }
    template <class I> I* last()
    {
        for (auto it = posts.rbegin(); it != posts.rend(); ++it)
            if (*it->msg->interfaceId() == I::IID)
                return static_cast<I*>(static_cast<IfCmd*>(it->msg.get()));
        return nullptr;
    }
    std::vector<Post> posts;
};

// The catalogue as far as the window asks: which names are layouts, and their settings.
class Layouts : public QObject, public GridLayoutManagerInterface
{
public:
    Layouts(HuxInterface* hux, QGridTypes* types) : m_hux(hux), m_types(types) { }
    QDomElement* gridTypes() override { return nullptr; }
    GridDataInterface* gridData(const QString&) override { return nullptr; }
    QDomElement* layoutTree() override { return nullptr; }
    void appendLayoutTree(QDomNode&) override { }
    bool isLayoutGroup(const QString&) override { return false; }
    bool isEditableLayout(const QString&) override { return true; }
    bool isLayout(const QString& id) override { return contains(id); }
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
    bool contains(const QString& id) override { return known.contains(id); }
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
    QStringList known;
    std::map<QString, std::unique_ptr<QGridLayoutSettings>> settings;

private:
    HuxInterface* m_hux;
    QGridTypes* m_types;
};

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return {}; }
    QVariant value(const QString&, const QVariant& defaultValue) const override { return defaultValue; }
};

class Root : public FakeHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    Options options;
};

class RemoteWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        io.init(&app);
        app.setIoManager(&io);
        app.setCmdDispatcher(&dispatcher);
        registerRemoteGuiMessages(&io);
        settings.init(dir.path());
        settings.connect("site");
        types.loadGridTypes(dir.path(), nullptr);
        root.coreApp = &app;
        root.settingsManager = &settings;
        root.layoutManager = &layouts;
        window = std::make_unique<QRemoteApplicationWindow>(&root, QStringLiteral("hux"));
    }
    void TearDown() override
    {
        window.reset();
        dispatcher.posts.clear();
        layouts.settings.clear();
        io.exit();
    }
    QTemporaryDir dir;
    FakeApp app;
    QIoManager io;
    Dispatcher dispatcher;
    QSettingsManager settings;
    QGridTypes types;
    Root root;
    Layouts layouts { &root, &types };
    std::unique_ptr<QRemoteApplicationWindow> window;
};

QVideoWallMonitor monitorAt(const char* address, int port, int monitor, const char* title = "")
{
    return { QString::fromLatin1(address), port, monitor, QString::fromLatin1(title) };
}

} // namespace

TEST_F(RemoteWindowTest, TitleDefaultsAndTheTargetObject)
{
    EXPECT_EQ(window->targetObject(), QStringLiteral("object.api..hux"));
    EXPECT_TRUE(window->isRemoteWindow());
    EXPECT_TRUE(window->isLocked());
    // Before any poll.
    EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(window->currTab(), 0);
    {
        QAssertCapture quiet;
        EXPECT_TRUE(window->tabList().isEmpty());
    }
    window->setMonitor(monitorAt("10.0.0.5", 54321, 0));
    EXPECT_EQ(window->title(), QStringLiteral("10.0.0.5:54321 - Monitor 1"));
    window->setMonitor(monitorAt("10.0.0.5", 54321, 2, "Wall left"));
    EXPECT_EQ(window->title(), QStringLiteral("Wall left"));
}

TEST_F(RemoteWindowTest, UnusableAddressOrPortCancelsAndNeverPolls)
{
    struct Case
    {
        const char* what;
        QVideoWallMonitor monitor;
    };
    const Case cases[] = {
        { "port 0", monitorAt("10.0.0.5", 0, 0) },
        { "empty address", monitorAt("", 54321, 0) },
        { "port 65536", monitorAt("10.0.0.5", 65536, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAssertCapture asserts;
        window->setMonitor(c.monitor);
        EXPECT_FALSE(window->isPolling());
        EXPECT_FALSE(asserts.texts().isEmpty());
        window->showMaximized();
        EXPECT_TRUE(dispatcher.posts.empty()) << "no connection is made";
    }
}

TEST_F(RemoteWindowTest, OperationsSendTheirCommandsToTheMonitor)
{
    window->setMonitor(monitorAt("127.0.0.1", 54321, 3));
    EXPECT_EQ(dispatcher.names(), (QStringList { "GuiGetTabList", "GuiGetWindowState", "GuiGetCurrentTab" }));
    // The polls are marked as repeated, so that the log keeps them out; an operation is not.
    EXPECT_TRUE(dispatcher.last<IfGuiGetTabList>()->isRepeated());
    EXPECT_TRUE(dispatcher.last<IfGuiGetWindowState>()->isRepeated());
    EXPECT_TRUE(dispatcher.last<IfGuiGetCurrentTab>()->isRepeated());
    dispatcher.posts.clear();

    window->showMaximized();
    window->showMinimized();
    window->showFullScreen();
    window->showNormal();
    window->setCurrTab(2);
    window->setAutoShowPanels(false);
    window->resize(QSize(800, 600));
    window->bringToFront();
    window->move(QPoint(1, 1));
    window->setStaysOnTop(true);
    ASSERT_EQ(dispatcher.names(),
        (QStringList { "GuiSetWindowState", "GuiSetWindowState", "GuiSetWindowState", "GuiSetWindowState",
            "GuiSetCurrentTab", "GuiSetAutoShowPanels", "GuiResizeWindow", "GuiActivateWindow" }));
    for (const Post& p : dispatcher.posts) {
        EXPECT_EQ(p.object, QStringLiteral("object.api..hux"));
        EXPECT_EQ(p.address, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(p.port, 54321);
        EXPECT_TRUE(p.user.isEmpty());
        EXPECT_EQ(p.timeout, 60000);
    }
    struct StateRow
    {
        bool min, max, full;
    };
    const StateRow states[] = { { false, true, false }, { true, false, false }, { false, false, true },
        { false, false, false } };
    for (int i = 0; i < 4; ++i) {
        auto* s = static_cast<IfGuiSetWindowState*>(static_cast<IfCmd*>(dispatcher.posts[i].msg.get()));
        EXPECT_EQ(s->req().monitor, 3);
        EXPECT_EQ(s->req().minimized, states[i].min) << i;
        EXPECT_EQ(s->req().maximized, states[i].max) << i;
        EXPECT_EQ(s->req().fullScreen, states[i].full) << i;
    }
    EXPECT_EQ(dispatcher.last<IfGuiSetCurrentTab>()->req().tabNumber, 2);
    EXPECT_FALSE(dispatcher.last<IfGuiSetAutoShowPanels>()->req().enable);
    EXPECT_EQ(dispatcher.last<IfGuiResizeWindow>()->req().width, 800);
    EXPECT_EQ(dispatcher.last<IfGuiResizeWindow>()->req().height, 600);
    EXPECT_EQ(dispatcher.last<IfGuiActivateWindow>()->req().monitor, 3);
}

TEST_F(RemoteWindowTest, ViewChangeSendsTheLayoutWithItsViewsAndRects)
{
    const QString id = QStringLiteral("layout.grid2x2c4.hall");
    layouts.known << id;
    QGridLayoutSettings* s = layouts.layoutSettings(id);
    ASSERT_EQ(s->areaCount(), 4);
    s->setView(0, QStringLiteral("video..live..0..hux..0"));
    s->setView(3, QStringLiteral("video..live..0..hux..3"));
    window->setMonitor(monitorAt("127.0.0.1", 54321, 0));
    window->onCurrentViewChanged(id);
    auto* cmd = dispatcher.last<IfGuiSetLayoutEx>();
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->req().monitor, 0);
    EXPECT_EQ(cmd->req().layout.id, id + QStringLiteral("remoteWindow"));
    ASSERT_EQ(cmd->req().layout.views.size(), 4);
    EXPECT_EQ(cmd->req().layout.views[0], QStringLiteral("video..live..0..hux..0"));
    EXPECT_EQ(cmd->req().layout.views[3], QStringLiteral("video..live..0..hux..3"));
    QSize size;
    QList<QRect> rects;
    s->gridData(size, rects);
    ASSERT_EQ(cmd->req().layout.gridRects.size(), rects.size());
    for (int i = 0; i < rects.size(); ++i) {
        const QGuiGridRect& g = cmd->req().layout.gridRects[i];
        EXPECT_EQ(QRect(g.x, g.y, g.w, g.h), rects[i]) << i;
    }
    EXPECT_EQ(cmd->req().layout.gridRects[1].x, rects[1].left());

    // Unknown names and names without the layout prefix go bare.
    for (const QString& view : { QStringLiteral("layout.grid2x2c4.unknown"), QStringLiteral("video..live..0..hux..1"),
             QStringLiteral("emap.floor") }) {
        SCOPED_TRACE(view.toStdString());
        window->onCurrentViewChanged(view);
        auto* bare = dispatcher.last<IfGuiSetLayoutEx>();
        EXPECT_EQ(bare->req().layout.id, view);
        EXPECT_TRUE(bare->req().layout.views.isEmpty());
        EXPECT_TRUE(bare->req().layout.gridRects.isEmpty());
    }
}

TEST_F(RemoteWindowTest, PollsTakeFinishedAnswersAndKeepOneOfEachKindOutstanding)
{
    window->setPollInterval(50);
    window->setMonitor(monitorAt("127.0.0.1", 54321, 1));
    EXPECT_TRUE(window->isPolling());
    EXPECT_EQ(window->pollInterval(), 50);
    ASSERT_EQ(dispatcher.posts.size(), 3u);
    auto* state = dispatcher.last<IfGuiGetWindowState>();
    auto* tab = dispatcher.last<IfGuiGetCurrentTab>();
    auto* tabs = dispatcher.last<IfGuiGetTabList>();
    EXPECT_EQ(state->req().monitor, 1);

    // Nothing finished: a tick sends nothing more.
    window->poll();
    EXPECT_EQ(dispatcher.posts.size(), 3u);

    // The state answers, the tab fails, the tab list is still in flight.
    state->res().maximized = true;
    state->setResult(true);
    tab->res().tabNumber = 7;
    tab->setError(IfCmdBase::CommunicationError);
    window->poll();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->currTab(), 0) << "a failed poll changes nothing";
    EXPECT_EQ(dispatcher.names().mid(3), (QStringList { "GuiGetWindowState", "GuiGetCurrentTab" }));

    tabs->res().tabs = QStringList { "Live", "Archive" };
    tabs->setResult(true);
    window->poll();
    EXPECT_EQ(window->tabList(), (QStringList { "Live", "Archive" }));
    EXPECT_EQ(dispatcher.posts.size(), 6u) << "only the tab list was free to go again";

    // The timer polls on its own, within its interval.
    const size_t before = dispatcher.posts.size();
    dispatcher.last<IfGuiGetWindowState>()->setResult(true);
    QDeadlineTimer deadline(3000);
    while (dispatcher.posts.size() == before && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GT(dispatcher.posts.size(), before);
}

TEST_F(RemoteWindowTest, ReconfiguringKeepsOneTimerAndPollsAgainAtOnce)
{
    window->setPollInterval(100000);
    window->setMonitor(monitorAt("127.0.0.1", 54321, 0));
    for (auto& p : dispatcher.posts)
        p.msg->setResult(true);
    dispatcher.posts.clear();
    window->setMonitor(monitorAt("127.0.0.2", 54322, 1));
    EXPECT_TRUE(window->isPolling());
    EXPECT_EQ(dispatcher.names(), (QStringList { "GuiGetTabList", "GuiGetWindowState", "GuiGetCurrentTab" }));
    EXPECT_EQ(dispatcher.posts[0].address, QStringLiteral("127.0.0.2"));
    window->setMonitor(monitorAt("127.0.0.2", 0, 1));
    EXPECT_FALSE(window->isPolling());
}
