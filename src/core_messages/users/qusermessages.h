#pragma once

// The user family ("user_messages"): 20 commands through which the GUI reads and changes the users,
// groups and rights a users object keeps, sets the configuration protection password and looks up
// the Windows domain, and the one notification UserImpersonate. Each type's interface identifier
// is also its registry identifier. No object of this system answers them; the users plugin
// registers them.

#include "qmessageclass.h"
#include "quserfamilyrecords.h"

class IfIoManager;

Q_DECLARE_MSG(UserImpersonate, "{7E26D3F6-313D-4879-8609-2D063BF60CDE}", QUserImpersonateMsg)
Q_DECLARE_CMD(UserGetDomainUser, "{E2F49330-D72E-47CE-A3DB-34CA7DED4181}", QUserGetDomainUserReq,
    QUserGetDomainUserRes)
Q_DECLARE_CMD(UserGetDomainGroup, "{4F68D7AB-4385-417C-9854-8C90A033A2AF}", QUserGetDomainGroupReq,
    QUserGetDomainGroupRes)
Q_DECLARE_CMD(UserGetDomainUserList, "{2922AE7F-1D32-42B2-B935-9EF98DF6FDD0}", QUserGetDomainUserListReq,
    QUserGetDomainUserListRes)
Q_DECLARE_CMD(UserGetDomainGroupList, "{4C7A331B-6C54-4D66-87F1-549263AAB268}", QUserGetDomainGroupListReq,
    QUserGetDomainGroupListRes)
Q_DECLARE_CMD(UserGetUserList, "{9955C4BA-0312-4FC1-853D-58CBA29F6169}", QUserGetUserListReq, QUserGetUserListRes)
Q_DECLARE_CMD(UserGetUser, "{33F1223A-D57B-492E-B33E-F9F55CBD20A8}", QUserGetUserReq, QUserGetUserRes)
Q_DECLARE_CMD(UserSetUser, "{3AF1CE49-97D0-483C-A3F2-324CB390F35B}", QUserSetUserReq, QUserSetUserRes)
Q_DECLARE_CMD(UserDelUser, "{7D9064EC-8C09-4041-9453-31061418723E}", QUserDelUserReq, QUserDelUserRes)
Q_DECLARE_CMD(UserGetGroupList, "{33EABC41-3449-4807-A660-FEA1858A9125}", QUserGetGroupListReq,
    QUserGetGroupListRes)
Q_DECLARE_CMD(UserGetGroup, "{34944628-B326-4D82-9C6E-45338B942475}", QUserGetGroupReq, QUserGetGroupRes)
Q_DECLARE_CMD(UserSetGroup, "{1DA8238A-C2A1-4910-9D9D-373FE5146C6A}", QUserSetGroupReq, QUserSetGroupRes)
Q_DECLARE_CMD(UserDelGroup, "{6EC181C3-1882-4900-97DE-E1F8CAA0F834}", QUserDelGroupReq, QUserDelGroupRes)
Q_DECLARE_CMD(UserGetDeviceList, "{23B0AC7F-8B06-4690-836C-2ED818012C44}", QUserGetDeviceListReq,
    QUserGetDeviceListRes)
Q_DECLARE_CMD(UserGetDeviceSchema, "{BEAC828C-E82D-480D-906A-AB83D9167178}", QUserGetDeviceSchemaReq,
    QUserGetDeviceSchemaRes)
Q_DECLARE_CMD(UserGetDefaultRights, "{B3B69727-F53A-4336-8FD3-DCBD7A1D6991}", QUserGetDefaultRightsReq,
    QUserGetDefaultRightsRes)
Q_DECLARE_CMD(UserSetRescuePassword, "{3288AF5C-FD30-4591-B927-48D6A1228537}", QUserSetRescuePasswordReq,
    QUserSetRescuePasswordRes)
Q_DECLARE_CMD(UserAddTemporaryAccount, "{DDB2ACA9-5A2F-4C46-92D9-579928731331}", QUserAddTemporaryAccountReq,
    QUserAddTemporaryAccountRes)
Q_DECLARE_CMD(UserGetDvrCredentials, "{031A47DC-6BBB-47ED-8611-A64431AAC8B8}", QUserGetDvrCredentialsReq,
    QUserGetDvrCredentialsRes)
Q_DECLARE_CMD(UserGetDvrAccountData, "{C8489F21-499F-4BE8-A7AE-5F8D494D257B}", QUserGetDvrAccountDataReq,
    QUserGetDvrAccountDataRes)
Q_DECLARE_CMD(UserGetUsersWithRight, "{13D92D05-A692-45B6-B151-069237C21C5E}", QUserGetUsersWithRightReq,
    QUserGetUsersWithRightRes)

// Registers the 21 types in catalogue order. The registry keeps the first registration, so a second
// call changes nothing. Only the users plugin calls it; the engine does not.
void registerUserMessages(IfIoManager* manager);
