#include "qcmdservermessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("cmd_server_messages")

Q_DEFINE_RECORD(QNetLoginData)
Q_DEFINE_RECORD(QNetAuthData)
Q_DEFINE_RECORD(QNetLoginStatusData)
Q_DEFINE_RECORD(QNetLoginStatus)
Q_DEFINE_RECORD(QNetSchemaData)
Q_DEFINE_RECORD(QNetUserBlockedData)
Q_DEFINE_RECORD(QNetServerInfo)
Q_DEFINE_RECORD(QNetClientInfo)
Q_DEFINE_RECORD(QNetLoggedUser)
Q_DEFINE_RECORD(QNetBlockedUser)
Q_DEFINE_RECORD(QNetSetServerInfoReq)
Q_DEFINE_RECORD(QNetSetServerInfoRes)
Q_DEFINE_RECORD(QNetGetServerInfoReq)
Q_DEFINE_RECORD(QNetGetServerInfoRes)
Q_DEFINE_RECORD(QNetSetClientInfoReq)
Q_DEFINE_RECORD(QNetSetClientInfoRes)
Q_DEFINE_RECORD(QNetGetClientInfoReq)
Q_DEFINE_RECORD(QNetGetClientInfoRes)
Q_DEFINE_RECORD(QNetGetLoggedUsersReq)
Q_DEFINE_RECORD(QNetGetLoggedUsersRes)
Q_DEFINE_RECORD(QNetGetBlockedUsersReq)
Q_DEFINE_RECORD(QNetGetBlockedUsersRes)
Q_DEFINE_RECORD(QNetBlockUserReq)
Q_DEFINE_RECORD(QNetBlockUserRes)

Q_DEFINE_MSG(NetUserBlockedMsg)
Q_DEFINE_MSG(NetSchemaMsg)
Q_DEFINE_MSG(NetLoginMsg)
Q_DEFINE_MSG(NetLoginStatusMsg)
Q_DEFINE_MSG(NetAuthDataMsg)
Q_DEFINE_CMD(NetSetCmdServerInfo, 1)
Q_DEFINE_CMD(NetGetCmdServerInfo, 0)
Q_DEFINE_CMD(NetSetCmdClientInfo, 0)
Q_DEFINE_CMD(NetGetCmdClientInfo, 0)
Q_DEFINE_CMD(NetGetLoggedUsers, 0)
Q_DEFINE_CMD(NetGetBlockedUsers, 0)
Q_DEFINE_CMD(NetBlockUser, 0)

void registerCmdServerMessages(IfIoManager* manager)
{
    qRegisterMessages<QNetUserBlockedMsg, QNetSchemaMsg, QNetLoginMsg, QNetLoginStatusMsg, QNetAuthDataMsg,
        QNetSetCmdServerInfo, QNetGetCmdServerInfo, QNetSetCmdClientInfo, QNetGetCmdClientInfo,
        QNetGetLoggedUsers, QNetGetBlockedUsers, QNetBlockUser>(manager);
}
