// location.ini and kols.ini as another program may have written them, and the linked-channel
// mask text (LINKED_CHANNELS) read from it.
#include <cstdint>
#include <string>

#include "base/cwrapstringw.h"
#include "channel/cmask.h"
#include "ini.h"
#include "text.h"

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

    strongbox::CMaskNorm mask;
    std::u16string wide = archiveos::utf8ToUtf16(text);
    mask.FromString(wide.c_str());
    std::u16string shown;
    strongbox::CWrapStringW receiver(&shown);
    mask.ToString(&receiver);
    strongbox::CMaskNorm again;
    again.FromString(shown.c_str());
    if (again.IsEqual(&mask) != 1 || shown.size() != size_t(mask.GetSize()) || mask.GetSize() > 127)
        __builtin_trap(); // the text form reads back as the same mask
    return 0;
}
