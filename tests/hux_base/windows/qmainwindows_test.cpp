#include "guitestkit.h"
#include "platform/framelesswindow/qframelesswindow.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "app/qhuxfiledialog.h"
#include "platform/winhelpers/qwinhelpers.h"
#include "app/qhuxstyle.h"
#include "qhuxutils.h"
#include "windows/qmainapplicationwindow.h"
#include "views/mainview/qmainviewwidget.h"
#include "services/settings/qsettingslocal.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "windows/qwindowstate.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/settingsinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QCloseEvent>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtXml/QDomDocument>

#include <memory>
#include <thread>

namespace {

QApplication* app() { return static_cast<QApplication*>(qApp); }

// A main view that only knows its name; it owns its settings as every view does.
class NamedView : public QWidget
{
public:
    NamedView(const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global, QWidget* parent)
        : QWidget(parent)
        , m_local(local)
        , m_global(global)
    {
        setObjectName(name);
    }
    ~NamedView() override
    {
        delete m_local;
        delete m_global;
    }

private:
    LocalSettingsInterface* m_local;
    GlobalSettingsInterface* m_global;
};

class StayOpen : public QWidget
{
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

class NamedViewFactory : public ViewFactoryInterface
{
public:
    explicit NamedViewFactory(QStringList* made)
        : m_made(made)
    {
    }
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData& context) override
    {
        *m_made << name + " " + context.value("window").toString() + "/" + context.value("winnum").toString();
        return new NamedView(name, local, global, parent);
    }

private:
    QStringList* m_made;
};

class MainWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QMainApplicationWindow::setScreenSource(nullptr);
        QMainApplicationWindow::setGeometryDelays(0, 0);
    }
    void TearDown() override
    {
        if (hux) {
            hux->connectionManager()->disconnect();
            hux.reset();
        }
        QMainApplicationWindow::setScreenSource(nullptr);
        QMainApplicationWindow::setGeometryDelays(500, 1000);
    }
    void makeRoot(const QStringList& more = QStringList())
    {
        hux = std::make_unique<QHux>(app(), &root.app, root.arguments(home, more), home.path());
        // Counting stand-ins in place of the real pages.
        for (const char* name : { "ConnectionView", "ConnectionBeginView", "MainView", "ConnectionEndView" }) {
            {
                std::unique_ptr<ViewFactoryInterface> real(hux->viewManager()->factory(name));
                hux->viewManager()->removeFactory(name);
            }
            ASSERT_TRUE(hux->viewManager()->addFactory(name, QString(), name, QString(), new NamedViewFactory(&made)));
        }
    }
    QWindowManager* windows() { return hux->windowManager(); }
    QMainApplicationWindow* mainWindow(const QString& name)
    {
        return dynamic_cast<QMainApplicationWindow*>(windows()->window(name));
    }
    bool connectDefault()
    {
        QConnectionAddress local;
        local.m_id = "default";
        return hux->connectionManager()->connect(local);
    }
    static QWindowSettingsList list(std::initializer_list<bool> enabled)
    {
        QWindowSettingsList result;
        int i = 0;
        for (bool on : enabled) {
            QWindowSettings w;
            w.enabled = on;
            w.title = QString("Monitor %1").arg(++i);
            result.append(w);
        }
        return result;
    }
    // Every pending lazy save and restore (their delays are 0 here).
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    QStringList made;
};

} // namespace

