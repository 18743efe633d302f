#include "fakeclockscheduler.h"
#include "guitestkit.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"
#include "testtime.h"
#include "interfaces/huxplugininterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/actionshortcutmanagerinterface.h"
#include "platform/winhelpers/qsystempower.h"
#include "platform/winhelpers/qwinhelpers.h"
#include "devices/qdevicemanager.h"
#include "app/qadminmanager.h"
#include "app/connection/qconnectionmanager.h"
#include "services/qactionmanager.h"
#include "app/qhux.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "app/qhuxfiledialog.h"
#include "app/qpluginmanager.h"
#include "services/qaudiomicrophonemanager.h"
#include "services/qaudioplayermanager.h"
#include "services/qjoystickmanager.h"
#include "services/qptzmanager.h"
#include "widgets/qxmlcombobox.h"
#include "video/qvideodisplayfactory.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QKeySequenceEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>

#include <functional>
#include <memory>

namespace {

QApplication* app() { return static_cast<QApplication*>(qApp); }

// The keyboard shortcut manager as the root's key filter sees it.
class RecordingKeys : public QObject, public ActionShortcutManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionShortcutManagerInterface)

public:
    RecordingKeys() { setObjectName("ShortcutsKeyboard"); }
    ActionShortcutsInterface* shortcuts(int) override { return nullptr; }
    bool assignShortcut(const QString&, QWidget*) override { return false; }
    void setEnabled(bool) override {}
    bool isEnabled() const override { return true; }
    bool isShortcutUsed(int key) override { return note("repeat", key); }
    bool keyPressed(int key) override { return note("press", key); }
    bool keyReleased(int key) override { return note("release", key); }
    int shortcutForAction(const QString&) override { return 0; }
    void setCurrentContext(int) override {}
    QObject* shortcutsObject(int) override { return nullptr; }
    QStringList calls;
    bool consume = false;

private:
    bool note(const char* kind, int key)
    {
        calls << QString("%1 %2").arg(kind).arg(key, 0, 16);
        return consume;
    }
};

// Counts the keys that reach it.
class KeyTarget : public QWidget
{
public:
    int received = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++received; }
    void keyReleaseEvent(QKeyEvent*) override { ++received; }
};

