#pragma once

#include "interfaces/huxinterface.h"

#include "actions/shortcuts/qactionshortcutmanager.h"
#include "actions/qbuiltinactions.h"
#include "views/qbuiltinviews.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <atomic>
#include <memory>

class CmdLineInterface;
class QApplication;
class QAudioMicrophoneManager;
class QAudioPlayerManager;
class QEmapManager;
class QHuxArchive;
class QActionManager;
class QAdminManager;
class QCurrentItem;
class QIconManager;
class QInputDeviceContext;
class QJoystickManager;
class QLogView;
class QToolboxView;
class QMainMenu;
class QMessageCenter;
class QViewManager;
class QAppLog;
class QCmdLine;
class QConnectionManager;
class QCoreTaskScheduler2;
class QDealerData;
class QDvrGridLayoutManager;
class QDragMoveEvent;
class QHuxStyle;
class QKeyEvent;
class QMouseEvent;
class QPluginManager;
class QPtzControlView;
class QPtzManager;
class QSettingsManager;
class QSettingsNotice;
class QVideoDisplayFactory;
class QWidget;
class QWindowManager;
class QGuiRootGuard;

// The root of the GUI side: creates and owns the GUI services, hands HuxInterface to every GUI
// plugin and watches the application's mouse and key events. Services of later GUI parts answer
// null until they exist.
class QHux : public QObject, public HuxInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxInterface)
    Q_PROPERTY(QObject* log READ logObject)
    Q_PROPERTY(QObject* message READ messageObject)
    Q_PROPERTY(QObject* windows READ windowsObject)
    Q_PROPERTY(QObject* plugins READ pluginsObject)
    Q_PROPERTY(QObject* admin READ adminObject)
    Q_PROPERTY(QObject* layouts READ layoutsObject)
    Q_PROPERTY(QObject* menu READ menuObject)
    Q_PROPERTY(QObject* input READ inputObject)
    Q_PROPERTY(QObject* dealers READ dealersObject)
    Q_PROPERTY(QObject* actions READ actionsObject)
    Q_PROPERTY(QObject* connection READ connectionObject)
    Q_PROPERTY(QObject* current READ currentObject)
    Q_PROPERTY(QObject* ptz READ ptzObject)
    Q_PROPERTY(QObject* archive READ archiveObject)

public:
    // programFolder: the folder of hux.ini, "styles" and "system.dll" (the application's own by
    // default).
    QHux(QApplication* app, IfApp* core, const QStringList& arguments, const QString& programFolder = QString());
    ~QHux() override;

    bool isGuiThread() const;
    QHuxStyle* style() const { return m_style.get(); }
    bool isSystemShellMode() const { return m_systemShellMode; }
    bool isClosing() const { return m_closing; }
    QString settingsPath() const { return m_settingsPath; }
    QString programFolder() const { return m_programFolder; }

    // The GUI settings folder without "settings_path": $XDG_CONFIG_HOME/hux/gui.
    static QString defaultSettingsPath();
    // The GUI settings folder these parameters name: "settings_path", else the default.
    static QString settingsPathOf(const CmdLineInterface* cmdLine);

