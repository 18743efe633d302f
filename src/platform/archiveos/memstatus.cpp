#include "memstatus.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace archiveos {

namespace {

bool slurp(const char* path, std::string& out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

} // namespace

bool parseMemoryStatus(const std::string& meminfo, const std::string& statm, int64_t pageSize, MemoryStatus& out)
{
    bool total = false, avail = false;
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key;
        long long kb = 0;
        if (!(fields >> key >> kb))
            continue;
        int64_t bytes = int64_t(kb) * 1024;
        if (key == "MemTotal:") {
            out.totalPhys = bytes;
            total = true;
        } else if (key == "MemAvailable:") {
            out.availPhys = bytes;
            avail = true;
        } else if (key == "SwapTotal:") {
            out.totalPageFile = bytes;
        } else if (key == "SwapFree:") {
            out.availPageFile = bytes;
        }
    }
    std::istringstream pages(statm);
    long long size = 0;
    bool process = bool(pages >> size) && size >= 0;
    if (process)
        out.processVirtual = int64_t(size) * pageSize;
    return total && avail && process;
}

bool memoryStatus(MemoryStatus& out)
{
    std::string meminfo, statm;
    if (!slurp("/proc/meminfo", meminfo) || !slurp("/proc/self/statm", statm))
        return false;
    long page = sysconf(_SC_PAGESIZE);
    return parseMemoryStatus(meminfo, statm, page > 0 ? page : 4096, out);
}

} // namespace archiveos
