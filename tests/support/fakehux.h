#pragma once

#include "interfaces/huxinterface.h"

// A GUI root that hands out only the services a test sets; every other accessor answers null.
class FakeHux : public HuxInterface
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return guiScheduler; }
    CmdLineInterface* cmdLine() override { return cmdLineService; }
    AppLogInterface* log() override { return appLog; }
    SettingsManagerInterface* settings() override { return settingsManager; }
    ActionManagerInterface* actions() override { return actionManager; }
    ViewManagerInterface* views() override { return viewManager; }
    AdminManagerInterface* admin() override { return adminManager; }
    WindowManagerInterface* windows() override { return windowManager; }
    MainMenuInterface* menu() override { return mainMenu; }
    IconManagerInterface* icons() override { return iconManager; }
    MessageCenterInterface* message() override { return messageCenter; }
    PluginManagerInterface* plugins() override { return pluginManager; }
    InputDeviceContextInterface* input() override { return inputContext; }
    GridLayoutManagerInterface* layouts() override { return layoutManager; }
    ConnectionManagerInterface* connection() override { return connectionManager; }
    DealerDataInterface* dealers() override { return dealerData; }
    CurrentItemInterface* current() override { return currentItem; }
    PTZManagerInterface* ptz() override { return ptzManager; }
    AudioPlayerInterface* audio() override { return audioPlayer; }
    AudioMicrophoneInterface* microphone() override { return audioMicrophone; }
    VideoDisplayFactoryInterface* video() override { return videoFactory; }
    ArchiveInterface* archive() override { return archiveService; }
    EmapManagerInterface* emaps() override { return emapManager; }
    JoystickManagerInterface* joysticks() override { return joystickManager; }

    IfApp* coreApp = nullptr;
    IfTaskScheduler* guiScheduler = nullptr;
    CmdLineInterface* cmdLineService = nullptr;
    AppLogInterface* appLog = nullptr;
    SettingsManagerInterface* settingsManager = nullptr;
    ActionManagerInterface* actionManager = nullptr;
    ViewManagerInterface* viewManager = nullptr;
    AdminManagerInterface* adminManager = nullptr;
    WindowManagerInterface* windowManager = nullptr;
    MainMenuInterface* mainMenu = nullptr;
    IconManagerInterface* iconManager = nullptr;
    MessageCenterInterface* messageCenter = nullptr;
    PluginManagerInterface* pluginManager = nullptr;
    InputDeviceContextInterface* inputContext = nullptr;
    GridLayoutManagerInterface* layoutManager = nullptr;
    ConnectionManagerInterface* connectionManager = nullptr;
    DealerDataInterface* dealerData = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    PTZManagerInterface* ptzManager = nullptr;
    AudioPlayerInterface* audioPlayer = nullptr;
    AudioMicrophoneInterface* audioMicrophone = nullptr;
    VideoDisplayFactoryInterface* videoFactory = nullptr;
    ArchiveInterface* archiveService = nullptr;
    EmapManagerInterface* emapManager = nullptr;
    JoystickManagerInterface* joystickManager = nullptr;
};
