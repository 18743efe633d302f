// The application command actions, made by name through the real GUI root's action manager.
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "actions/qappactions.h"
#include "app/connection/qconnectionaddress.h"
#include "interfaces/dealerdatainterface.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "services/qinputdevicecontext.h"
#include "windows/qmainapplicationwindow.h"
#include "windows/qwindowmanager.h"
#include "windows/qwindowsettings.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <memory>

namespace {

// Answers the message boxes that open while it lives with the given button; records title and text.
class BoxAnswers : public QObject
{
public:
    explicit BoxAnswers(QMessageBox::StandardButton button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == m_last)
                return;
            m_last = box;
            boxes << box->windowTitle() + "|" + box->text();
            box->button(button)->click();
        });
        m_timer.start(0);
    }
    QStringList boxes;

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

QColor centre(const QIcon& icon)
{
    const QImage image = icon.pixmap(16).toImage();
    return image.isNull() ? QColor() : QColor(image.pixel(8, 8));
}

class AppActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(home.path() + "/icons");
        const struct {
            const char* name;
            QColor colour;
        } icons[] = { { "on_view", Qt::green }, { "off_view", Qt::red }, { "on_administrator", Qt::blue },
            { "off_administrator", Qt::yellow } };
        for (const auto& icon : icons) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(icon.colour);
            ASSERT_TRUE(image.save(home.path() + "/icons/" + icon.name + ".png"));
        }
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    }
    std::unique_ptr<QAction> make(const QString& name, const QContextData& context = QContextData())
    {
        return std::unique_ptr<QAction>(hux->actionManager()->createAction(nullptr, name, context));
    }
    void connectSite()
    {
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
    }
    void openWindows()
    {
        QWindowSettingsList list;
        for (bool on : { true, true, false }) {
            QWindowSettings w;
            w.enabled = on;
            w.title = QString("Monitor %1").arg(list.count() + 1);
            list.append(w);
        }
        ASSERT_TRUE(hux->windowManager()->setStartupWindows(list));
        hux->windowManager()->openStartupWindows();
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

TEST_F(AppActionsTest, TheRowsMakeTheirActionsByName)
{
    const struct {
        const char* name;
        const char* className;
        const char* text;
    } table[] = {
        { "AdminLoginAction", "QAdminLoginAction", "Enter administrator mode" },
        { "ConnectionAction", "QConnectionAction", "Disconnect" },
        { "HuxExitApp", "QHuxExitAppAction", "Exit application" },
        { "InputDeviceContextChangeAction.zoom", "QInputDeviceContextChangeAction", "Zoom" },
        { "current.window.n0", "QWindowCurrAction", "window.n0" },
        { "window.n0", "QWindowShowAction", "window.n0" },
    };
    for (const auto& row : table) {
        auto action = make(row.name);
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_STREQ(action->metaObject()->className(), row.className);
        EXPECT_FALSE(action->isCheckable()) << row.name;
        if (QLatin1String(row.className) != QLatin1String("QInputDeviceContextChangeAction")) {
            EXPECT_EQ(action->text(), row.text) << row.name;
        }
    }
    auto context = make("InputDeviceContextChangeAction.zoom");
    EXPECT_EQ(context->text(), hux->input()->contextTitle(InputContextZoom));
}

TEST_F(AppActionsTest, DisconnectAsksOnlyWhileConnected)
{
    auto action = make("ConnectionAction");
    {
        BoxAnswers answers(QMessageBox::Ok);
        action->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(answers.boxes.isEmpty());
    }
    connectSite();
    {
        BoxAnswers answers(QMessageBox::Cancel);
        action->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.boxes, (QStringList { "Hux|Are you sure you want do disconnect?" }));
        EXPECT_TRUE(hux->connectionManager()->isConnected());
    }
    {
        BoxAnswers answers(QMessageBox::Ok);
        action->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.boxes.size(), 1);
        EXPECT_FALSE(hux->connectionManager()->isConnected());
    }
}

