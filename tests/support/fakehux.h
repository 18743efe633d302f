#pragma once

#include "interfaces/huxinterface.h"

// A GUI root that hands out only the services a test sets; every other accessor answers null.
class FakeHux : public HuxInterface
{
public:
    IfApp* core() override { return nullptr; }
    IfTaskScheduler* guiThread() override { return nullptr; }
    CmdLineInterface* cmdLine() override { return nullptr; }
    AppLogInterface* log() override { return appLog; }
    SettingsManagerInterface* settings() override { return settingsManager; }
    ActionManagerInterface* actions() override { return actionManager; }
    ViewManagerInterface* views() override { return viewManager; }
    AdminManagerInterface* admin() override { return nullptr; }
    WindowManagerInterface* windows() override { return nullptr; }
    MainMenuInterface* menu() override { return nullptr; }
    IconManagerInterface* icons() override { return nullptr; }
    MessageCenterInterface* message() override { return nullptr; }
    PluginManagerInterface* plugins() override { return nullptr; }
    InputDeviceContextInterface* input() override { return nullptr; }
    GridLayoutManagerInterface* layouts() override { return nullptr; }
    ConnectionManagerInterface* connection() override { return nullptr; }
    DealerDataInterface* dealers() override { return nullptr; }
    CurrentItemInterface* current() override { return nullptr; }
    PTZManagerInterface* ptz() override { return nullptr; }
    AudioPlayerInterface* audio() override { return nullptr; }
    AudioMicrophoneInterface* microphone() override { return nullptr; }
    VideoDisplayFactoryInterface* video() override { return nullptr; }
    ArchiveInterface* archive() override { return archiveService; }
    EmapManagerInterface* emaps() override { return nullptr; }
    JoystickManagerInterface* joysticks() override { return nullptr; }

    AppLogInterface* appLog = nullptr;
    SettingsManagerInterface* settingsManager = nullptr;
    ActionManagerInterface* actionManager = nullptr;
    ViewManagerInterface* viewManager = nullptr;
    ArchiveInterface* archiveService = nullptr;
};