TEST(WindowStateTest, HistoryTable)
{
    QObject manager;
    QWindowState state(nullptr, "window.n0");
    QSignalSpy changed(&state, &QWindowState::currentViewChanged);
    struct Step
    {
        const char* op;
        const char* view;
        const char* current;
        int mode;
        bool back;
        bool forward;
    };
    const Step steps[] = {
        { "set", "A", "A", 1, true, false },
        { "set", "A", "A", 1, true, false }, // the current view: nothing
        { "set", "B", "B", 1, true, false },
        { "enlarge", "C", "C", 2, true, false },
        { "enlarge", "C", "B", 1, true, true }, // twice: back to the view before
        { "back", "", "A", 1, true, true },
        { "forward", "", "B", 1, true, true },
        { "enlarge", "D", "D", 2, true, true }, // keeps the forward history
        { "set", "E", "E", 1, true, false }, // drops it
        { "back", "", "D", 2, true, true },
        { "back", "", "B", 1, true, true },
        { "back", "", "A", 1, true, true },
        { "back", "", "", 0, false, true },
        { "back", "", "", 0, false, true }, // empty history: nothing
    };
    int expected = 0;
    for (const Step& step : steps) {
        const QString before = state.view();
        if (QLatin1String(step.op) == QLatin1String("set"))
            state.setView(step.view);
        else if (QLatin1String(step.op) == QLatin1String("enlarge"))
            state.enlargeRestoreView(step.view);
        else if (QLatin1String(step.op) == QLatin1String("back"))
            state.backView();
        else
            state.forwardView();
        const QString where = QString("%1 %2 -> %3").arg(step.op, step.view, step.current);
        EXPECT_EQ(state.view(), step.current) << where.toStdString();
        EXPECT_EQ(state.mode(), step.mode) << where.toStdString();
        EXPECT_EQ(state.isEnlarged(), step.mode == 2) << where.toStdString();
        EXPECT_EQ(state.canGoBack(), step.back) << where.toStdString();
        EXPECT_EQ(state.canGoForward(), step.forward) << where.toStdString();
        if (before != state.view() || QLatin1String(step.op) == QLatin1String("forward"))
            ++expected;
    }
    EXPECT_EQ(changed.count(), expected);
}

TEST(WindowStateTest, HistoriesKeepFiftyAndARemoteWindowRepeats)
{
    QWindowState state(nullptr, "window.n0");
    for (int i = 0; i <= 51; ++i)
        state.setView(QString("v%1").arg(i));
    EXPECT_EQ(state.backCount(), QWindowState::HistoryLimit);
    for (int i = 0; i < 60; ++i)
        state.backView();
    EXPECT_EQ(state.view(), "v1"); // "v0"'s entry and the empty start were dropped
    EXPECT_EQ(state.forwardCount(), QWindowState::HistoryLimit);
    QSignalSpy changed(&state, &QWindowState::currentViewChanged);
    state.setView("v1");
    EXPECT_EQ(changed.count(), 0);
    state.setParameters({ { "remoteWindow", true } });
    state.setView("v1");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MainWindowsTest, EmptyListOpensWindowZeroAndTheListFreezes)
{
    makeRoot();
    EXPECT_EQ(windows()->startupWindows().count(), 0);
    QSignalSpy listChanged(windows(), &QWindowManager::windowListChanged);
    windows()->openStartupWindows();
    EXPECT_EQ(windows()->windows(), QStringList { "window.n0" });
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_EQ(made, QStringList { "ConnectionView window.n0/0" });
    QMainApplicationWindow* window = mainWindow("window.n0");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->settingsGroup(), "windown0");
    EXPECT_EQ(window->objectName(), "MainApplicationWindow");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->mainView()->geometry(), window->rect().adjusted(2, 2, -2, -2));
    EXPECT_EQ(window->windowTitle(), ""); // one window, not connected
    // The one window is named as the wizard names the first one, on screen 0.
    EXPECT_EQ(windows()->text("window.n0"), "Monitor 1");
    EXPECT_EQ(windows()->startupWindows()[0].monitor, 0);
    EXPECT_FALSE(windows()->startupWindows()[0].locked);
    EXPECT_FALSE(windows()->setStartupWindows(list({ true, true })));
    EXPECT_FALSE(windows()->loadStartupWindows());
    EXPECT_EQ(windows()->startupWindows().count(), 1);
    windows()->openStartupWindows(); // once only
    EXPECT_EQ(windows()->windows().count(), 1);
}