public slots:
    IfApp* core() override { return m_core; }
    IfTaskScheduler* guiThread() override;
    CmdLineInterface* cmdLine() override;
    AppLogInterface* log() override;
    SettingsManagerInterface* settings() override;
    ActionManagerInterface* actions() override;
    ViewManagerInterface* views() override;
    AdminManagerInterface* admin() override;
    WindowManagerInterface* windows() override;
    MainMenuInterface* menu() override;
    IconManagerInterface* icons() override;
    MessageCenterInterface* message() override;
    PluginManagerInterface* plugins() override;
    InputDeviceContextInterface* input() override;
    GridLayoutManagerInterface* layouts() override;
    ConnectionManagerInterface* connection() override;
    DealerDataInterface* dealers() override;
    CurrentItemInterface* current() override;
    PTZManagerInterface* ptz() override;
    AudioPlayerInterface* audio() override;
    AudioMicrophoneInterface* microphone() override;
    VideoDisplayFactoryInterface* video() override;
    ArchiveInterface* archive() override;
    EmapManagerInterface* emaps() override;
    JoystickManagerInterface* joysticks() override;
    ModalLoopsInterface* modalLoops() override;

    // The concrete services, for code inside the program.
    QAppLog* appLog() const { return m_log.get(); }
    QPluginManager* pluginManager() const { return m_plugins.get(); }
    QCmdLine* commandLine() const { return m_cmdLine.get(); }
    QSettingsManager* settingsManager() const { return m_settings.get(); }
    QViewManager* viewManager() const { return m_views.get(); }
    QActionManager* actionManager() const { return m_actions.get(); }
    QIconManager* iconManager() const { return m_icons.get(); }
    QMessageCenter* messageCenter() const { return m_message.get(); }
    QAdminManager* adminManager() const { return m_admin.get(); }
    QConnectionManager* connectionManager() const { return m_connection.get(); }
    QDealerData* dealerData() const { return m_dealers.get(); }
    QDvrGridLayoutManager* layoutManager() const { return m_layouts.get(); }
    QWindowManager* windowManager() const { return m_windows.get(); }
    // What the "gui" scheduler actions reach the root through; cleared when the root goes.
    std::shared_ptr<QGuiRootGuard> schedulerGuard() const { return m_schedulerGuard; }
    QCoreTaskScheduler2* guiScheduler() const { return m_guiThread.get(); }
    QVideoDisplayFactory* videoDisplayFactory() const { return m_video.get(); }
    QPtzManager* ptzManager() const { return m_ptz.get(); }
    // The PTZ pad, made hidden on connecting and deleted on disconnecting; null in between.
    QPtzControlView* ptzControlView() const;
    QJoystickManager* joystickManager() const { return m_joysticks.get(); }
    QAudioMicrophoneManager* microphoneManager() const { return m_microphone.get(); }
    QAudioPlayerManager* audioPlayerManager() const { return m_audio.get(); }
    QEmapManager* emapManager() const { return m_emaps.get(); }
    // The stand-alone log window, made at start without parent.
    QLogView* logWindow() const { return m_logWindow.get(); }
    QToolboxView* toolboxWindow() const { return m_toolboxWindow.get(); }
    // The plugin "ShortcutsKeyboard" while it is registered.
    QActionShortcutManager* shortcutManager() const { return m_shortcuts; }

    // Sets the closing flag, ends every open box, dialog and menu, and once their loops have
    // returned closes every window (a main window closed while connected disconnects first); without
    // main windows an open connection is closed here. The event loop ends once the workstation is
    // disconnected with no window left.
    Q_SLOT void closeApplication();
    // Registers the user main views of the file in the program folder (once, after the plugins).
    void loadUserViews(const QString& fileName);

    // The built-in action rows with the makers of the action classes this tree has.
    static QVector<QBuiltInActionRow> builtInActions();
    // The built-in view rows with the makers of the view classes this tree has.
    static QVector<QBuiltInViewRow> builtInViews();

signals:
    // Once, when the closing starts: what runs on (a script evaluating) ends before the windows go.
    void closingStarted();
    void mouseMoved(QWidget* widget, QMouseEvent* e);
    void mouseDragMoved(QWidget* widget, QDragMoveEvent* e);
    void mousePressed(QWidget* widget, QMouseEvent* e);
    void mouseReleased(QWidget* widget, QMouseEvent* e);
    void keyActivated(QWidget* widget, QKeyEvent* e);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private slots:
    void onConnectionStateChanged(bool connected);
    void onAdminModeChanged(bool adminMode);
    void quitWhenDone();
    void closeWithoutLoops();
    void closeVisibleWindows(bool dialogsOnly);

