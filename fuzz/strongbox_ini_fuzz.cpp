// location.ini and kols.ini as another program may have written them.
#include <cstdint>
#include <string>

#include "ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    archiveos::IniDocument doc;
    doc.parse(text);
    std::string value;
    doc.get("LOCATION", "DAYS", value);
    archiveos::parseLeadingInt(value);
    std::string key = text.substr(0, text.size() < 8 ? text.size() : 8);
    doc.set("CHANNEL007", key, text);
    doc.set("LOCATION", "DAYS", "7");
    archiveos::IniDocument back;
    back.parse(doc.serialize());
    if (!back.get("LOCATION", "DAYS", value) || value != "7")
        __builtin_trap(); // a written value can always be read back, whatever else the file holds
    return 0;
}
