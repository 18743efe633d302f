#pragma once

// UTF-8 and UTF-16 conversions for names that cross the library's interfaces.

#include <string>

namespace archiveos {

std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);
std::string utf16ToUtf8(const char16_t* text);
// Longest prefix of at most maxBytes bytes that does not end inside a UTF-8 sequence.
size_t utf8Cut(const std::string& text, size_t maxBytes);

} // namespace archiveos
