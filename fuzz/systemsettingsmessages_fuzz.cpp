// The central settings store's records from arbitrary bytes in the three encodings: whatever a
// reader accepts writes a form that reads back to the same record.

#include "recordfuzz.h"
#include "systemsettings/qsystemsettingsmessages.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QSettingsFile, QDataFileInfo, QSystemSettingsData, QSystemSettingsLoadRes,
        QSystemSettingsSaveReq, QSystemSettingsGetDataFileListRes, QSystemSettingsLoadDataFileReq,
        QSystemSettingsLoadDataFileRes, QSystemSettingsSaveDataFileReq, QSystemSettingsDeleteDataFileReq>(data, size);
}
