// The media files that recorders hold open for writing, by path.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace strongbox {

// Unlinking or renaming a file on Linux does not stop the writes of its open handle: the bytes go on
// into a file no one can read (and a deleted file keeps its space until closed, so a cleanup that
// measures free space would go on deleting). Free-space cleanup and recycling pass these files by.
class CArchWritingFiles {
public:
    void Add(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_paths.insert(path);
    }
    void Remove(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_paths.find(path);
        if (it != m_paths.end())
            m_paths.erase(it);
    }
    std::vector<std::string> Paths()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::vector<std::string>(m_paths.begin(), m_paths.end());
    }
    bool Contains(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_paths.count(path) > 0;
    }

private:
    std::mutex m_lock;
    std::multiset<std::string> m_paths;
};

} // namespace strongbox