class QHuxTest : public ::testing::Test
{
protected:
    void makeRoot(const QStringList& more = QStringList())
    {
        hux = std::make_unique<QHux>(app(), &root.app, root.arguments(home, more), home.path());
    }
    // Runs the application's loop: true when it ended with 0 by itself within the (scaled) bound.
    static bool loopEndsAlone()
    {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(hux_test::scaledMsec(10000));
        return QCoreApplication::exec() == 0 && guard.isActive();
    }
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

TEST_F(QHuxTest, InterfaceCastsGiveThePluginsPointer)
{
    makeRoot();
    HuxInterface* handed = hux.get();
    EXPECT_EQ(qobject_cast<HuxInterface*>(static_cast<QObject*>(hux.get())), handed);
    EXPECT_EQ(static_cast<HuxInterface*>(hux->qt_metacast("com.vesko.Hux.HuxInterface/1.0")), handed);
    EXPECT_EQ(static_cast<HuxInterface*>(hux->qt_metacast("HuxInterface")), handed);
    // Accessors: the interface part of the concrete service; services not built yet answer null.
    EXPECT_EQ(handed->plugins(), static_cast<PluginManagerInterface*>(hux->pluginManager()));
    EXPECT_EQ(handed->core(), &root.app);
    EXPECT_EQ(handed->views(), static_cast<ViewManagerInterface*>(hux->viewManager()));
    EXPECT_EQ(handed->actions(), static_cast<ActionManagerInterface*>(hux->actionManager()));
    EXPECT_EQ(hux->property("actions").value<QObject*>(), hux->actionManager());
    for (const char* service : { "menu", "input", "current" })
        EXPECT_NE(hux->property(service).value<QObject*>(), nullptr) << service;
    EXPECT_NE(handed->icons(), nullptr);
    EXPECT_NE(handed->windows(), nullptr);
    EXPECT_EQ(handed->video(), static_cast<VideoDisplayFactoryInterface*>(hux->videoDisplayFactory()));
    EXPECT_EQ(handed->ptz(), static_cast<PTZManagerInterface*>(hux->ptzManager()));
    EXPECT_EQ(hux->property("ptz").value<QObject*>(), hux->ptzManager());
    EXPECT_EQ(handed->joysticks(), static_cast<JoystickManagerInterface*>(hux->joystickManager()));
    EXPECT_EQ(handed->microphone(), static_cast<AudioMicrophoneInterface*>(hux->microphoneManager()));
    EXPECT_EQ(handed->audio(), static_cast<AudioPlayerInterface*>(hux->audioPlayerManager()));
    EXPECT_EQ(hux->property("plugins").value<QObject*>(), hux->pluginManager());
    EXPECT_EQ(hux->property("windows").value<QObject*>(), hux->windowManager());
    EXPECT_EQ(handed->layouts(), static_cast<GridLayoutManagerInterface*>(hux->layoutManager()));
    EXPECT_EQ(hux->property("layouts").value<QObject*>(), hux->layoutManager());
    ASSERT_NE(handed->layouts(), nullptr);
    EXPECT_NE(handed->layouts()->gridData("layout.grid2x2c4"), nullptr) << "grid types loaded at start";
    EXPECT_TRUE(handed->layouts()->layoutTree()->isNull()) << "no tree before a connection's settings";
    EXPECT_TRUE(hux->isGuiThread());
}

TEST_F(QHuxTest, SettingsPathAndStartLines)
{
    makeRoot();
    EXPECT_EQ(hux->settingsPath(), home.settingsPath());
    const QStringList texts = root.texts();
    EXPECT_TRUE(texts.contains("Settings path: \"" + home.settingsPath() + "\""));
    EXPECT_TRUE(texts.contains("System shell mode: 0"));
    EXPECT_FALSE(texts.contains("High DPI scaling is enabled"));
    // Without the option: the configuration folder's "hux/gui".
    EXPECT_EQ(QHux::defaultSettingsPath(), home.path() + "/config/hux/gui");
    GuiTestRoot other;
    QHux second(app(), &other.app, { "hux" }, home.path());
    EXPECT_EQ(second.settingsPath(), home.path() + "/config/hux/gui");
}

TEST_F(QHuxTest, KeyFilterTable)
{
    makeRoot();
    // A key through the root's own shortcut service first: the filter holds on to that plugin.
    QWidget first;
    QKeyEvent early(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QApplication::sendEvent(&first, &early);
    // In place of the root's own shortcut service; the filter must not keep the removed one.
    ASSERT_TRUE(hux->pluginManager()->remove("ShortcutsKeyboard"));
    auto* keys = new RecordingKeys;
    ASSERT_TRUE(hux->pluginManager()->add(keys));
    QSignalSpy activated(hux.get(), &QHux::keyActivated);

    QLineEdit lineEdit;
    QTextEdit textEdit;
    QPlainTextEdit plainTextEdit;
    QSlider slider;
    QSpinBox spinBox;
    QDoubleSpinBox doubleSpinBox;
    QDateTimeEdit dateTimeEdit;
    QXmlComboBox xmlCombo;
    QWidget popup;
    popup.setObjectName("editor.scriptCompleterPopup.1");
    QWindow window;
    for (QObject* receiver : std::initializer_list<QObject*> { &lineEdit, &textEdit, &plainTextEdit, &slider, &spinBox,
             &doubleSpinBox, &dateTimeEdit, &xmlCombo, &popup, &window }) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
        QApplication::sendEvent(receiver, &press);
        EXPECT_TRUE(keys->calls.isEmpty()) << receiver->metaObject()->className();
    }
    EXPECT_EQ(activated.count(), 10);
    EXPECT_EQ(activated.last().at(0).value<QWidget*>(), nullptr);

    // A plain widget routes key | modifiers; repeats go to the repeat handler.
    KeyTarget tile;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
    QApplication::sendEvent(&tile, &press);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier, QString(), true);
    QApplication::sendEvent(&tile, &repeatPress);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_F1, Qt::ShiftModifier, QString(), true);
    QApplication::sendEvent(&tile, &repeatRelease);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(&tile, &release);
    EXPECT_EQ(keys->calls, (QStringList { "press 3000030", "repeat 3000030", "repeat 3000030", "release 4000041" }));
    EXPECT_EQ(tile.received, 4);

    // True consumes: the widget never sees the key.
    keys->consume = true;
    QKeyEvent consumed(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QApplication::sendEvent(&tile, &consumed);
    EXPECT_EQ(tile.received, 4);

    // Without the shortcut manager keys only raise the signal.
    ASSERT_TRUE(hux->pluginManager()->remove("ShortcutsKeyboard"));
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QApplication::sendEvent(&tile, &plain);
    EXPECT_EQ(tile.received, 5);
}

