// Day map reads over a file of arbitrary bytes and length (a memfd linked in as the day's file).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "files.h"
#include "maps/carchactivitymap.h"
#include "maps/carchdaymap.h"

using namespace strongbox;

namespace {
struct Setup {
    int fd = -1;
    std::string root;
    int64_t day = 0;
    Setup()
    {
        fd = memfd_create("vmap", 0);
        root = archiveos::uniqueFolder("sbfuzz_");
        day = 133500000000000000LL / DayUnits * DayUnits;
        std::string file = CArchDayMapFile::DayFile(root, day, 0);
        archiveos::createFolder(CArchDayMapFile::MapsFolder(root));
        archiveos::createFolder(CArchDayMapFile::DayFolder(root, day));
        std::string target = "/proc/self/fd/" + std::to_string(fd);
        if (symlink(target.c_str(), file.c_str()) != 0)
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup s;
    if (size < 8)
        return 0;
    int32_t where, count;
    std::memcpy(&where, data, 4);
    std::memcpy(&count, data + 4, 4);
    count = count % 200000;
    if (ftruncate(s.fd, 0) != 0 || pwrite(s.fd, data + 8, size - 8, 0) != ssize_t(size - 8))
        return 0;
    CArchDayMapFile r(s.root, 0);
    int64_t t = s.day + int64_t(where) * FineSlot;
    r.SelectDayForReading(t);
    std::vector<uint8_t> out(size_t(count > 0 ? count : 1), 0);
    if (count > 0) {
        r.ReadFine(t, out.data(), count);
        r.ReadCoarse(t, out.data(), count);
    }
    std::vector<uint8_t> m(std::min<size_t>(size, 4096));
    ResampleActivity(data, int32_t(std::min<size_t>(size, 65536)), m.data(), int32_t(m.size()));
    return 0;
}
