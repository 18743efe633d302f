// The door-controller configuration view against a fake door-control object that answers the four
// door-control commands; the browser module is not loaded here (its host answers nothing), the
// view's calls into it are recorded.
#include "qdoorcontrolview.h"

#include "doorkit.h"
#include "messageboxcloser.h"
#include "objects/qobjectproxy.h"
#include "qbrowserhost.h"
#include "qcmdutils.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using namespace doorkit;

namespace {

class DoorControlViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QBrowserHost::setLibraryPath(QStringLiteral("/nonexistent/hux_webbrowser.so"));
        bench.registry.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&bench.app)).get());
        QDoorControlView::Hooks hooks;
        hooks.later = [this](QObject*, int msec, std::function<void()> fn) {
            delays << msec;
            pending.push_back(std::move(fn));
        };
        hooks.runMenu = [this](QMenu* menu, const QPoint&) {
            menus << menu->actions().value(0)->text();
            return menu->actions().value(0);
        };
        hooks.askAddress = [this](QWidget*, const QString& old, QString* text) {
            asked << old;
            *text = answer;
            return !cancel;
        };
        hooks.callBrowser = [this](QBrowserHost*, const char* function, const QVariant& argument) {
            calls << QString::fromLatin1(function) + (argument.isValid() ? " " + argument.toString() : QString());
        };
        QDoorControlView::setHooks(hooks);
    }
    void TearDown() override
    {
        QDoorControlView::setHooks({});
        QBrowserHost::setLibraryPath(QString());
    }
    // The door-control object of the device, answering with the canned replies below.
    FakeIoProvider* serve(const QString& device)
    {
        provider = std::make_unique<FakeIoProvider>(&bench.providerQueue, device);
        provider->bind(&bench.registry, QStringLiteral("object.doorControl..") + device);
        bench.settle();
        provider->setReply([this](IfMsgBase* message) {
            IfDoorControlGetConfig* get = nullptr;
            IfDoorGetAccessControllers* list = nullptr;
            IfDoorSetAccessControllerAddress* address = nullptr;
            if (message->queryInterface(IfDoorControlGetConfig::IID, reinterpret_cast<void**>(&get))) {
                get->res().host = QStringLiteral("127.0.0.1");
                get->res().port = 8080;
                get->res().username = QStringLiteral("admin");
                get->res().password = QStringLiteral("s3cret");
                get->release();
            } else if (message->queryInterface(IfDoorGetAccessControllers::IID, reinterpret_cast<void**>(&list))) {
                list->res().controllers = controllers;
                list->release();
            } else if (message->queryInterface(
                           IfDoorSetAccessControllerAddress::IID, reinterpret_cast<void**>(&address))) {
                if (refuseAddress)
                    address->setError(IfCmdBase::InvalidArgument);
                address->release();
            }
        });
        provider->setAnswer(IfCmdBase::Success);
        provider->clear();
        return provider.get();
    }
    std::unique_ptr<QDoorControlView> open(const QString& device, const QString& object = "object.doorControl")
    {
        return std::make_unique<QDoorControlView>(&bench.hux,
            QStringLiteral("OnvifDoorControlView.") + object + ".." + device, nullptr, nullptr, QContextData(), nullptr);
    }
    QStringList rowTexts(QDoorControlView& view)
    {
        QStringList out;
        for (int i = 0; i < view.controllers()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view.controllers()->topLevelItem(i);
            out << item->text(0) + " | " + item->text(1) + " | " + item->text(2)
                    + (item->foreground(1).color() == QColor(Qt::red) ? " (red)" : "");
        }
        return out;
    }

    DoorBench bench;
    std::unique_ptr<FakeIoProvider> provider;
    QList<QDoorControllerInfo> controllers;
    QList<int> delays;
    std::vector<std::function<void()>> pending;
    QStringList menus;
    QStringList asked;
    QStringList calls;
    QString answer;
    bool cancel = false;
    bool refuseAddress = false;
};

