#pragma once

#include <QtCore/QObject>

class IfApp;
class IfTaskScheduler;
class CmdLineInterface;
class AppLogInterface;
class SettingsManagerInterface;
class ActionManagerInterface;
class ViewManagerInterface;
class AdminManagerInterface;
class WindowManagerInterface;
class MainMenuInterface;
class IconManagerInterface;
class MessageCenterInterface;
class PluginManagerInterface;
class InputDeviceContextInterface;
class GridLayoutManagerInterface;
class ConnectionManagerInterface;
class DealerDataInterface;
class CurrentItemInterface;
class PTZManagerInterface;
class AudioPlayerInterface;
class AudioMicrophoneInterface;
class VideoDisplayFactoryInterface;
class ArchiveInterface;
class EmapManagerInterface;
class JoystickManagerInterface;
class ModalLoopsInterface;

// What every GUI plugin sees of the GUI root. The slot order is the ABI of plugin libraries: new
// accessors never go between these. A service that is not built yet answers null; callers skip it.
class HuxInterface
{
public:
    virtual ~HuxInterface() = default;

    virtual IfApp* core() = 0;
    virtual IfTaskScheduler* guiThread() = 0;
    virtual CmdLineInterface* cmdLine() = 0;
    virtual AppLogInterface* log() = 0;
    virtual SettingsManagerInterface* settings() = 0;
    virtual ActionManagerInterface* actions() = 0;
    virtual ViewManagerInterface* views() = 0;
    virtual AdminManagerInterface* admin() = 0;
    virtual WindowManagerInterface* windows() = 0;
    virtual MainMenuInterface* menu() = 0;
    virtual IconManagerInterface* icons() = 0;
    virtual MessageCenterInterface* message() = 0;
    virtual PluginManagerInterface* plugins() = 0;
    virtual InputDeviceContextInterface* input() = 0;
    virtual GridLayoutManagerInterface* layouts() = 0;
    virtual ConnectionManagerInterface* connection() = 0;
    virtual DealerDataInterface* dealers() = 0;
    virtual CurrentItemInterface* current() = 0;
    virtual PTZManagerInterface* ptz() = 0;
    virtual AudioPlayerInterface* audio() = 0;
    virtual AudioMicrophoneInterface* microphone() = 0;
    virtual VideoDisplayFactoryInterface* video() = 0;
    virtual ArchiveInterface* archive() = 0;
    virtual EmapManagerInterface* emaps() = 0;
    virtual JoystickManagerInterface* joysticks() = 0;
    // The seam of modal loops for a plugin library that cannot link it; null where there is none
    // (the plugin then runs its dialogs itself).
    virtual ModalLoopsInterface* modalLoops() { return nullptr; }
};

#define HuxInterface_iid "com.vesko.Hux.HuxInterface/1.0"
Q_DECLARE_INTERFACE(HuxInterface, HuxInterface_iid)