TEST_F(AppActionsTest, TheAdministratorActionFollowsEveryLogin)
{
    auto action = make("AdminLoginAction");
    EXPECT_EQ(action->text(), "Enter administrator mode");
    EXPECT_EQ(centre(action->icon()), QColor(Qt::yellow));
    // A login made elsewhere.
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    EXPECT_EQ(action->text(), "Leave administrator mode");
    EXPECT_EQ(centre(action->icon()), QColor(Qt::blue));
    // Triggered while logged in: logs out.
    action->trigger();
    EXPECT_FALSE(hux->adminManager()->isLoggedIn());
    EXPECT_EQ(action->text(), "Enter administrator mode");
    // Without a password it logs in at once.
    action->trigger();
    EXPECT_TRUE(hux->adminManager()->isLoggedIn());
    hux->adminManager()->logOut();

    // Not allowed: only the permission message, titled with the long application name.
    hux->adminManager()->setLoginAllowed(false);
    BoxAnswers answers(QMessageBox::Ok);
    action->trigger();
    EXPECT_EQ(answers.boxes, (QStringList { hux->dealers()->longName()
                                  + "|You don't have permission to modify application settings. Contact Administrator." }));
    EXPECT_FALSE(hux->adminManager()->isLoggedIn());
}

TEST_F(AppActionsTest, WindowActionsAreEnabledOnlyForWindowsWithAnObject)
{
    openWindows();
    auto current = make("current.window.n1");
    auto missing = make("current.window.n2");
    auto show = make("window.n0");
    auto showMissing = make("window.n2");
    EXPECT_TRUE(current->isEnabled());
    EXPECT_FALSE(missing->isEnabled());
    EXPECT_TRUE(show->isEnabled());
    EXPECT_FALSE(showMissing->isEnabled());
    EXPECT_EQ(current->text(), "Monitor 2");
    EXPECT_EQ(qobject_cast<QWindowCurrAction*>(current.get())->windowName(), "window.n1");

    hux->windowManager()->setCurrent("window.n0");
    current->trigger();
    EXPECT_EQ(hux->windowManager()->current(), "window.n1");
    missing->trigger();
    EXPECT_EQ(hux->windowManager()->current(), "window.n1");

    // Show: minimise a shown window, bring a minimised one back.
    MainApplicationWindowInterface* window = hux->windowManager()->window("window.n0");
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->isMinimized());
    show->trigger();
    EXPECT_TRUE(window->isMinimized());
    show->trigger();
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(AppActionsTest, TheInputContextIconIsOnExactlyWhileItsContextIsCurrent)
{
    auto view = make("InputDeviceContextChangeAction.view");
    EXPECT_EQ(qobject_cast<QInputDeviceContextChangeAction*>(view.get())->contextToSwitch(), "view");
    hux->input()->setContext(QStringLiteral("default"));
    EXPECT_EQ(centre(view->icon()), QColor(Qt::red));
    view->trigger();
    EXPECT_EQ(hux->input()->context(), InputContextView);
    EXPECT_EQ(centre(view->icon()), QColor(Qt::green));
    hux->input()->setContext(QStringLiteral("ptz"));
    EXPECT_EQ(centre(view->icon()), QColor(Qt::red));
    // The shortcut service follows the same signal.
    EXPECT_EQ(hux->shortcutManager()->currentContext(), int(InputContextPtz));
}

// Triggered inside the application's loop, which the action ends: a quit asked with no loop running
// would stay pending and end every later dialog's and menu's loop at once, in the tests after this.
TEST_F(AppActionsTest, ExitClosesTheApplication)
{
    auto exit = make("HuxExitApp");
    EXPECT_FALSE(hux->isClosing());
    QTimer::singleShot(0, exit.get(), &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(hux->isClosing());
}

} // namespace
