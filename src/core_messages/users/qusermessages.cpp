#include "qusermessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("user_messages")

Q_DEFINE_RECORD(QUserAuxItem)
Q_DEFINE_RECORD(QUserData)
Q_DEFINE_RECORD(QUserTypeRights)
Q_DEFINE_RECORD(QUserDeviceData)
Q_DEFINE_RECORD(QUserGroupData)
Q_DEFINE_RECORD(QUserListItem)
Q_DEFINE_RECORD(QUserGroupListItem)
Q_DEFINE_RECORD(QDomainUserData)
Q_DEFINE_RECORD(QDomainGroupData)
Q_DEFINE_RECORD(QUserAccountData)
Q_DEFINE_RECORD(QUserImpersonateMsg)
Q_DEFINE_RECORD(QUserGetDomainUserReq)
Q_DEFINE_RECORD(QUserGetDomainUserRes)
Q_DEFINE_RECORD(QUserGetDomainGroupReq)
Q_DEFINE_RECORD(QUserGetDomainGroupRes)
Q_DEFINE_RECORD(QUserGetDomainUserListReq)
Q_DEFINE_RECORD(QUserGetDomainUserListRes)
Q_DEFINE_RECORD(QUserGetDomainGroupListReq)
Q_DEFINE_RECORD(QUserGetDomainGroupListRes)
Q_DEFINE_RECORD(QUserGetUserListReq)
Q_DEFINE_RECORD(QUserGetUserListRes)
Q_DEFINE_RECORD(QUserGetUserReq)
Q_DEFINE_RECORD(QUserGetUserRes)
Q_DEFINE_RECORD(QUserSetUserReq)
Q_DEFINE_RECORD(QUserSetUserRes)
Q_DEFINE_RECORD(QUserDelUserReq)
Q_DEFINE_RECORD(QUserDelUserRes)
Q_DEFINE_RECORD(QUserGetGroupListReq)
Q_DEFINE_RECORD(QUserGetGroupListRes)
Q_DEFINE_RECORD(QUserGetGroupReq)
Q_DEFINE_RECORD(QUserGetGroupRes)
Q_DEFINE_RECORD(QUserSetGroupReq)
Q_DEFINE_RECORD(QUserSetGroupRes)
Q_DEFINE_RECORD(QUserDelGroupReq)
Q_DEFINE_RECORD(QUserDelGroupRes)
Q_DEFINE_RECORD(QUserGetDeviceListReq)
Q_DEFINE_RECORD(QUserGetDeviceListRes)
Q_DEFINE_RECORD(QUserGetDeviceSchemaReq)
Q_DEFINE_RECORD(QUserGetDeviceSchemaRes)
Q_DEFINE_RECORD(QUserGetDefaultRightsReq)
Q_DEFINE_RECORD(QUserGetDefaultRightsRes)
Q_DEFINE_RECORD(QUserSetRescuePasswordReq)
Q_DEFINE_RECORD(QUserSetRescuePasswordRes)
Q_DEFINE_RECORD(QUserAddTemporaryAccountReq)
Q_DEFINE_RECORD(QUserAddTemporaryAccountRes)
Q_DEFINE_RECORD(QUserGetDvrCredentialsReq)
Q_DEFINE_RECORD(QUserGetDvrCredentialsRes)
Q_DEFINE_RECORD(QUserGetDvrAccountDataReq)
Q_DEFINE_RECORD(QUserGetDvrAccountDataRes)
Q_DEFINE_RECORD(QUserGetUsersWithRightReq)
Q_DEFINE_RECORD(QUserGetUsersWithRightRes)

// The category value: 1 for the five commands that change stored data.
Q_DEFINE_MSG(UserImpersonate)
Q_DEFINE_CMD(UserGetDomainUser, 0)
Q_DEFINE_CMD(UserGetDomainGroup, 0)
Q_DEFINE_CMD(UserGetDomainUserList, 0)
Q_DEFINE_CMD(UserGetDomainGroupList, 0)
Q_DEFINE_CMD(UserGetUserList, 0)
Q_DEFINE_CMD(UserGetUser, 0)
Q_DEFINE_CMD(UserSetUser, 1)
Q_DEFINE_CMD(UserDelUser, 1)
Q_DEFINE_CMD(UserGetGroupList, 0)
Q_DEFINE_CMD(UserGetGroup, 0)
Q_DEFINE_CMD(UserSetGroup, 1)
Q_DEFINE_CMD(UserDelGroup, 1)
Q_DEFINE_CMD(UserGetDeviceList, 0)
Q_DEFINE_CMD(UserGetDeviceSchema, 0)
Q_DEFINE_CMD(UserGetDefaultRights, 0)
Q_DEFINE_CMD(UserSetRescuePassword, 1)
Q_DEFINE_CMD(UserAddTemporaryAccount, 0)
Q_DEFINE_CMD(UserGetDvrCredentials, 0)
Q_DEFINE_CMD(UserGetDvrAccountData, 0)
Q_DEFINE_CMD(UserGetUsersWithRight, 0)

void registerUserMessages(IfIoManager* manager)
{
    qRegisterMessages<QUserImpersonate, QUserGetDomainUser, QUserGetDomainGroup, QUserGetDomainUserList,
        QUserGetDomainGroupList, QUserGetUserList, QUserGetUser, QUserSetUser, QUserDelUser, QUserGetGroupList,
        QUserGetGroup, QUserSetGroup, QUserDelGroup, QUserGetDeviceList, QUserGetDeviceSchema,
        QUserGetDefaultRights, QUserSetRescuePassword, QUserAddTemporaryAccount, QUserGetDvrCredentials,
        QUserGetDvrAccountData, QUserGetUsersWithRight>(manager);
}
