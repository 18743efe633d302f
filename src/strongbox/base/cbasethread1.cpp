#include "cbasethread1.h"

#include <chrono>

namespace strongbox {

CBaseThread1::~CBaseThread1()
{
    if (m_thread.joinable())
        m_thread.detach(); // only reached when the owner destroys a thread it never stopped
}

bool CBaseThread1::CreateThread()
{
    try {
        m_thread = std::thread([this] { m_exitCode = InitInstance() ? Run() : ExitInstance(); });
    } catch (...) {
        return false;
    }
    return true;
}

int CBaseThread1::Run()
{
    WaitStop(-1);
    return ExitInstance();
}

bool CBaseThread1::WaitStop(int64_t ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (ms < 0)
        m_wake.wait(lock, [this] { return m_stop; });
    else
        m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
    return m_stop;
}

bool CBaseThread1::StopSignalled()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stop;
}

int CBaseThread1::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    int code = m_exitCode;
    delete this;
    return code;
}

} // namespace strongbox