TEST_F(MainWindowsTest, EntriesZeroAndTwoOpenInNameOrderAndNamesLookUp)
{
    makeRoot();
    ASSERT_TRUE(windows()->setStartupWindows(list({ true, false, true })));
    EXPECT_EQ(windows()->enabledStartupWindowCount(), 2);
    windows()->openStartupWindows();
    EXPECT_EQ(windows()->windows(), (QStringList { "window.n0", "window.n2" }));
    EXPECT_EQ(windows()->text("window.n2"), "Monitor 3");
    EXPECT_EQ(windows()->icon("window.n2"), "hux");
    EXPECT_EQ(windows()->text("window.n7"), "window.n7");
    EXPECT_EQ(windows()->icon("window.n7"), "windows");
    EXPECT_EQ(windows()->window("window.n7"), nullptr);
    // Not disconnected, two enabled windows: the record's title.
    EXPECT_EQ(mainWindow("window.n2")->windowTitle(), "Monitor 3");

    QDomDocument document;
    QDomElement root = document.createElement("root");
    document.appendChild(root);
    windows()->appendWindowItems(root);
    QStringList items;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        items << e.tagName() + " " + e.attribute("object") + " " + e.attribute("icon") + " " + e.attribute("text");
    EXPECT_EQ(items, (QStringList { "item window.n0 hux Monitor 1", "item window.n2 hux Monitor 3" }));

    // Any name registers; only "window.n" names are listed.
    QMainApplicationWindow* other = mainWindow("window.n0");
    EXPECT_FALSE(windows()->registerWindow("window.n0", {}, other));
    EXPECT_TRUE(windows()->registerWindow("remote", {}, other));
    EXPECT_TRUE(windows()->isWindowRegistered("remote"));
    EXPECT_EQ(windows()->window("remote"), other);
    EXPECT_EQ(windows()->windows().count(), 2);
    EXPECT_TRUE(windows()->unregisterWindow("remote"));
    EXPECT_FALSE(windows()->unregisterWindow("remote"));

    // The list was stored for the next start.
    QWindowSettingsList stored;
    stored.load("startupWindows");
    EXPECT_EQ(stored, list({ true, false, true }));
}

TEST_F(MainWindowsTest, CurrentWindowSignalsOnceAndPaintsTheOrangeBorder)
{
    // Both style sheets, without rules that paint.
    QDir().mkpath(home.path() + "/styles");
    for (const char* file : { "/styles/hux_style.qss", "/styles/win_style.qss" }) {
        QFile qss(home.path() + file);
        ASSERT_TRUE(qss.open(QIODevice::WriteOnly));
        qss.write("QToolTip { }\n");
    }
    makeRoot();
    ASSERT_TRUE(windows()->setStartupWindows(list({ true, true })));
    windows()->openStartupWindows();
    QSignalSpy current(windows(), &QWindowManager::currentWindowChanged);
    windows()->setCurrent("window.n1");
    windows()->setCurrent("window.n1");
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(windows()->currentMainWindow(), mainWindow("window.n1"));
    EXPECT_TRUE(mainWindow("window.n1")->isCurrentWindow());
    EXPECT_FALSE(mainWindow("window.n0")->isCurrentWindow());

    auto border = [](QMainApplicationWindow* window) {
        const QImage image = window->grab().toImage();
        const int w = image.width();
        const int h = image.height();
        QStringList colours;
        for (QPoint p : { QPoint(0, h / 2), QPoint(1, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, h - 2) })
            colours << QColor(image.pixel(p)).name();
        return colours;
    };
    ASSERT_TRUE(hux->style()->setAppStyle("hux"));
    ASSERT_TRUE(QHuxStyle::isDarkStyle());
    EXPECT_EQ(border(mainWindow("window.n1")), (QStringList { "#af6700", "#af6700", "#af6700", "#af6700" }));
    EXPECT_EQ(border(mainWindow("window.n0")), (QStringList { "#000000", "#000000", "#000000", "#000000" }));
    windows()->setCurrent("window.n0");
    EXPECT_EQ(border(mainWindow("window.n0")), (QStringList { "#af6700", "#af6700", "#af6700", "#af6700" }));
    EXPECT_EQ(border(mainWindow("window.n1")), (QStringList { "#000000", "#000000", "#000000", "#000000" }));
    // Inside the 2-px border is the view, not the border colour.
    const QImage image = mainWindow("window.n0")->grab().toImage();
    EXPECT_NE(QColor(image.pixel(2, image.height() / 2)).name(), "#af6700");
    // A light style: the window that is not current has a 1-px dark grey line.
    ASSERT_TRUE(hux->style()->setAppStyle("win"));
    const QImage light = mainWindow("window.n1")->grab().toImage();
    EXPECT_EQ(QColor(light.pixel(0, light.height() / 2)).name(), QColor(Qt::darkGray).name());
    EXPECT_NE(QColor(light.pixel(1, light.height() / 2)).name(), QColor(Qt::darkGray).name());
    EXPECT_EQ(QColor(light.pixel(light.width() - 1, light.height() / 2)).name(), QColor(Qt::darkGray).name());
}

