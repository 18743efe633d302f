#include "fakedevicemanager.h"
#include "guitestkit.h"
#include "messagetestkit.h"
#include "services/qactionmanager.h"
#include "archive/qarchiveactions.h"
#include "actions/qbuiltinactions.h"
#include "actions/qappactions.h"
#include "app/qhux.h"
#include "actions/qioactions.h"
#include "actions/qptzactions.h"
#include "video/qptzcontrolview.h"
#include "views/qlogview.h"
#include "actions/shortcuts/qkeyaction.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhuxfiledialog.h"
#include "windows/qmainapplicationwindow.h"
#include "services/qmainmenu.h"
#include "windows/qwindowmanager.h"
#include "platform/winhelpers/qwinhelpers.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

// Every device has one item of each type asked for, named as the engine names channels.
class TreeDevices : public FakeDeviceManager
{
public:
    bool objectTree(const QString& deviceId, const QString& type, QDomElement& element, int options) override
    {
        requests << QString("%1|%2|%3").arg(deviceId, type).arg(options);
        QDomElement device = element.ownerDocument().createElement("item");
        device.setAttribute("object", "dvr1");
        device.setAttribute("text", "Recorder");
        device.setAttribute("icon", "dvr");
        QDomElement item = element.ownerDocument().createElement("item");
        item.setAttribute("object", type + ".dvr1.0");
        item.setAttribute("text", type + " 1");
        item.setAttribute("icon", type);
        device.appendChild(item);
        element.appendChild(device);
        return true;
    }
    QStringList requests;
};

// The action made records what its factory handed it.
QAction* recordingAction(QHux*, const QString& argument, const QContextData&, QObject* parent)
{
    auto* action = new QAction(parent);
    action->setObjectName(argument);
    return action;
}

QAction* recordingKey(QHux*, const QContextData&, QObject* parent, const QString& key, int code, const QString& text)
{
    auto* action = new QAction(parent);
    action->setObjectName(key);
    action->setData(code);
    action->setText(text);
    return action;
}

QVector<QBuiltInActionRow> everyRowWithAMaker()
{
    QVector<QBuiltInActionRow> rows = QBuiltInActions::table();
    for (QBuiltInActionRow& row : rows) {
        row.maker = recordingAction;
        row.keyMaker = recordingKey;
    }
    return rows;
}

