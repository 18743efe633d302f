// The binary, XML and JSON readers of the larger general and command-server records.

#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QPtzCmdListData,
        QPtzPresetListData,
        QPtzRequest,
        QPtzSetPresetName,
        QChannelStateNotifyData,
        QSnapshotGetRequest,
        QSnapshotGetResponse,
        QUserPresenceData,
        QAudioBackData,
        QAudioBackSessionData,
        QAudioPlaybackSettingsData,
        QAudioEnablePlayedChannelsReq,
        QAudioSetAudioChannelReq,
        QNetLoginStatus,
        QNetLoginData,
        QNetGetLoggedUsersRes,
        QNetGetBlockedUsersRes,
        QNetBlockUserReq,
        QNetSetClientInfoReq>(data, size);
}
