// The binary, XML and JSON readers of every record of the two server-list families and of the user
// records, and the byte-array form of a server entry. The first input byte picks the encoding (its
// value modulo 3; 255 picks the byte-array form), the second the record; the rest is the input.

#include "dvrmanager/qdvrmanagermessages.h"
#include "recordfuzz.h"
#include "servermanagerclient/qservermanagerclientmessages.h"
#include "users/quserrecords.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

// clang-format off
const RecordFuzz::Reader* const kTable[] = {
    RecordFuzz::kReaders<QDvrInfo>,
    RecordFuzz::kReaders<QDvrEditData>,
    RecordFuzz::kReaders<QDvrLastAlarm>,
    RecordFuzz::kReaders<QDvrAddGroupReq>,
    RecordFuzz::kReaders<QDvrDelGroupReq>,
    RecordFuzz::kReaders<QDvrSetGroupNameReq>,
    RecordFuzz::kReaders<QDvrAddReq>,
    RecordFuzz::kReaders<QDvrDelReq>,
    RecordFuzz::kReaders<QDvrSetReq>,
    RecordFuzz::kReaders<QDvrMoveReq>,
    RecordFuzz::kReaders<QDvrGetTreeRes>,
    RecordFuzz::kReaders<QDvrGetListRes>,
    RecordFuzz::kReaders<QDvrGetReq>,
    RecordFuzz::kReaders<QDvrGetRes>,
    RecordFuzz::kReaders<QDvrConfirmAlarmReq>,
    RecordFuzz::kReaders<QDvrGetServersToConnectRes>,
    RecordFuzz::kReaders<QDvrSetServersToConnectReq>,
    RecordFuzz::kReaders<QDvrChangedData>,
    RecordFuzz::kReaders<QDvrListChangedData>,
    RecordFuzz::kReaders<QDvrAddRes>,
    RecordFuzz::kReaders<QCsServerAddress>,
    RecordFuzz::kReaders<QCsClientNoData>,
    RecordFuzz::kReaders<QCsClientDvrConfig>,
    RecordFuzz::kReaders<QCsClientConfig>,
    RecordFuzz::kReaders<QCsClientAccountInfoReq>,
    RecordFuzz::kReaders<QCsConfigureDvrReq>,
    RecordFuzz::kReaders<QCsConfigureDvrRes>,
    RecordFuzz::kReaders<QZarvikSignal>,
    RecordFuzz::kReaders<QZarvikTest>,
    RecordFuzz::kReaders<QUserAuxItem>,
    RecordFuzz::kReaders<QUserData>,
    RecordFuzz::kReaders<QUserTypeRights>,
    RecordFuzz::kReaders<QUserDeviceData>,
    RecordFuzz::kReaders<QUserGroupData>,
};
// clang-format on

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 1 && data[0] == 255) {
        // Whatever the bytes, the entry read writes a form that reads back to itself.
        const QDvrInfo info = dvrInfoFromBytes(QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1)));
        const QByteArray bytes = dvrInfoToBytes(info);
        RecordFuzz::check(bytes.size() == binSize(info));
        RecordFuzz::check(toJson(dvrInfoFromBytes(bytes)) == toJson(info));
        return 0;
    }
    return RecordFuzz::runTable(kTable, data, size);
}
