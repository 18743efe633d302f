// The Polon family's records from arbitrary bytes in the three encodings: whatever a reader
// accepts writes a form that reads back to the same record.

#include "polon/qpolonmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QPolonModule4000, QPolonModule6000, QPolonGetModulesRes, QPolonSetModulesReq,
        QPolonGetConnectionStatesRes, QPolonGetConnectionStateRes, QPolonGetConfigurationRes,
        QPolonSetConfigurationReq, QPolonSetControlPanelStateReq, QPolonGetModulesReq>(data, size);
}