// A field of a class outside the filter's own list, with no text of its own checks.
class PlainSpinBox : public QAbstractSpinBox
{
};

TEST_F(QHuxTest, ABoundDigitTypedIntoAnyFieldStaysInTheField)
{
    makeRoot();
    ASSERT_TRUE(hux->pluginManager()->remove("ShortcutsKeyboard"));
    auto* keys = new RecordingKeys;
    keys->consume = true;
    ASSERT_TRUE(hux->pluginManager()->add(keys));

    QComboBox editable;
    editable.setEditable(true);
    PlainSpinBox spin;
    QKeySequenceEdit sequence;
    QCalendarWidget calendar;
    QWidget* days = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_TRUE(days);
    QComboBox list;
    list.addItems({ "a", "b" });
    KeyTarget tile;
    const struct {
        const char* name;
        QWidget* receiver;
        bool bound; // the shortcut takes the key
        std::function<QString()> typed; // what the field then holds, where it shows text
    } cases[] = {
        { "an editable combo box", &editable, false, [&] { return editable.currentText(); } },
        { "a spin box of another class", &spin, false, [&] { return spin.text(); } },
        { "a key sequence field", &sequence, false, {} },
        { "a calendar's days", days, false, {} },
        { "a combo box without text", &list, true, {} },
        { "a plain widget", &tile, true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys->calls.clear();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QApplication::sendEvent(c.receiver, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QApplication::sendEvent(c.receiver, &release);
        const QStringList shortcut = c.bound ? QStringList { "press 31", "release 31" } : QStringList();
        EXPECT_EQ(keys->calls, shortcut);
        if (c.typed) {
            EXPECT_EQ(c.typed(), "1");
        }
    }
    EXPECT_EQ(tile.received, 0);
    // The calendar's typed date is dropped again: Qt keeps its editor until then.
    keys->consume = false;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(days, &escape);
}

TEST_F(QHuxTest, KeysReachEveryListenerConnectedWhileTheFilterRuns)
{
    makeRoot();
    QWidget tile;
    const auto tap = [&tile] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
        QApplication::sendEvent(&tile, &press);
    };
    tap();
    int first = 0;
    int second = 0;
    QMetaObject::Connection one = QObject::connect(hux.get(), &QHux::keyActivated, [&first] { ++first; });
    tap();
    QObject receiver;
    QObject::connect(hux.get(), &QHux::keyActivated, &receiver, [&second] { ++second; });
    tap();
    QObject::disconnect(one);
    tap();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    {
        // A receiver that goes takes its connections along; the others still hear.
        QObject gone;
        QObject::connect(hux.get(), &QHux::keyActivated, &gone, [] {});
    }
    tap();
    EXPECT_EQ(second, 3);
    hux->disconnect(&receiver);
    QSignalSpy spy(hux.get(), &QHux::keyActivated);
    tap();
    EXPECT_EQ(second, 3);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(QHuxTest, MouseSignalsNeverConsume)
{
    makeRoot();
    QSignalSpy moved(hux.get(), &QHux::mouseMoved);
    QSignalSpy pressed(hux.get(), &QHux::mousePressed);
    QWidget widget;
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &down);
    QObject notAWidget;
    QApplication::sendEvent(&notAWidget, &move);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).value<QWidget*>(), &widget);
}

