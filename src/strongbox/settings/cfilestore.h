#pragma once

// The registry of this system: one folder per key under $XDG_CONFIG_HOME/strongbox (else
// ~/.config/strongbox), the key path with "\" as "/", and in it one file "values" of typed values.
// Folders are made 0700 and the file 0600. The file is a journal: a change appends one line under
// an exclusive flock of the key folder, and the file is compacted (written to a temporary file and
// renamed) once it holds many stale lines; readers see every complete line, so one process reads
// what another wrote. Value names are compared without case, as registry names are.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace strongbox {

enum RegType : uint32_t { RegString = 1, RegBinary = 3, RegDword = 4, RegQword = 11 };

class CFileStore {
public:
    struct Value {
        std::string name;
        uint32_t type = RegBinary;
        std::string data;
        uint64_t order = 0; // insertion order, for enumeration
    };

    static std::string rootFolder();
    // The folder of a key: root + components of `key` split at "\" or "/" (empty, "." and ".." dropped).
    static std::string keyFolder(const std::string& key);

    // Opens (creating when needed) the key; false when its folder cannot be made.
    bool open(const std::string& key);
    void close();
    bool isOpen() const { return !m_folder.empty(); }

    bool get(const std::string& name, Value& value);
    bool set(const std::string& name, uint32_t type, const std::string& data);
    bool remove(const std::string& name);
    bool nameAt(uint32_t index, std::string& name);

    // Applies journal text to `values`; returns the bytes of complete lines consumed.
    static size_t apply(const std::string& text, std::map<std::string, Value>& values, uint64_t& order);
    static std::string lineForSet(const std::string& name, uint32_t type, const std::string& data);
    static std::string lineForRemove(const std::string& name);

private:
    bool refresh();
    bool append(const std::string& line);
    void compactIfStale();
    std::string file() const { return m_folder + "/values"; }

    std::string m_folder;
    std::map<std::string, Value> m_values; // by lower-case name
    uint64_t m_order = 0;
    uint64_t m_ino = 0;
    uint64_t m_consumed = 0; // bytes of the file applied so far
    size_t m_lines = 0;
    std::vector<std::string> m_names; // enumeration snapshot
    bool m_namesDirty = true;
};

} // namespace strongbox
