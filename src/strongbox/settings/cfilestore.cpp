#include "cfilestore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"

namespace strongbox {

namespace {
const char kHeader[] = "strongbox-values 1\n";

std::string lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool unhex(const std::string& text, size_t from, size_t to, std::string& out)
{
    if ((to - from) % 2)
        return false;
    out.clear();
    out.reserve((to - from) / 2);
    for (size_t i = from; i < to; i += 2) {
        int v = 0;
        for (size_t k = i; k < i + 2; ++k) {
            char c = text[k];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        out += char(v);
    }
    return true;
}

// Exclusive lock of a key folder for one change.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing drops the lock
    }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};
} // namespace

std::string CFileStore::rootFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg == '/')
        base = xdg;
    else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/strongbox";
}

std::string CFileStore::keyFolder(const std::string& key)
{
    std::string folder = rootFolder();
    std::string part;
    auto flush = [&] {
        if (!part.empty() && part != "." && part != "..")
            folder += "/" + part;
        part.clear();
    };
    for (char c : key) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    return folder;
}

bool CFileStore::open(const std::string& key)
{
    close();
    std::string target = keyFolder(key);
    // Make every missing level private; existing ones are left as they are.
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = target.find('/', pos + 1);
        std::string level = target.substr(0, pos);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    m_folder = target;
    return refresh();
}

void CFileStore::close()
{
    m_folder.clear();
    m_values.clear();
    m_names.clear();
    m_namesDirty = true;
    m_ino = 0;
    m_consumed = 0;
    m_lines = 0;
    m_order = 0;
}

size_t CFileStore::apply(const std::string& text, std::map<std::string, Value>& values, uint64_t& order)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            break; // a line still being written (or torn by a crash) is not applied
        if (text[pos] == 'S' && end - pos > 2 && text[pos + 1] == ' ') {
            size_t a = text.find(' ', pos + 2);
            size_t b = a == std::string::npos ? a : text.find(' ', a + 1);
            if (b != std::string::npos && b < end) {
                Value v;
                std::string typeText = text.substr(pos + 2, a - pos - 2);
                char* stop = nullptr;
                unsigned long type = std::strtoul(typeText.c_str(), &stop, 10);
                if (!typeText.empty() && stop && *stop == 0 && unhex(text, a + 1, b, v.name) &&
                    unhex(text, b + 1, end, v.data)) {
                    v.type = uint32_t(type);
                    std::string k = lower(v.name);
                    auto it = values.find(k);
                    v.order = it == values.end() ? order++ : it->second.order;
                    values[k] = std::move(v);
                }
            }
        } else if (text[pos] == 'D' && end - pos > 2 && text[pos + 1] == ' ') {
            std::string name;
            if (unhex(text, pos + 2, end, name))
                values.erase(lower(name));
        }
        pos = end + 1;
    }
    return pos;
}

std::string CFileStore::lineForSet(const std::string& name, uint32_t type, const std::string& data)
{
    return "S " + std::to_string(type) + " " + hex(name) + " " + hex(data) + "\n";
}

std::string CFileStore::lineForRemove(const std::string& name) { return "D " + hex(name) + "\n"; }

bool CFileStore::refresh()
{
    if (m_folder.empty())
        return false;
    int fd = ::open(file().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            return false;
        if (m_ino != 0) { // removed by someone else: the key is empty now
            m_values.clear();
            m_namesDirty = true;
        }
        m_ino = 0;
        m_consumed = 0;
        m_lines = 0;
        return true;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    uint64_t from = m_consumed;
    if (uint64_t(st.st_ino) != m_ino || uint64_t(st.st_size) < m_consumed) {
        m_values.clear();
        m_order = 0;
        m_lines = 0;
        from = 0;
    }
    if (uint64_t(st.st_size) > from) {
        std::string text(size_t(st.st_size - from), '\0');
        archiveos::Handle h;
        h.fd = fd;
        h.pos = int64_t(from);
        int64_t got = archiveos::read(h, &text[0], text.size());
        text.resize(size_t(got < 0 ? 0 : got));
        size_t used = apply(text, m_values, m_order);
        m_lines += size_t(std::count(text.begin(), text.begin() + long(used), '\n'));
        from += used;
        m_namesDirty = true;
    }
    ::close(fd);
    m_ino = uint64_t(st.st_ino);
    m_consumed = from;
    return true;
}

bool CFileStore::append(const std::string& line)
{
    std::string path = file();
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st{};
    std::string text = line;
    if (fstat(fd, &st) == 0 && st.st_size == 0)
        text = kHeader + text;
    archiveos::Handle h;
    h.fd = fd;
    // O_APPEND ignores the position; one write keeps the line whole for readers.
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

void CFileStore::compactIfStale()
{
    if (m_lines < 64 || m_lines < 2 * m_values.size() + 1)
        return;
    std::vector<const Value*> ordered;
    for (const auto& kv : m_values)
        ordered.push_back(&kv.second);
    std::sort(ordered.begin(), ordered.end(), [](const Value* a, const Value* b) { return a->order < b->order; });
    std::string text = kHeader;
    for (const Value* v : ordered)
        text += lineForSet(v->name, v->type, v->data);
    if (archiveos::replaceFile(file(), text, 0600)) {
        m_ino = 0; // read the new file afresh
        m_consumed = 0;
        refresh();
    }
}

bool CFileStore::get(const std::string& name, Value& value)
{
    if (!refresh())
        return false;
    auto it = m_values.find(lower(name));
    if (it == m_values.end())
        return false;
    value = it->second;
    return true;
}

bool CFileStore::set(const std::string& name, uint32_t type, const std::string& data)
{
    if (m_folder.empty())
        return false;
    FolderLock lock(m_folder);
    if (!lock.ok() || !refresh() || !append(lineForSet(name, type, data)))
        return false;
    refresh();
    compactIfStale();
    return true;
}

bool CFileStore::remove(const std::string& name)
{
    if (m_folder.empty())
        return false;
    FolderLock lock(m_folder);
    if (!lock.ok() || !refresh() || !m_values.count(lower(name)))
        return false;
    if (!append(lineForRemove(name)))
        return false;
    refresh();
    compactIfStale();
    return true;
}

bool CFileStore::nameAt(uint32_t index, std::string& name)
{
    if (!refresh())
        return false;
    if (m_namesDirty) {
        std::vector<const Value*> ordered;
        for (const auto& kv : m_values)
            ordered.push_back(&kv.second);
        std::sort(ordered.begin(), ordered.end(), [](const Value* a, const Value* b) { return a->order < b->order; });
        m_names.clear();
        for (const Value* v : ordered)
            m_names.push_back(v->name);
        m_namesDirty = false;
    }
    if (index >= m_names.size())
        return false;
    name = m_names[index];
    return true;
}

} // namespace strongbox
