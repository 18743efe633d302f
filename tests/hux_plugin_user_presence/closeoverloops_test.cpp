// The GUI root with its main window and a connected main view that runs one of the four kinds of
// nested loop (a message box, the command wait dialog, a modal dialog run by exec, a popup menu),
// and, while the loop runs, one of the four ends of a view: a termination signal (closeApplication),
// the window's close, a disconnection, the automatic logout of the user presence plugin. Each loop
// is ended and has returned into a view that still exists before the view goes; under ASan a view
// deleted under its loop is a use after free.

#include "qhuxpluginuserpresence.h"

#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "devices/qdevicemanager.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhooks.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qhuxutils.h"
#include "services/qviewmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "testmessages.h"
#include "windows/qmainapplicationwindow.h"
#include "windows/qwindowmanager.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

enum class Loop { Box, CmdWait, ExecDialog, PopupMenu };
enum class End { Signal, WindowClose, Disconnect, AutomaticLogout };

const char* loopName(Loop loop)
{
    switch (loop) {
    case Loop::Box:
        return "message box";
    case Loop::CmdWait:
        return "command wait dialog";
    case Loop::ExecDialog:
        return "exec dialog";
    case Loop::PopupMenu:
        return "popup menu";
    }
    return "";
}

const char* endName(End end)
{
    switch (end) {
    case End::Signal:
        return "signal";
    case End::WindowClose:
        return "window close";
    case End::Disconnect:
        return "disconnect";
    case End::AutomaticLogout:
        return "automatic logout";
    }
    return "";
}

// What the view saw of its own loop.
struct Outcome
{
    bool returned = false;
    bool aliveAfter = false;
};

// The connected main view: it owns its settings, as every view does, and runs one loop on request.
class LoopView : public QWidget
{
public:
    LoopView(LocalSettingsInterface* local, GlobalSettingsInterface* global, QWidget* parent)
        : QWidget(parent)
        , m_local(local)
        , m_global(global)
    {
        setObjectName(QStringLiteral("MainView"));
    }
    ~LoopView() override
    {
        delete m_local;
        delete m_global;
    }

    void run(Loop loop, Outcome* outcome)
    {
        const QPointer<LoopView> self(this);
        switch (loop) {
        case Loop::Box:
            QHuxUtils::showMessage(QMessageBox::Question, this, "Hux", "Close the application?",
                QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Loop::CmdWait: {
            // Never answered: the ended wait cancels it, and its failure box is ended too.
            auto cmd = createTestMessage<QTestPing>();
            executeCmd(cmd.get(), this, nullptr, "Cannot retrieve requested data!");
            break;
        }
        case Loop::ExecDialog: {
            // A stack dialog parented to the view, run outside the seam.
            QDialog dialog(this);
            dialog.exec();
            break;
        }
        case Loop::PopupMenu: {
            QMenu menu(this);
            menu.addAction("Add predefined search...");
            QViewHooks::runMenu(&menu, mapToGlobal(QPoint(5, 5)));
            break;
        }
        }
        outcome->returned = true;
        outcome->aliveAfter = self;
        if (self)
            setProperty("ran", true);
    }

private:
    LocalSettingsInterface* m_local;
    GlobalSettingsInterface* m_global;
};

class PageFactory : public ViewFactoryInterface
{
public:
    explicit PageFactory(bool loops)
        : m_loops(loops)
    {
    }
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData&) override
    {
        if (m_loops) {
            auto* view = new LoopView(local, global, parent);
            made = view;
            return view;
        }
        auto* page = new QWidget(parent);
        page->setObjectName(name);
        delete local;
        delete global;
        return page;
    }
    QPointer<LoopView> made;

private:
    bool m_loops;
};

// Whether a box, dialog or menu of the view is on the screen.
bool loopShown()
{
    QWidget* modal = QApplication::activeModalWidget();
    return (modal && modal->isVisible()) || QApplication::activePopupWidget();
}

