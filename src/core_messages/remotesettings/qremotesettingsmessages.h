#pragma once

// The remote-settings family ("remote_settings_messages"): a device's settings configuration, its
// settings files listed, fetched and saved. Only Wirebench registers it; no component of the
// system handles these commands.

#include "qmessageclass.h"
#include "qremotesettingsrecords.h"

class IfIoManager;

Q_DECLARE_CMD(RemoteSettingsGetConfig, "{65293619-EA72-4AA3-B356-49C306759D63}", QRemoteSettingsGetConfigReq,
    QRemoteSettingsGetConfigRes)
Q_DECLARE_CMD(RemoteSettingsSetConfig, "{353A019F-BF48-4B4A-AD74-28BAF1F22BEE}", QRemoteSettingsSetConfigReq,
    QRemoteSettingsSetConfigRes)
Q_DECLARE_CMD(RemoteSettingsGetFileList, "{CF3BA45B-BCCF-4125-B0AE-7E3508939CCD}",
    QRemoteSettingsGetFileListRequest, QRemoteSettingsGetFileListResponse)
Q_DECLARE_CMD(RemoteSettingsGetFile, "{DA0ED5F5-51B9-4380-809B-41BC674C54E1}", QRemoteSettingsGetFileRequest,
    QRemoteSettingsGetFileResponse)
Q_DECLARE_CMD(RemoteSettingsSaveFileCmd, "{F10F54A1-1661-4BFC-8BFC-8C9B81DDFDD6}", QSaveFileRequest,
    QSaveFileResponse)

// Registers the five commands: GetConfig, SetConfig, GetFileList, GetFile, SaveFileCmd. The registry
// keeps the first registration, so a second call changes nothing.
void registerRemoteSettingsMessages(IfIoManager* manager);