TEST_F(MainWindowsTest, ViewsAndTitlesFollowTheConnectionAndStatesAreStoredPerProfile)
{
    makeRoot();
    ASSERT_TRUE(windows()->setStartupWindows(list({ true, true })));
    windows()->openStartupWindows();
    made.clear();
    QSignalSpy viewChanged(windows(), &QWindowManager::currentViewChanged);
    ASSERT_TRUE(connectDefault());
    EXPECT_TRUE(made.contains("ConnectionBeginView window.n0/0"));
    EXPECT_EQ(made.last(), "MainView window.n1/1");
    EXPECT_EQ(mainWindow("window.n0")->mainViewName(), "MainView");
    EXPECT_EQ(mainWindow("window.n0")->windowTitle(), " Monitor 1");
    // Both states were loaded (empty views) from "windowsdefault".
    EXPECT_EQ(viewChanged.count(), 2);
    windows()->windowState("window.n0")->setView("Live");
    ASSERT_GE(viewChanged.count(), 3);
    EXPECT_EQ(viewChanged.last(), (QList<QVariant> { "window.n0", "Live" }));
    ASSERT_TRUE(hux->connectionManager()->disconnect());
    EXPECT_EQ(mainWindow("window.n0")->mainViewName(), "ConnectionView");
    EXPECT_EQ(mainWindow("window.n0")->windowTitle(), "Monitor 1");
    EXPECT_EQ(windows()->windowState("window.n0")->view(), "");
    {
        QSettingsLocal stored("windowsdefault.window.n0");
        EXPECT_EQ(stored.value("currView").toString(), "Live");
    }
    ASSERT_TRUE(connectDefault());
    EXPECT_EQ(windows()->windowState("window.n0")->view(), "Live");
    EXPECT_EQ(windows()->windowState("window.n1")->view(), "");
}

TEST_F(MainWindowsTest, ClosingWhileConnectedDisconnectsFirst)
{
    makeRoot();
    windows()->openStartupWindows();
    ASSERT_TRUE(connectDefault());
    QPointer<QMainApplicationWindow> window = mainWindow("window.n0");
    QSignalSpy disconnected(hux->connectionManager(), &QConnectionManager::disconnected);
    EXPECT_FALSE(window->close()); // refused until the disconnection is done
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_TRUE(hux->isClosing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(windows()->windows().isEmpty());
}

TEST_F(MainWindowsTest, ALockedWindowCoversItsScreenAndIgnoresTheUser)
{
    makeRoot();
    QWindowSettingsList locked = list({ true });
    locked[0].locked = true;
    ASSERT_TRUE(windows()->setStartupWindows(locked));
    windows()->openStartupWindows();
    QMainApplicationWindow* window = mainWindow("window.n0");
    ASSERT_TRUE(window->isLocked());
    EXPECT_TRUE(window->isFullScreen());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->geometry(), screen);
    MainApplicationWindowInterface* face = window;
    face->move(QPoint(10, 10));
    face->resize(QSize(100, 100));
    face->showMaximized();
    face->showMinimized();
    face->showNormal();
    face->showFullScreen();
    settle();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(window->geometry(), screen);
    // Disconnected and not closing: the close is refused.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(hux->isClosing());
}

