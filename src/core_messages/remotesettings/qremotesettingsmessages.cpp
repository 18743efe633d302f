#include "qremotesettingsmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("remote_settings_messages")

Q_DEFINE_RECORD(QRemoteSettingsFileInfo)
Q_DEFINE_RECORD(QRemoteSettingsGetConfigReq)
Q_DEFINE_RECORD(QRemoteSettingsGetConfigRes)
Q_DEFINE_RECORD(QRemoteSettingsSetConfigReq)
Q_DEFINE_RECORD(QRemoteSettingsSetConfigRes)
Q_DEFINE_RECORD(QRemoteSettingsGetFileListRequest)
Q_DEFINE_RECORD(QRemoteSettingsGetFileListResponse)
Q_DEFINE_RECORD(QRemoteSettingsGetFileRequest)
Q_DEFINE_RECORD(QRemoteSettingsGetFileResponse)
Q_DEFINE_RECORD(QSaveFileRequest)
Q_DEFINE_RECORD(QSaveFileResponse)

Q_DEFINE_CMD(RemoteSettingsGetConfig, 0)
Q_DEFINE_CMD(RemoteSettingsSetConfig, 0)
Q_DEFINE_CMD(RemoteSettingsGetFileList, 0)
Q_DEFINE_CMD(RemoteSettingsGetFile, 0)
Q_DEFINE_CMD(RemoteSettingsSaveFileCmd, 0)

void registerRemoteSettingsMessages(IfIoManager* manager)
{
    qRegisterMessages<QRemoteSettingsGetConfig, QRemoteSettingsSetConfig, QRemoteSettingsGetFileList,
        QRemoteSettingsGetFile, QRemoteSettingsSaveFileCmd>(manager);
}
