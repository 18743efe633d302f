#pragma once

#include <cstdint>
#include <string>

#include <strongbox/sbtypes.h>

namespace archiveos {

GUID newGuid(); // random (version 4) from getrandom(2)
GUID nilGuid();
bool isNilGuid(const GUID& g);
// Lower-case hexadecimal with hyphens, no braces: 8-4-4-4-12.
std::string guidToText(const GUID& g);
// The text form without braces; the nil GUID when the text does not parse.
GUID guidFromText(const std::string& text);

} // namespace archiveos
