#pragma once

// Private-profile INI files of our own: raw "key=value" lines under "[section]" headers, section
// and key names without case, values trimmed and one pair of enclosing quotes dropped, lines
// written with CR LF. CR, LF and NUL in written names and values become blanks, so that a value
// can never add a line of its own.

#include <cstdint>
#include <string>
#include <vector>

namespace archiveos {

class IniDocument {
public:
    void parse(const std::string& text);
    std::string serialize() const;
    bool get(const std::string& section, const std::string& key, std::string& value) const;
    void set(const std::string& section, const std::string& key, const std::string& value);

private:
    struct Line {
        std::string text;    // the line as read or written
        std::string section; // for header lines
        std::string key;     // for key lines
        std::string value;
        enum Kind { Other, Header, Key } kind = Other;
    };
    std::vector<Line> m_lines;
};

int32_t iniReadInt(const std::string& file, const std::string& section, const std::string& key, int32_t def);
// At most maxChars - 1 characters of the value (1024 by default).
std::string iniReadString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def, size_t maxChars = 1024);
bool iniWriteInt(const std::string& file, const std::string& section, const std::string& key, int32_t value);
bool iniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

// Decimal integer at the start of a text (after blanks, with an optional sign); 0 when none.
int64_t parseLeadingInt(const std::string& text);

} // namespace archiveos
