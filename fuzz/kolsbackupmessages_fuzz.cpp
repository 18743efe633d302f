// The binary, XML and JSON readers of the Kols backup family's records.

#include "kolsbackup/qkolsbackupmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QKolsBackupConnection, QKolsBackupActionTime, QKolsBackupTaskData,
        QKolsBackupTaskStateData, QKolsBackupActionConfig, QKolsBackupTaskStateNotify, QKolsBackupTaskAddReq,
        QKolsBackupTaskAddRes, QKolsBackupTaskDelReq, QKolsBackupTaskDelRes, QKolsBackupTaskStateReq,
        QKolsBackupTaskStateRes, QKolsBackupTaskSetQueuePositionReq, QKolsBackupTaskSetQueuePositionRes,
        QKolsBackupSetSchedulerActionReq, QKolsBackupSetSchedulerActionRes, QKolsBackupGetSchedulerActionReq,
        QKolsBackupGetSchedulerActionRes>(data, size);
}
