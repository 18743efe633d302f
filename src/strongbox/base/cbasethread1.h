#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace strongbox {

// Base of the library's worker threads. Run waits for the stop event; Stop signals it, joins the
// thread and destroys the object, so it must be called from another thread and the caller must
// not touch the object afterwards.
class CBaseThread1 {
public:
    CBaseThread1() = default;
    CBaseThread1(const CBaseThread1&) = delete;
    CBaseThread1& operator=(const CBaseThread1&) = delete;
    virtual ~CBaseThread1();

    bool CreateThread();
    virtual bool InitInstance() { return true; }
    virtual int Run();
    virtual int ExitInstance() { return 0; }
    virtual int Stop();

protected:
    // Waits for the stop event up to `ms` (negative: without limit); true once it is signalled.
    bool WaitStop(int64_t ms);
    bool StopSignalled();

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
    int m_exitCode = 0;
};

} // namespace strongbox