TEST_F(QHuxTest, TheLocalDeviceIsDescribed)
{
    QFakeClockScheduler scheduler;
    QDeviceManager devices(&scheduler, nullptr, nullptr);
    root.app.setDevices(&devices);
    makeRoot();
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices.device("hux", &raw));
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    EXPECT_EQ(device->icon(), "hux");
    EXPECT_EQ(device->name(), "Hux Client");
    EXPECT_EQ(device->version(), "3,2,1,2");
    EXPECT_TRUE(device->isOnline());
    EXPECT_EQ(device->info("build.arch"), "64-bit");
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(device->info("build.file")).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d{4}_\\d{2}_\\d{2}$").match(device->info("build.date")).hasMatch());

    // The schema as another program reads it.
    QTemporaryDir dir;
    QFile file(dir.filePath("hux.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(device->schema().toUtf8());
    file.close();
    auto xpath = [&](const QString& expression) {
        QProcess xmllint;
        xmllint.start("xmllint", { "--xpath", expression, file.fileName() });
        xmllint.waitForFinished(10000);
        return QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(xpath("string(/device/@icon)"), "hux");
    EXPECT_EQ(xpath("string(/device/@name)"), "Hux Client");
    EXPECT_EQ(xpath("count(//*[@view='GeneralConfigView'])"), "1");
    EXPECT_EQ(xpath("string(//*[@view='GeneralConfigView']/@name)"), "General settings");
    // The keyboard shortcut service offers its page on the same device.
    EXPECT_EQ(xpath("string(//*[@view='ShortcutConfigView']/@name)"), "Keyboard shortcuts");
    EXPECT_EQ(xpath("string(//*[@view='ShortcutConfigView']/@icon)"), "keyboard");
    // The root's windows subscribe to the registry: the root goes before it.
    hux.reset();
    root.app.setDevices(nullptr);
}

class FakePower : public QSystemPower
{
public:
    bool powerOff(bool reboot) override
    {
        calls << (reboot ? "reboot" : "powerOff");
        return true;
    }
    bool terminateSession() override
    {
        calls << "logOff";
        return true;
    }
    QStringList calls;
};

TEST_F(QHuxTest, ShellModeShutsDownOnlyWithTheOption)
{
    QTemporaryDir registry;
    QWinHelpers::setRegistryFile(registry.filePath("registry.ini"));
    {
        QSettings ini(registry.filePath("registry.ini"), QSettings::IniFormat);
        ini.setValue("HKEY_USERS/" + QWinHelpers::currentUserSid()
                + "/Software/Microsoft/Windows/CurrentVersion/Policies/System/Shell",
            "sz:" + QCoreApplication::applicationFilePath());
    }
    auto power = std::make_shared<FakePower>();
    QWinHelpers::setSystemPower(power);
    for (bool allowed : { false, true }) {
        QWinHelpers::setShutdownAllowed(allowed);
        GuiTestRoot shellRoot;
        {
            QHux shell(app(), &shellRoot.app, shellRoot.arguments(home), home.path());
            EXPECT_TRUE(shell.isSystemShellMode());
            EXPECT_TRUE(shellRoot.texts().contains("System shell mode: 1"));
            EXPECT_TRUE(QHuxFileDialog::isRestricted());
            // An administrator chooses freely.
            ASSERT_TRUE(shell.adminManager()->logIn(QString()));
            EXPECT_FALSE(QHuxFileDialog::isRestricted());
            shell.adminManager()->logOut();
            EXPECT_TRUE(QHuxFileDialog::isRestricted());
        }
        EXPECT_EQ(power->calls, allowed ? QStringList { "powerOff" } : QStringList()) << allowed;
    }
    // Another shell: not in shell mode, no shutdown.
    {
        QSettings ini(registry.filePath("registry.ini"), QSettings::IniFormat);
        ini.setValue("HKEY_USERS/" + QWinHelpers::currentUserSid()
                + "/Software/Microsoft/Windows/CurrentVersion/Policies/System/Shell",
            QString("sz:/usr/bin/other"));
    }
    power->calls.clear();
    {
        GuiTestRoot plainRoot;
        QHux plain(app(), &plainRoot.app, plainRoot.arguments(home), home.path());
        EXPECT_FALSE(plain.isSystemShellMode());
    }
    EXPECT_TRUE(power->calls.isEmpty());
    QWinHelpers::setShutdownAllowed(false);
    QWinHelpers::setSystemPower(nullptr);
    QWinHelpers::setRegistryFile(QString());
    QHuxFileDialog::setSystemShellMode(false);
}

// A plugin library gets the same interface pointer the root hands every plugin.
TEST_F(QHuxTest, PluginLibrariesReachTheAccessors)
{
    makeRoot({ "-probe", "from-command-line" });
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(HUX_GUI_PLUGIN_ALPHA, folder.filePath("libalphaplugin.so")));
    hux->pluginManager()->load(folder.path(), hux.get());
    const QStringList texts = root.texts();
    EXPECT_TRUE(texts.contains("accessors core=1 guiThread=1 cmdLine=1 settings=1 admin=1 plugins=1 connection=1 "
                               "dealers=1 windows=1"));
    EXPECT_TRUE(texts.contains("param from-command-line"));
    EXPECT_TRUE(texts.contains("folder " + folder.path()));
}

TEST_F(QHuxTest, CloseApplicationDisconnectsThenEndsTheLoop)
{
    makeRoot();
    ASSERT_TRUE(hux->connectionManager()->connect("local", "Local"));
    QSignalSpy disconnected(hux->connectionManager(), &QConnectionManager::disconnected);
    // What runs on (a script) hears once that the closing started, before anything closes.
    QSignalSpy started(hux.get(), &QHux::closingStarted);
    QObject::connect(hux.get(), &QHux::closingStarted, hux.get(), [&] { EXPECT_EQ(disconnected.count(), 0); });
    QTimer::singleShot(0, hux.get(), &QHux::closeApplication);
    QTimer::singleShot(0, hux.get(), &QHux::closeApplication);
    // The loop ends on its own once the workstation is disconnected.
    EXPECT_TRUE(loopEndsAlone());
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(hux->isClosing());
}

// A notice that comes during the close after its loops were ended (an export's end heard while the
// disconnection's own command waits) is not left open for no one to end: the close reaches its end.
TEST_F(QHuxTest, ANoticeThatComesAfterTheCloseEndedTheLoopsDoesNotHoldTheEnd)
{
    makeRoot();
    ASSERT_TRUE(hux->connectionManager()->connect("local", "Local"));
    QStringList shown;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    QObject::connect(hux->connectionManager(), QOverload<bool>::of(&QConnectionManager::connectionStateChanged),
        hux.get(), [&](bool connected) {
            if (connected)
                return;
            // What a box shown would leave open: the loop's first turn finds it.
            QTimer::singleShot(0, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                        shown << widget->windowTitle();
            });
            answer = QHuxUtils::showMessage(
                QMessageBox::Information, nullptr, "Export finished", "Export canceled", QMessageBox::Ok);
        });
    QTimer::singleShot(0, hux.get(), &QHux::closeApplication);
    EXPECT_TRUE(loopEndsAlone());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
    EXPECT_EQ(answer, QMessageBox::Cancel);
    EXPECT_TRUE(QModalLoops::programClosing());
    hux.reset();
    // The next program's boxes show again.
    EXPECT_FALSE(QModalLoops::programClosing());
}

} // namespace

#include "qhux_test.moc"