QDoorControllerInfo controller(const QString& token, const QString& address, QList<qint32> doors, bool valid)
{
    QDoorControllerInfo c;
    c.token = token;
    c.address = address;
    c.doors = doors;
    c.isAddressValid = valid;
    return c;
}

} // namespace

TEST_F(DoorControlViewTest, StartsWithTheControllersAndTheConfigurationAndShowsTheHostsPage)
{
    controllers = { controller("<b>AC1</b>", "10.0.0.5", { 0, 5 }, true), controller("AC2", "bad", { 1 }, false) };
    serve("acs");
    auto view = open("acs");
    EXPECT_EQ(provider->received(), QStringList({ "DoorGetAccessControllers", "DoorControlGetConfig" }));
    EXPECT_EQ(rowTexts(*view), QStringList({ "<b>AC1</b> | 10.0.0.5 | Front <door>; ", "AC2 | bad | Back (red)" }));
    EXPECT_EQ(view->hostLineEdit()->text(), "127.0.0.1");
    EXPECT_EQ(view->portSpinBox()->value(), 8080);
    EXPECT_EQ(view->usernameLineEdit()->text(), "admin");
    EXPECT_EQ(view->passwordLineEdit()->text(), "s3cret");
    EXPECT_EQ(view->passwordLineEdit()->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(view->browser());
    EXPECT_FALSE(view->browserToolBar()->isHidden());
    EXPECT_EQ(calls, QStringList({ "Navigate(const QString&) http://127.0.0.1" }));

    // A double click shows the controller's own page; the tool buttons drive the browser.
    view->onControllerDoubleClicked(view->controllers()->topLevelItem(0), 0);
    view->backButton()->click();
    view->forwardButton()->click();
    view->findChild<QToolButton*>("reloadlButton")->click();
    view->findChild<QToolButton*>("stopButton")->click();
    EXPECT_EQ(calls.mid(1),
        QStringList({ "Navigate(const QString&) http://10.0.0.5", "GoBack()", "GoForward()", "Refresh()", "Stop()" }));

    // Back and forward follow the control's command states; other commands change nothing.
    emit view->browser()->CommandStateChange(1, false);
    emit view->browser()->CommandStateChange(2, false);
    EXPECT_FALSE(view->forwardButton()->isEnabled());
    EXPECT_FALSE(view->backButton()->isEnabled());
    emit view->browser()->CommandStateChange(2, true);
    emit view->browser()->CommandStateChange(3, true);
    EXPECT_TRUE(view->backButton()->isEnabled());
    EXPECT_FALSE(view->forwardButton()->isEnabled());
}

// On the recorder's own engine, and on a workstation, whose mirror of the recorder "kols.001" names
// the sub-device "subdevice.acs.kols.001" with the recorder's identifier as its alias.
TEST_F(DoorControlViewTest, AControllerBehindARecordingServerShowsNoBrowser)
{
    for (const QString& id : { QStringLiteral("subdevice.acs.kols"), QStringLiteral("subdevice.acs.kols.001") }) {
        SCOPED_TRACE(id.toStdString());
        calls.clear();
        IfDeviceInfo* device = nullptr;
        ASSERT_TRUE(bench.devices->device(id, &device) && device);
        device->setAlias(QStringLiteral("subdevice.acs.kols"));
        device->release();
        serve(id);
        auto view = open(id);
        EXPECT_EQ(view->browser(), nullptr);
        EXPECT_TRUE(view->browserToolBar()->isHidden());
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(view->hostLineEdit()->text(), "127.0.0.1");
    }
    // A sub-device of another engine keeps its browser.
    serve("subdevice.acs.hux");
    auto view = open("subdevice.acs.hux");
    EXPECT_NE(view->browser(), nullptr);
}

TEST_F(DoorControlViewTest, ApplySendsTheConfigurationAndRefreshesTheListLater)
{
    serve("acs");
    auto view = open("acs");
    provider->clear();
    calls.clear();
    view->hostLineEdit()->setText("192.168.1.20");
    view->portSpinBox()->setValue(443);
    view->usernameLineEdit()->setText("root");
    view->passwordLineEdit()->setText("pa55");
    view->applyButton()->click();
    const QList<QIfPtr<IfDoorControlSetConfig>> sent = provider->receivedOf<IfDoorControlSetConfig>();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]->req().host, "192.168.1.20");
    EXPECT_EQ(sent[0]->req().port, 443);
    EXPECT_EQ(sent[0]->req().username, "root");
    EXPECT_EQ(sent[0]->req().password, "pa55");
    EXPECT_EQ(provider->received(), QStringList({ "DoorControlSetConfig" })) << "no list at once";
    EXPECT_EQ(calls, QStringList({ "Navigate(const QString&) http://192.168.1.20" }));
    ASSERT_EQ(delays, QList<int>({ 3000 }));
    pending.front()();
    EXPECT_EQ(provider->received(), QStringList({ "DoorControlSetConfig", "DoorGetAccessControllers" }));
}