class CloseOverLoops : public ::testing::TestWithParam<std::tuple<Loop, End>>
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(40, 5);
        QMainApplicationWindow::setGeometryDelays(0, 0);
        io.init(&root.app);
        root.app.setIoManager(&io);
        root.app.setObjects(&registry);
        registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&root.app)).get());
        hux = std::make_unique<QHux>(qApp, &root.app, root.arguments(home), home.path());
        devices = std::make_unique<QDeviceManager>(&gui, &registry, nullptr);
        root.app.setDevices(devices.get());
        IfDeviceInfo* made = nullptr;
        devices->device(QStringLiteral("hux"), &made);
        device = QIfPtr<IfDeviceInfo>::adopt(made);
        for (const char* name : { "ConnectionView", "ConnectionBeginView", "MainView", "ConnectionEndView" }) {
            {
                std::unique_ptr<ViewFactoryInterface> real(hux->viewManager()->factory(name));
                hux->viewManager()->removeFactory(name);
            }
            auto* factory = new PageFactory(QString(name) == "MainView");
            if (QString(name) == "MainView")
                mainViews = factory;
            ASSERT_TRUE(hux->viewManager()->addFactory(name, QString(), name, QString(), factory));
        }
        presence = std::make_unique<QHuxPluginUserPresence>(QStringLiteral("hux"));
        ASSERT_TRUE(presence->initialize(QString(), hux.get()));
        hux->windowManager()->openStartupWindows();
        QConnectionAddress local;
        local.m_id = "default";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
        ASSERT_TRUE(mainViews->made);
    }
    void TearDown() override
    {
        if (hux && hux->connectionManager()->isConnected())
            hux->connectionManager()->disconnect();
        presence->exit();
        presence.reset();
        hux.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        device = QIfPtr<IfDeviceInfo>();
        root.app.setDevices(nullptr);
        devices.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        io.exit();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        QMainApplicationWindow::setGeometryDelays(500, 1000);
    }
    void endNow(End end)
    {
        switch (end) {
        case End::Signal:
            // What the program's signal notifier calls.
            hux->closeApplication();
            break;
        case End::WindowClose:
            dynamic_cast<QWidget*>(hux->windowManager()->window("window.n0"))->close();
            break;
        case End::Disconnect:
            hux->connectionManager()->closeAllDialogsAndDisconnect();
            break;
        case End::AutomaticLogout:
            presence->logOutUser(true);
            break;
        }
    }

    GuiTestHome home;
    GuiTestRoot root;
    QIoManager io;
    QCoreObjectManager registry;
    QCoreTaskScheduler2 gui;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QDeviceManager> devices;
    QIfPtr<IfDeviceInfo> device;
    std::unique_ptr<QHuxPluginUserPresence> presence;
    PageFactory* mainViews = nullptr;
};

TEST_P(CloseOverLoops, TheLoopReturnsIntoItsViewBeforeTheViewGoes)
{
    const Loop loop = std::get<0>(GetParam());
    const End end = std::get<1>(GetParam());
    const bool quits = end == End::Signal || end == End::WindowClose;
    QPointer<LoopView> view = mainViews->made;
    Outcome outcome;
    bool ended = false;
    bool timedOut = false;

    // The end comes from inside the loop, once its box, dialog or menu shows.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!ended && loopShown()) {
            ended = true;
            endNow(end);
        }
        // Without a quit of the program's own, the test's loop ends once the view was rebuilt.
        if (!quits && outcome.returned && !view && !hux->connectionManager()->isConnected())
            QCoreApplication::exit(0);
    });
    watch.start(5);
    QTimer::singleShot(0, view.data(), [&] { view->run(loop, &outcome); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(15000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    watch.stop();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(outcome.returned);
    EXPECT_TRUE(outcome.aliveAfter) << "the view went before its loop returned";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view) << "the disconnection rebuilt the main view";
    EXPECT_FALSE(hux->connectionManager()->isConnected());
    EXPECT_EQ(hux->isClosing(), quits);
    EXPECT_FALSE(loopShown());
}

INSTANTIATE_TEST_SUITE_P(FourLoopsFourEnds, CloseOverLoops,
    ::testing::Combine(::testing::Values(Loop::Box, Loop::CmdWait, Loop::ExecDialog, Loop::PopupMenu),
        ::testing::Values(End::Signal, End::WindowClose, End::Disconnect, End::AutomaticLogout)),
    [](const ::testing::TestParamInfo<std::tuple<Loop, End>>& info) {
        QString name = QString("%1_%2").arg(loopName(std::get<0>(info.param)), endName(std::get<1>(info.param)));
        return name.replace(' ', '_').toStdString();
    });

} // namespace