TEST_F(MainWindowsTest, GeometryIsKeptPerScreenCountAndRestoredAfterAScreenChange)
{
    const QRect real = QGuiApplication::primaryScreen()->geometry();
    QVector<QScreenArea> two { { real, real.adjusted(0, 0, 0, -40) }, { real.translated(real.width(), 0), real.translated(real.width(), 0) } };
    QVector<QScreenArea> fake = two;
    QMainApplicationWindow::setScreenSource([&fake] { return fake; });
    makeRoot();
    windows()->openStartupWindows();
    QMainApplicationWindow* window = mainWindow("window.n0");
    // No stored geometry: the monitor's available area less 50 px, maximised.
    EXPECT_TRUE(window->isMaximized());
    window->showNormal();
    settle();
    MainApplicationWindowInterface* face = window;
    face->move(QPoint(120, 80));
    face->resize(QSize(300, 200));
    settle();
    QSettingsLocal settings("windown0");
    EXPECT_EQ(settings.value("geometry2.state").toInt(), 0);
    EXPECT_EQ(settings.value("geometry2.geometry").toRect(), QRect(120, 80, 300, 200));
    EXPECT_FALSE(settings.contains("geometry1.geometry"));

    // One screen left: nothing stored for it, so the default placement; then its own keys.
    fake.resize(1);
    QMetaObject::invokeMethod(window, "screenRemoved", Q_ARG(QScreen*, nullptr));
    settle();
    EXPECT_TRUE(window->isMaximized());
    window->showNormal();
    face->move(QPoint(30, 40));
    face->resize(QSize(200, 150));
    settle();
    settings.sync();
    EXPECT_EQ(settings.value("geometry1.geometry").toRect(), QRect(30, 40, 200, 150));
    EXPECT_EQ(settings.value("geometry2.geometry").toRect(), QRect(120, 80, 300, 200));

    // Two again: the two-screen geometry comes back.
    fake = two;
    QMetaObject::invokeMethod(window, "screenAdded", Q_ARG(QScreen*, nullptr));
    settle();
    EXPECT_EQ(window->geometry(), QRect(120, 80, 300, 200));
    EXPECT_FALSE(window->isMaximized());

    // Closing saves at once, without waiting for the lazy save.
    QMainApplicationWindow::setGeometryDelays(60000, 60000);
    settle();
    face->move(QPoint(140, 90));
    settle();
    ASSERT_EQ(window->geometry(), QRect(140, 90, 300, 200));
    // A window that refuses to close keeps the root from quitting: once asked, Qt's event loops
    // return at once for the rest of the process, and the other tests need theirs.
    StayOpen stays;
    stays.show();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(hux->isClosing());
    stays.hide();
    // On the disk at once (read as bytes: QSettings may take a same-sized file as unchanged).
    QFile ini(home.iniFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    EXPECT_TRUE(bytes.contains("geometry2.geometry=@Rect(140 90 300 200)")) << bytes.toStdString();
}

TEST(FramelessWindowTest, EdgeTableAndCursors)
{
    const QSize size(100, 80);
    const QMargins margins(2, 2, 2, 2);
    struct Case
    {
        QPoint pos;
        int edge;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        { { 50, 40 }, 0, Qt::ArrowCursor },
        { { 0, 40 }, 0, Qt::ArrowCursor }, // 0 < x
        { { 1, 40 }, 1, Qt::SizeHorCursor },
        { { 4, 40 }, 1, Qt::SizeHorCursor }, // twice the margin
        { { 5, 40 }, 0, Qt::ArrowCursor },
        { { 2, 2 }, 2, Qt::SizeFDiagCursor },
        { { 50, 3 }, 3, Qt::SizeVerCursor },
        { { 97, 4 }, 4, Qt::SizeBDiagCursor },
        { { 96, 40 }, 5, Qt::SizeHorCursor },
        { { 95, 40 }, 0, Qt::ArrowCursor },
        { { 99, 79 }, 6, Qt::SizeFDiagCursor },
        { { 50, 76 }, 7, Qt::SizeVerCursor },
        { { 3, 78 }, 8, Qt::SizeBDiagCursor },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QFramelessWindow::hitTest(c.pos, size, margins, false), c.edge) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(QFramelessWindow::cursorFor(c.edge), c.cursor) << c.edge;
        EXPECT_EQ(QFramelessWindow::hitTest(c.pos, size, margins, true), 0);
    }
    const QRect g(100, 100, 200, 100);
    EXPECT_EQ(QFramelessWindow::resizedGeometry(g, 6, QPoint(349, 219)), QRect(100, 100, 250, 120));
    EXPECT_EQ(QFramelessWindow::resizedGeometry(g, 1, QPoint(90, 0)), QRect(90, 100, 210, 100));
    EXPECT_EQ(QFramelessWindow::resizedGeometry(g, 3, QPoint(0, 110)), QRect(100, 110, 200, 90));
    EXPECT_EQ(QFramelessWindow::resizedGeometry(g, 0, QPoint(0, 0)), g);
}

// A stored geometry larger than the screen it comes back on (a 1280x1024 window on a smaller
// screen) is shrunk onto it, its bottom edge on the screen too.
TEST_F(MainWindowsTest, AStoredGeometryLargerThanItsScreenComesBackShrunkOntoIt)
{
    const QRect real = QGuiApplication::primaryScreen()->geometry();
    const QRect available = real.adjusted(0, 0, 0, -40);
    QMainApplicationWindow::setScreenSource([real, available] { return QVector<QScreenArea> { { real, available } }; });
    {
        QSettings ini(home.iniFile(), QSettings::IniFormat);
        ini.setValue("windown0/" + QMainApplicationWindow::geometryKey("geometry", 1),
            QRect(real.left() + 40, real.top(), real.width() + 100, real.height() + 256));
        ini.setValue("windown0/" + QMainApplicationWindow::geometryKey("state", 1), 0);
    }
    makeRoot();
    windows()->openStartupWindows();
    QMainApplicationWindow* window = mainWindow("window.n0");
    settle();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), available);
    QMainApplicationWindow::setScreenSource(nullptr);
}

