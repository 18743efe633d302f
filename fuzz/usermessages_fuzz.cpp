// The binary, XML and JSON readers of every record of the user family.

#include "recordfuzz.h"
#include "users/qusermessages.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

// clang-format off
const RecordFuzz::Reader* const kTable[] = {
    RecordFuzz::kReaders<QUserListItem>,
    RecordFuzz::kReaders<QUserGroupListItem>,
    RecordFuzz::kReaders<QDomainUserData>,
    RecordFuzz::kReaders<QDomainGroupData>,
    RecordFuzz::kReaders<QUserAccountData>,
    RecordFuzz::kReaders<QUserImpersonateMsg>,
    RecordFuzz::kReaders<QUserGetDomainUserReq>,
    RecordFuzz::kReaders<QUserGetDomainUserRes>,
    RecordFuzz::kReaders<QUserGetDomainGroupReq>,
    RecordFuzz::kReaders<QUserGetDomainGroupRes>,
    RecordFuzz::kReaders<QUserGetDomainUserListReq>,
    RecordFuzz::kReaders<QUserGetDomainUserListRes>,
    RecordFuzz::kReaders<QUserGetDomainGroupListReq>,
    RecordFuzz::kReaders<QUserGetDomainGroupListRes>,
    RecordFuzz::kReaders<QUserGetUserListReq>,
    RecordFuzz::kReaders<QUserGetUserListRes>,
    RecordFuzz::kReaders<QUserGetUserReq>,
    RecordFuzz::kReaders<QUserGetUserRes>,
    RecordFuzz::kReaders<QUserSetUserReq>,
    RecordFuzz::kReaders<QUserSetUserRes>,
    RecordFuzz::kReaders<QUserDelUserReq>,
    RecordFuzz::kReaders<QUserDelUserRes>,
    RecordFuzz::kReaders<QUserGetGroupListReq>,
    RecordFuzz::kReaders<QUserGetGroupListRes>,
    RecordFuzz::kReaders<QUserGetGroupReq>,
    RecordFuzz::kReaders<QUserGetGroupRes>,
    RecordFuzz::kReaders<QUserSetGroupReq>,
    RecordFuzz::kReaders<QUserSetGroupRes>,
    RecordFuzz::kReaders<QUserDelGroupReq>,
    RecordFuzz::kReaders<QUserDelGroupRes>,
    RecordFuzz::kReaders<QUserGetDeviceListReq>,
    RecordFuzz::kReaders<QUserGetDeviceListRes>,
    RecordFuzz::kReaders<QUserGetDeviceSchemaReq>,
    RecordFuzz::kReaders<QUserGetDeviceSchemaRes>,
    RecordFuzz::kReaders<QUserGetDefaultRightsReq>,
    RecordFuzz::kReaders<QUserGetDefaultRightsRes>,
    RecordFuzz::kReaders<QUserSetRescuePasswordReq>,
    RecordFuzz::kReaders<QUserSetRescuePasswordRes>,
    RecordFuzz::kReaders<QUserAddTemporaryAccountReq>,
    RecordFuzz::kReaders<QUserAddTemporaryAccountRes>,
    RecordFuzz::kReaders<QUserGetDvrCredentialsReq>,
    RecordFuzz::kReaders<QUserGetDvrCredentialsRes>,
    RecordFuzz::kReaders<QUserGetDvrAccountDataReq>,
    RecordFuzz::kReaders<QUserGetDvrAccountDataRes>,
    RecordFuzz::kReaders<QUserGetUsersWithRightReq>,
    RecordFuzz::kReaders<QUserGetUsersWithRightRes>,
};
// clang-format on

} // namespace

// The five records the users model reads are in serverlistmessages_fuzz.cpp.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::runTable(kTable, data, size);
}
