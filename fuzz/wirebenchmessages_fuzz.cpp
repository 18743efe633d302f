// The disk-player, remote-settings and test families' records from arbitrary bytes in the three
// encodings: whatever a reader accepts writes a form that reads back to the same record (the
// all-kinds record has no XML form, so its XML reader accepts nothing).

#include "diskplayer/qdiskplayermessages.h"
#include "recordfuzz.h"
#include "remotesettings/qremotesettingsmessages.h"
#include "test/qtestmessages.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QDiskDevice, QGetAviDiskDevicesListResponse, QSetJpegDiskDevicesListRequest,
        QGetAviDiskDevicesListRequest, QRemoteSettingsFileInfo, QRemoteSettingsGetConfigRes,
        QRemoteSettingsGetFileListResponse, QRemoteSettingsGetFileResponse, QSaveFileRequest, QTestMsgData,
        QTestCmdReq, QTestNetSchemaDataOld, QTestNetSchemaData, QTestMapData, QTestAllItem, QTestAllData>(data, size);
}
