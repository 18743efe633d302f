// The journal file of a registry key, as any process (or a damaged disk) may have left it.
#include <cstdint>
#include <map>
#include <string>

#include "settings/cfilestore.h"

using namespace strongbox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, CFileStore::Value> values;
    uint64_t order = 0;
    size_t used = CFileStore::apply(text, values, order);
    if (used > text.size())
        __builtin_trap();
    std::string name = text.substr(0, text.size() < 12 ? text.size() : 12);
    std::string line = CFileStore::lineForSet(name, 1, text);
    std::map<std::string, CFileStore::Value> one;
    if (CFileStore::apply(line, one, order) != line.size() || one.size() != 1 || one.begin()->second.data != text)
        __builtin_trap();
    return 0;
}
