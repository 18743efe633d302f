// The binary, XML and JSON readers of the recorder user-account family's records.

#include "kolsusers/qkolsusersmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QKolsCheckPresence, QKolsUser, QKolsGetUsersReq, QKolsGetUsersRes,
        QKolsSetUsersReq, QKolsSetUsersRes>(data, size);
}