private:
    // The quick-access manager and its items, published as "QuickAccessManager".
    void addQuickAccess();
    void describeLocalDevice();
    // The stand-alone toolbox, its global group opened only under a connected profile.
    void makeToolboxWindow();
    QObject* nullObject() const { return nullptr; }
    QObject* archiveObject() const;
    QObject* logObject() const;
    QObject* pluginsObject() const;
    QObject* adminObject() const;
    QObject* dealersObject() const;
    QObject* connectionObject() const;
    QObject* actionsObject() const;
    QObject* menuObject() const;
    QObject* messageObject() const;
    QObject* inputObject() const;
    QObject* currentObject() const;
    QObject* windowsObject() const;
    QObject* ptzObject() const;
    QObject* layoutsObject() const;

    QApplication* m_app = nullptr;
    IfApp* m_core = nullptr;
    QString m_programFolder;
    QString m_settingsPath;
    bool m_closing = false;
    // closeApplication waits for the open dialogs' and menus' loops to end, one each 10 ms.
    static constexpr int LoopEndInterval = 10;
    bool m_endingLoops = false;
    // A close during a login leaves the windows until the login has failed.
    bool m_closeWindowsWhenDisconnected = false;
    bool m_systemShellMode = false;
    std::shared_ptr<QGuiRootGuard> m_schedulerGuard;
    // Owned by the plugin manager.
    QPointer<QActionShortcutManager> m_shortcuts;
    // The key filter's last plugin and its cast (a guarded pointer: a deleted plugin is never reused).
    QPointer<QObject> m_keyPlugin;
    ActionShortcutManagerInterface* m_keyHandler = nullptr;
    // The same plugin when it is our own manager: its inline bit filter answers an unbound key
    // without a virtual call or the text-entry test.
    QActionShortcutManager* m_keyManager = nullptr;
    // Connections to keyActivated (told by connectNotify/disconnectNotify, from any thread).
    std::atomic<int> m_keyListeners { 0 };

    // In the order of creation; destroyed in reverse.
    std::unique_ptr<QAppLog> m_log;
    std::unique_ptr<QPluginManager> m_plugins;
    std::unique_ptr<QHuxStyle> m_style;
    // Settings that cannot be saved are told from the first write on.
    std::unique_ptr<QSettingsNotice> m_settingsNotice;
    std::unique_ptr<QCmdLine> m_cmdLine;
    std::unique_ptr<QSettingsManager> m_settings;
    std::unique_ptr<QViewManager> m_views;
    std::unique_ptr<QActionManager> m_actions;
    std::unique_ptr<QDvrGridLayoutManager> m_layouts;
    std::unique_ptr<QIconManager> m_icons;
    std::unique_ptr<QMessageCenter> m_message;
    std::unique_ptr<QMainMenu> m_menu;
    std::unique_ptr<QAdminManager> m_admin;
    std::unique_ptr<QConnectionManager> m_connection;
    std::unique_ptr<QInputDeviceContext> m_input;
    std::unique_ptr<QCurrentItem> m_current;
    std::unique_ptr<QWindowManager> m_windows;
    std::unique_ptr<QDealerData> m_dealers;
    std::unique_ptr<QCoreTaskScheduler2> m_guiThread;
    std::unique_ptr<QVideoDisplayFactory> m_video;
    std::unique_ptr<QJoystickManager> m_joysticks;
    // Made after the members, deleted first.
    std::unique_ptr<QPtzManager> m_ptz;
    std::unique_ptr<QAudioPlayerManager> m_audio;
    std::unique_ptr<QAudioMicrophoneManager> m_microphone;
    // Its scenes hold groups of the settings manager: it goes after the connection's last save.
    std::unique_ptr<QEmapManager> m_emaps;
    QPointer<QPtzControlView> m_ptzControlView;
    std::unique_ptr<QLogView> m_logWindow;
    std::unique_ptr<QHuxArchive> m_archive;
    std::unique_ptr<QToolboxView> m_toolboxWindow;
};