TEST_F(DoorControlViewTest, AChangedAddressIsSentAndTheSameOrAnEmptyOneIsNot)
{
    controllers = { controller("AC1", "10.0.0.5", { 0 }, true) };
    serve("acs");
    auto view = open("acs");
    BoxCloser boxes;
    QTreeWidget* tree = view->controllers();
    const QPoint onRow = tree->visualItemRect(tree->topLevelItem(0)).center();
    struct Case
    {
        const char* what;
        QString answer;
        bool cancel;
        bool refuse;
        QStringList sent;
        QStringList boxes;
    };
    const Case cases[] = {
        { "cancelled", "10.0.0.9", true, false, {}, {} },
        { "the same address", "10.0.0.5", false, false, {}, {} },
        { "empty", "", false, false, {}, { "Error!: Cannot add emppty address!" } },
        { "refused", "10.0.0.7", false, true, { "DoorSetAccessControllerAddress" },
            { "DoorSetAccessControllerAddress: Unable to add address!\r\n"
                + QCmdUtils::statusText(IfCmdBase::InvalidArgument) } },
        { "changed", "10.0.0.9", false, false, { "DoorSetAccessControllerAddress", "DoorGetAccessControllers" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        provider->clear();
        boxes.boxes.clear();
        answer = c.answer;
        cancel = c.cancel;
        refuseAddress = c.refuse;
        view->controllerContextMenu(onRow);
        EXPECT_EQ(provider->received(), c.sent);
        EXPECT_EQ(boxes.boxes, c.boxes);
    }
    EXPECT_EQ(menus.value(0), "Change IP address...");
    EXPECT_EQ(asked.value(0), "10.0.0.5");
    const QList<QIfPtr<IfDoorSetAccessControllerAddress>> sent
        = provider->receivedOf<IfDoorSetAccessControllerAddress>();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]->req().token, "AC1");
    EXPECT_EQ(sent[0]->req().ipAddress, "10.0.0.9");

    // Beside the rows no menu opens.
    menus.clear();
    view->controllerContextMenu(QPoint(5, tree->viewport()->height() - 2));
    EXPECT_TRUE(menus.isEmpty());
}

TEST_F(DoorControlViewTest, WithoutItsObjectTheViewStaysEmptyAndSendsNothing)
{
    // No object of that type exists in the registry.
    auto view = open("acs", "gadget.doorControl");
    EXPECT_EQ(view->objectName(), "QDoorControlView");
    EXPECT_EQ(view->windowTitle(), "ONVIF Access control");
    EXPECT_EQ(view->portSpinBox()->value(), 80);
    EXPECT_EQ(view->browser(), nullptr);
    BoxCloser boxes;
    view->applyButton()->click();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(delays.isEmpty());
}
