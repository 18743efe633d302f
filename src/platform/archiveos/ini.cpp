#include "ini.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "files.h"

namespace archiveos {

namespace {
std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

bool sameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string flatten(std::string s)
{
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return s;
}
} // namespace

void IniDocument::parse(const std::string& text)
{
    m_lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        Line line;
        line.text = text.substr(start, end - start);
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        std::string t = trim(line.text);
        if (!t.empty() && t[0] == '[') {
            size_t close = t.find(']');
            line.kind = Line::Header;
            line.section = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else if (!t.empty() && t[0] != ';') {
            size_t eq = t.find('=');
            if (eq != std::string::npos) {
                line.kind = Line::Key;
                line.key = trim(t.substr(0, eq));
                line.value = trim(t.substr(eq + 1));
                if (line.value.size() >= 2 && (line.value[0] == '"' || line.value[0] == '\'') &&
                    line.value.back() == line.value[0])
                    line.value = line.value.substr(1, line.value.size() - 2);
            }
        }
        m_lines.push_back(std::move(line));
        start = end + 1;
    }
}

std::string IniDocument::serialize() const
{
    std::string out;
    for (const Line& line : m_lines) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

bool IniDocument::get(const std::string& section, const std::string& key, std::string& value) const
{
    bool inSection = false;
    for (const Line& line : m_lines) {
        if (line.kind == Line::Header)
            inSection = sameNoCase(line.section, section);
        else if (inSection && line.kind == Line::Key && sameNoCase(line.key, key)) {
            value = line.value;
            return true;
        }
    }
    return false;
}

void IniDocument::set(const std::string& rawSection, const std::string& rawKey, const std::string& rawValue)
{
    const std::string section = flatten(rawSection), key = flatten(rawKey), value = flatten(rawValue);
    Line entry;
    entry.kind = Line::Key;
    entry.key = trim(key);
    entry.value = value;
    entry.text = entry.key + "=" + value;
    bool inSection = false;
    size_t insertAt = std::string::npos;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        if (line.kind == Line::Header) {
            if (inSection)
                break;
            inSection = sameNoCase(line.section, section);
            if (inSection)
                insertAt = i + 1;
        } else if (inSection) {
            if (line.kind == Line::Key && sameNoCase(line.key, entry.key)) {
                line = entry;
                return;
            }
            if (line.kind == Line::Key)
                insertAt = i + 1;
        }
    }
    if (insertAt == std::string::npos) {
        Line header;
        header.kind = Line::Header;
        header.section = section;
        header.text = "[" + section + "]";
        m_lines.push_back(header);
        m_lines.push_back(entry);
        return;
    }
    m_lines.insert(m_lines.begin() + long(insertAt), entry);
}

int64_t parseLeadingInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (v > (INT64_MAX - 9) / 10)
            break;
        v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}

int32_t iniReadInt(const std::string& file, const std::string& section, const std::string& key, int32_t def)
{
    std::string content, value;
    if (!readWholeFile(file, content))
        return def;
    IniDocument doc;
    doc.parse(content);
    if (!doc.get(section, key, value))
        return def;
    return int32_t(parseLeadingInt(value));
}

std::string iniReadString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def, size_t maxChars)
{
    std::string content, value = def;
    if (readWholeFile(file, content)) {
        IniDocument doc;
        doc.parse(content);
        doc.get(section, key, value);
    }
    if (maxChars > 0 && value.size() > maxChars - 1)
        value.resize(maxChars - 1);
    return value;
}

bool iniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value)
{
    std::string content;
    readWholeFile(file, content);
    IniDocument doc;
    doc.parse(content);
    doc.set(section, key, value);
    return replaceFile(file, doc.serialize());
}

bool iniWriteInt(const std::string& file, const std::string& section, const std::string& key, int32_t value)
{
    return iniWriteString(file, section, key, std::to_string(value));
}

} // namespace archiveos
