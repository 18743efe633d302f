#pragma once

#include <QtCore/QByteArray>

namespace rtsp {

class TaskScheduler;

// The diagnostics of the library on one thread: a result message of the last failure and an
// output stream whose text is handed on one complete line at a time.
class UsageEnvironment
{
public:
    explicit UsageEnvironment(TaskScheduler& scheduler);
    virtual ~UsageEnvironment();
    UsageEnvironment(const UsageEnvironment&) = delete;
    UsageEnvironment& operator=(const UsageEnvironment&) = delete;

    TaskScheduler& taskScheduler() const { return m_scheduler; }

    void setResultMsg(const QByteArray& text) { m_result = text; }
    void appendToResultMsg(const QByteArray& text) { m_result += text; }
    // The text followed by the system's description of the error number.
    void setResultErrMsg(const QByteArray& text, int error);
    const QByteArray& getResultMsg() const { return m_result; }

    virtual UsageEnvironment& operator<<(const char* text);
    virtual UsageEnvironment& operator<<(int value);
    virtual UsageEnvironment& operator<<(unsigned value);
    virtual UsageEnvironment& operator<<(double value);
    virtual UsageEnvironment& operator<<(void* pointer);

    // The unfinished line.
    QByteArray pendingLine() const { return m_line; }

protected:
    // Receives each complete line, trimmed; the default writes it as Qt information output.
    virtual void writeLine(const QByteArray& line);
    void append(const QByteArray& text);

private:
    TaskScheduler& m_scheduler;
    QByteArray m_result;
    QByteArray m_line;
};

} // namespace rtsp
