#pragma once

#include <functional>
#include <memory>

class IfIoManager;
class IfKolsExportAviProgress;
class IfObjectProxy;
class IfTaskScheduler;
class QCoreCallback;

// The progress of a running export, asked for without blocking the GUI thread: one request at a
// time, sent from a tick of its dialog's poll timer and answered when the answer arrives on the GUI
// thread. A request unanswered for the timeout is dropped and the next tick asks again. Its answer
// is cut off first when the poll is dropped or goes, so nothing is touched after its dialog goes.
class QExportProgressPoll
{
public:
    static constexpr int DefaultTimeout = 60000;

    // progressed hears each successful answer's percentage.
    QExportProgressPoll(IfTaskScheduler* guiThread, std::function<void(int percent)> progressed);
    ~QExportProgressPoll();
    QExportProgressPoll(const QExportProgressPoll&) = delete;
    QExportProgressPoll& operator=(const QExportProgressPoll&) = delete;

    // One tick, intervalMs after the last: sends a request on proxy unless one is out; one out for
    // timeoutMs is dropped first.
    void tick(IfIoManager* messages, IfObjectProxy* proxy, int intervalMs, int timeoutMs = DefaultTimeout);
    // The request out, if any, is cancelled and its answer not heard.
    void drop();

    bool isPending() const { return m_request != nullptr; }
    // Requests sent since construction.
    int sent() const { return m_sent; }

private:
    void answered();

    std::unique_ptr<QCoreCallback> m_callbacks;
    std::function<void(int)> m_progressed;
    IfKolsExportAviProgress* m_request = nullptr;
    int m_ticks = 0;
    int m_sent = 0;
};