TEST_F(MainWindowsTest, AMouseDragOnTheCornerResizes)
{
    makeRoot();
    windows()->openStartupWindows();
    QMainApplicationWindow* window = mainWindow("window.n0");
    window->showNormal();
    static_cast<MainApplicationWindowInterface*>(window)->move(QPoint(100, 100));
    static_cast<MainApplicationWindowInterface*>(window)->resize(QSize(300, 200));
    settle();
    ASSERT_EQ(window->geometry(), QRect(100, 100, 300, 200));
    QTest::mouseMove(window, QPoint(298, 198));
    EXPECT_EQ(window->resizeEdge(), 6);
    EXPECT_EQ(window->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(298, 198));
    QTest::mouseMove(window, QPoint(250, 160));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(250, 160));
    // The corner follows the pointer (global 350, 260).
    EXPECT_EQ(window->geometry(), QRect(100, 100, 251, 161));
    // The lazy save ran.
    settle();
    QSettingsLocal settings("windown0");
    EXPECT_EQ(settings.value(QMainApplicationWindow::geometryKey("geometry", 1)).toRect(), QRect(100, 100, 251, 161));
    QTest::mouseMove(window, QPoint(150, 100));
    EXPECT_EQ(window->resizeEdge(), 0);
    // Maximised: no edges.
    window->showMaximized();
    settle();
    QTest::mouseMove(window, QPoint(1, 50));
    EXPECT_EQ(window->resizeEdge(), 0);
}

TEST_F(MainWindowsTest, OpenGlInfoFromTwoThreadsIsLoggedOncePerChange)
{
    makeRoot();
    auto report = [this](int window) {
        for (int i = 0; i < 200; ++i)
            windows()->setOpenGlInfo(window, i < 100 ? "GL A" : "GL B");
    };
    std::thread first(report, 0);
    std::thread second(report, 1);
    first.join();
    second.join();
    windows()->setOpenGlInfo(0, "GL B");
    QStringList lines;
    for (const auto& line : root.log.lines()) {
        if (line.text.startsWith("GL "))
            lines << line.category + " " + line.text;
    }
    lines.sort();
    EXPECT_EQ(lines, (QStringList { "Window 1 GL A", "Window 1 GL B", "Window 2 GL A", "Window 2 GL B" }));
}

TEST(WindowSettingsTest, ListStorageAndGrowth)
{
    GuiTestHome home;
    QSettingsLocal::setDirectory(home.settingsPath());
    QWindowSettingsList four;
    four.setWindowCount(4, 3, 0);
    ASSERT_EQ(four.count(), 4);
    EXPECT_EQ(four[2].title, "Monitor 3");
    EXPECT_EQ(four[2].monitor, 2);
    EXPECT_EQ(four[3].title, "Window 4");
    EXPECT_EQ(four[3].monitor, 0);
    EXPECT_EQ(four.enabledCount(), 4);
    four[1].locked = true;
    four[1].enabled = false;
    four.save("startupWindows");
    QWindowSettingsList two = four;
    two.setWindowCount(2, 3, 0);
    two.save("startupWindows");
    QWindowSettingsList loaded;
    loaded.load("startupWindows");
    EXPECT_EQ(loaded, two);
    EXPECT_EQ(loaded.enabledCount(), 1);
    QSettings file(home.iniFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value("startupWindows.window3/title").toString(), "Window 4");
    EXPECT_EQ(file.value("startupWindows/count").toInt(), 2);
}