class BuiltInActionsTest : public ::testing::Test
{
protected:
    void makeRoot(const QStringList& more = QStringList())
    {
        root.app.setDevices(&devices);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, more), home.path());
    }
    void TearDown() override { hux.reset(); }
    QString tree(unsigned mask)
    {
        QDomDocument document;
        QDomElement top = document.createElement("actions");
        document.appendChild(top);
        hux->actionManager()->listActions(top, QString(), mask);
        return document.toString(1);
    }
    GuiTestHome home;
    GuiTestRoot root;
    TreeDevices devices;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(BuiltInActionsTest, CategoriesInOrderAndNoFactoryWithoutItsClass)
{
    makeRoot();
    QDomDocument document;
    QDomElement top = document.createElement("c");
    document.appendChild(top);
    hux->actionManager()->listCategories(top);
    QStringList names;
    for (QDomElement e = top.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.attribute("category") + "=" + e.attribute("text");
    EXPECT_EQ(names,
        (QStringList { "PtzPresets=PTZ presets", "Ptz=PTZ", "Server=Other", "Windows=Application windows", "Layouts=Layouts",
            "SpecialLayouts=Special layouts", "Input=Input context", "IO=Inputs/Outputs", "QuickAccess=Quick access",
            "Audio=Audio", "Video=Video", "Archive=Archive", "VirtualKeyboard=Virtual keyboard" }));
    // The table's own makers are the layout actions'; the root adds those of the classes it has
    // (display and window switches, camera, PTZ, inputs and outputs, zones and sensors, audio back
    // channels, quick access, the log and toolbox actions, archive playback), and only those rows are
    // registered and in the menu.
    const QStringList withoutMaker = QBuiltInActions::rowsWithoutMaker(QBuiltInActions::table());
    for (const char* layoutRow : { "layout", "layoutGroup", "ShowGrid", "NextLayout", "PrevLayout" })
        EXPECT_FALSE(withoutMaker.contains(layoutRow)) << layoutRow;
    EXPECT_EQ(withoutMaker.count(), 43);
    EXPECT_TRUE(hux->actionManager()->hasFactory("PtzMove"));
    EXPECT_TRUE(hux->actionManager()->hasFactory("sensor"));
    EXPECT_TRUE(hux->actionManager()->hasFactory("audioback"));
    const QList<QAction*> menu = static_cast<QMainMenu*>(hux->menu())->actions();
    QStringList menuNames;
    for (QAction* action : menu)
        menuNames << (action->isSeparator() ? QString("-")
                : action->objectName().isEmpty() ? QString(action->metaObject()->className())
                                                 : action->objectName());
    EXPECT_EQ(menuNames, (QStringList { "AspectRatioAction", "DisableOverlayAction", "AutoShowPanelsAction", "showFullScreen",
                             "alwaysOnTop", "-", "QPtzControlViewAction", "QArchiveRunPlayerAction", "-", "QLogViewAction" }));
}

TEST_F(BuiltInActionsTest, TreesPerMaskEqualTheGoldenFiles)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    QMainApplicationWindow::setGeometryDelays(0, 0);
    makeRoot({ "-presets", "3" });
    QBuiltInActions::registerActions(hux.get(), everyRowWithAMaker());
    QWindowSettingsList two;
    two.setWindowCount(2, 2, 0);
    ASSERT_TRUE(hux->windowManager()->setStartupWindows(two));
    hux->windowManager()->openStartupWindows();

    for (unsigned mask : { 1u, 2u, 4u, 8u, 16u }) {
        const QString golden = QStringLiteral(HUX_TEST_GOLDEN) + QString("/actions_mask%1.xml").arg(mask);
        QFile file(golden);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << golden.toStdString();
        const MessageTestKit::ToolResult expected = MessageTestKit::runOnFile("xmllint", { "--noblanks", "--c14n" }, file.readAll());
        const MessageTestKit::ToolResult made = MessageTestKit::runOnFile("xmllint", { "--noblanks", "--c14n" }, tree(mask).toUtf8());
        ASSERT_EQ(made.exitCode, 0);
        ASSERT_EQ(expected.exitCode, 0);
        EXPECT_EQ(QString::fromUtf8(made.output), QString::fromUtf8(expected.output)) << "mask " << mask << "\n"
                                                                                      << tree(mask).toStdString();
    }
    // Device items come from the engine's tree of every device, request flags 3.
    EXPECT_TRUE(devices.requests.contains("|output|3"));
    EXPECT_TRUE(devices.requests.contains("|audio|3"));
    hux->connectionManager()->disconnect();
    QMainApplicationWindow::setGeometryDelays(500, 1000);
}

