// The Satel family's records from arbitrary bytes in the three encodings: whatever a reader
// accepts writes a form that reads back to the same record.

#include "recordfuzz.h"
#include "satel/qsatelmessages.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QSatelEthmModule, QSatelConnectionState, QSatelEvent, QSatelSetEthmModuleReq,
        QSatelRemoveEthmModuleReq, QSatelGetEthmModuleListRes, QSatelGetRecentEventsReq, QSatelGetRecentEventsRes,
        QSatelGetTroublesListReq, QSatelGetTroublesListRes, QSatelGetConnectionStatesRes, QSatelGetEthmModuleInfoRes,
        QSatelGetEthmModuleInfoReq>(data, size);
}