TEST(MainWindowGeometryRules, FitIntoScreenAndScreenOfARectangle)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case
    {
        QRect rect;
        QRect fitted;
    };
    const Case cases[] = {
        { { 100, 100, 300, 200 }, { 100, 100, 300, 200 } }, // inside: unchanged
        { { 1800, 1000, 300, 200 }, { 1620, 880, 300, 200 } }, // bottom, then right
        { { -50, -20, 300, 200 }, { 0, 0, 300, 200 } }, // top, then left
        // Larger than the screen: shrunk to it first, then moved onto it.
        { { 0, 0, 1920, 1200 }, { 0, 0, 1920, 1080 } },
        { { 100, 300, 1280, 1024 }, { 100, 56, 1280, 1024 } },
        { { 200, 100, 2560, 400 }, { 0, 100, 1920, 400 } },
        { { -500, -500, 4000, 3000 }, { 0, 0, 1920, 1080 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QHuxUtils::fitIntoArea(c.rect, screen), c.fitted) << c.rect.x() << "," << c.rect.y();
    // A saved 1280x1024 window on a 1366x768 screen: its bottom (the clock panel) comes on.
    EXPECT_EQ(QHuxUtils::fitIntoArea(QRect(43, 0, 1280, 1024), QRect(0, 0, 1366, 768)), QRect(43, 0, 1280, 768));
    const QVector<QScreenArea> two { { screen, screen }, { screen.translated(1920, 0), screen.translated(1920, 0) } };
    EXPECT_EQ(QMainApplicationWindow::screenIndexOf(QRect(1800, 0, 400, 100), two), 1);
    EXPECT_EQ(QMainApplicationWindow::screenIndexOf(QRect(1700, 0, 400, 100), two), 0);
    EXPECT_EQ(QMainApplicationWindow::screenIndexOf(QRect(5000, 0, 10, 10), two), -1);
    EXPECT_EQ(QMainApplicationWindow::geometryKey("state", 2), "geometry2.state");
}

TEST_F(MainWindowsTest, EveryWindowIsLockedInSystemShellMode)
{
    QTemporaryDir registry;
    QWinHelpers::setRegistryFile(registry.filePath("registry.ini"));
    {
        QSettings ini(registry.filePath("registry.ini"), QSettings::IniFormat);
        ini.setValue("HKEY_USERS/" + QWinHelpers::currentUserSid()
                + "/Software/Microsoft/Windows/CurrentVersion/Policies/System/Shell",
            "sz:" + QCoreApplication::applicationFilePath());
    }
    QWinHelpers::setShutdownAllowed(false);
    makeRoot();
    ASSERT_TRUE(hux->isSystemShellMode());
    windows()->openStartupWindows();
    QMainApplicationWindow* window = mainWindow("window.n0");
    EXPECT_TRUE(window->isLocked());
    EXPECT_TRUE(window->isFullScreen());
    static_cast<MainApplicationWindowInterface*>(window)->showNormal();
    settle();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_FALSE(window->close());
    hux.reset();
    QWinHelpers::setRegistryFile(QString());
    QHuxFileDialog::setSystemShellMode(false);
}

// A connected window's tab calls reach its tab container; other pages have no tabs.
TEST_F(MainWindowsTest, TheWindowsTabsAreItsTabContainers)
{
    makeRoot();
    QViewManager* views = hux->viewManager();
    {
        std::unique_ptr<ViewFactoryInterface> standIn(views->factory("MainView"));
        views->removeFactory("MainView");
    }
    ASSERT_TRUE(views->addFactory("MainView", QString(), QString(), QString(), QMainViewWidget::factory(hux.get(), 0)));
    for (const char* name : { "LiveView", "ArchView" }) {
        // The program's own main views give way to plain named pages.
        std::unique_ptr<ViewFactoryInterface> own(views->factory(name));
        views->removeFactory(name);
        ASSERT_TRUE(views->addFactory(name, QString(), name, QString(), new NamedViewFactory(&made)));
    }
    windows()->openStartupWindows();
    QMainApplicationWindow* window = mainWindow("window.n0");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->tabList().isEmpty());
    EXPECT_EQ(window->currTab(), -1);
    window->setAutoShowPanels(true);
    ASSERT_TRUE(connectDefault());
    auto* tabs = qobject_cast<QMainViewWidget*>(window->mainView());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(window->tabList(), tabs->tabNames());
    EXPECT_EQ(window->tabList().mid(0, 2), (QStringList { "LiveView", "ArchView" }));
    EXPECT_EQ(window->currTab(), 0);
    EXPECT_TRUE(tabs->autoShowPanels()) << "the window's choice reaches a new container";
    window->setCurrTab(1);
    EXPECT_EQ(tabs->currentTab(), 1);
    EXPECT_EQ(window->currTab(), 1);
    window->setAutoShowPanels(false);
    EXPECT_FALSE(tabs->autoShowPanels());
    ASSERT_TRUE(hux->connectionManager()->disconnect());
    EXPECT_TRUE(window->tabList().isEmpty());
    EXPECT_EQ(window->currTab(), -1);
}