TEST_F(BuiltInActionsTest, NamesGiveTheirActionClassItsArgument)
{
    makeRoot();
    // The rows whose classes exist keep the root's own makers; the recording makers take the rest.
    QBuiltInActions::registerActions(hux.get(), everyRowWithAMaker());
    QActionManager* actions = hux->actionManager();
    struct Case
    {
        const char* name;
        const char* argument; // null: no action
    };
    const Case cases[] = {
        { "VirtualKey.F1", nullptr },
        { "ShowGrid", nullptr }, // its factory belongs to the layouts
        { "emap", nullptr }, // only with "hux.emap"
    };
    for (const Case& c : cases) {
        std::unique_ptr<QAction> action(actions->createAction(nullptr, c.name, {}));
        if (!c.argument) {
            EXPECT_EQ(action, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_EQ(action->objectName(), c.argument) << c.name;
    }
    // The root's own classes take the same parts of the name.
    std::unique_ptr<QAction> move(actions->createAction(nullptr, "PtzMove.down_right", {}));
    ASSERT_NE(qobject_cast<QPtzMoveAction*>(move.get()), nullptr);
    EXPECT_EQ(qobject_cast<QPtzMoveAction*>(move.get())->tiltFactor(), -0.707);
    std::unique_ptr<QAction> archive(actions->createAction(nullptr, "ArchiveAction.x.play_back", {}));
    ASSERT_NE(qobject_cast<QArchiveAction*>(archive.get()), nullptr);
    EXPECT_EQ(qobject_cast<QArchiveAction*>(archive.get())->kind(), "play_back");
    std::unique_ptr<QAction> joystick(actions->createAction(nullptr, "JoyPtzMove", {}));
    ASSERT_NE(qobject_cast<QPtzMoveAction*>(joystick.get()), nullptr);
    EXPECT_EQ(qobject_cast<QPtzMoveAction*>(joystick.get())->panFactor(), 0.0) << "the whole id is no direction";
    std::unique_ptr<QAction> zoom(actions->createAction(nullptr, "PtzZoom.zoom_in", {}));
    ASSERT_NE(qobject_cast<QPtzZoomAction*>(zoom.get()), nullptr);
    EXPECT_EQ(qobject_cast<QPtzZoomAction*>(zoom.get())->direction(), 1);
    std::unique_ptr<QAction> speed(actions->createAction(nullptr, "PtzSpeed.fast", {}));
    ASSERT_NE(qobject_cast<QPtzSpeedAction*>(speed.get()), nullptr);
    EXPECT_EQ(qobject_cast<QPtzSpeedAction*>(speed.get())->value(), 750);
    std::unique_ptr<QAction> preset(actions->createAction(nullptr, "PtzPreset.recall.7", {}));
    ASSERT_NE(qobject_cast<QPtzPresetAction*>(preset.get()), nullptr);
    EXPECT_EQ(qobject_cast<QPtzPresetAction*>(preset.get())->preset(), 7); // no range check
    std::unique_ptr<QAction> output(actions->createAction(nullptr, "output.dvr1.3", {}));
    EXPECT_NE(qobject_cast<QOutputAction*>(output.get()), nullptr);
    std::unique_ptr<QAction> current(actions->createAction(nullptr, "current.window.n1", {}));
    ASSERT_NE(qobject_cast<QWindowCurrAction*>(current.get()), nullptr);
    EXPECT_EQ(qobject_cast<QWindowCurrAction*>(current.get())->windowName(), "window.n1");
    std::unique_ptr<QAction> show(actions->createAction(nullptr, "window.n0", {}));
    EXPECT_NE(qobject_cast<QWindowShowAction*>(show.get()), nullptr);
    std::unique_ptr<QAction> exit(actions->createAction(nullptr, "HuxExitApp", {}));
    EXPECT_NE(qobject_cast<QHuxExitAppAction*>(exit.get()), nullptr);
    const struct {
        const char* name;
        int key;
        const char* text;
    } keys[] = { { "VirtualKey.Esc", Qt::Key_Escape, "Esc" }, { "VirtualKey.Enter", Qt::Key_Enter, "Enter" },
        { "VirtualKey.7", Qt::Key_7, "7" } };
    for (const auto& k : keys) {
        std::unique_ptr<QAction> action(actions->createAction(nullptr, k.name, {}));
        auto* key = qobject_cast<QKeyAction*>(action.get());
        ASSERT_NE(key, nullptr) << k.name;
        EXPECT_EQ(key->key(), k.key) << k.name;
        EXPECT_EQ(key->text(), k.text) << k.name;
    }
    EXPECT_EQ(actions->actionText("AdminLoginAction"), "Administrator log in");
    EXPECT_EQ(actions->actionIcon("JoyPtzZoom"), "zoom_in");
}

TEST_F(BuiltInActionsTest, MenuOrderAndShellMode)
{
    auto menuNames = [](QHux* root) {
        QStringList names;
        for (QAction* action : static_cast<QMainMenu*>(root->menu())->actions())
            names << (action->isSeparator() ? QString("-")
                    : action->objectName().isEmpty() ? QString(action->metaObject()->className())
                                                     : action->objectName());
        return names;
    };
    makeRoot();
    QBuiltInActions::registerActions(hux.get(), everyRowWithAMaker());
    QBuiltInActions::registerMenuActions(hux.get());
    // What the construction put there first (the root's own classes and the separators), then the
    // whole table's.
    EXPECT_EQ(menuNames(hux.get()), (QStringList { "AspectRatioAction", "DisableOverlayAction", "AutoShowPanelsAction", "showFullScreen",
            "alwaysOnTop", "-", "QPtzControlViewAction", "QArchiveRunPlayerAction", "-", "QLogViewAction", "AspectRatioAction",
            "DisableOverlayAction", "AutoShowPanelsAction", "showFullScreen", "alwaysOnTop", "-", "QPtzControlViewAction",
            "QArchiveRunPlayerAction", "-", "QLogViewAction" }));
    hux.reset();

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
    QBuiltInActions::registerActions(hux.get(), everyRowWithAMaker());
    QBuiltInActions::registerMenuActions(hux.get());
    EXPECT_EQ(menuNames(hux.get()),
        (QStringList { "AspectRatioAction", "DisableOverlayAction", "AutoShowPanelsAction", "-", "QPtzControlViewAction",
            "QArchiveRunPlayerAction", "-", "QLogViewAction", "AspectRatioAction", "DisableOverlayAction",
            "AutoShowPanelsAction", "-", "QPtzControlViewAction", "QArchiveRunPlayerAction", "-", "QLogViewAction" }));
    hux.reset();
    QWinHelpers::setRegistryFile(QString());
    QHuxFileDialog::setSystemShellMode(false);
}
