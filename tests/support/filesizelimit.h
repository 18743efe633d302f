#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process may grow past bytes (RLIMIT_FSIZE, its soft limit), as
// on a full disk: a write past it fails with EFBIG (SIGXFSZ is ignored meanwhile). A limit that
// lets a first part of a write through makes Qt's INI writer end some writes short without an
// error: a limit of 1 byte fails every write, as a disk without space does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        rlimit low = m_saved;
        low.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    ~FileSizeLimit() { reset(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return m_ok; }
    // The limit as it was before.
    void reset()
    {
        if (m_active) {
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_previousHandler);
            m_active = false;
        }
    }

private:
    rlimit m_saved {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_ok = false;
    bool m_active = true;
};
