// archive.vini of a copied archive, and the path.vid identity text of its data paths.
#include <cstdint>
#include <string>

#include "guid.h"
#include "location/carchmasterfile.h"

using namespace strongbox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ArchPathEntry> paths;
    if (CArchMasterFile::Parse(text, paths)) {
        CArchMasterFile::FixDrive("E:\\arch", paths);
        std::vector<ArchPathEntry> again;
        std::string written = CArchMasterFile::Format("E:\\arch", paths);
        if (!CArchMasterFile::Parse(written, again) || again.size() != paths.size())
            __builtin_trap(); // what we write must read back
    }
    GUID g = archiveos::guidFromText(text.substr(0, 36));
    if (!archiveos::isNilGuid(g) && archiveos::guidFromText(archiveos::guidToText(g)) != g)
        __builtin_trap();
    return 0;
}
