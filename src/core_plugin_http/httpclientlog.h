#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <mutex>

class IfAppLog;

// The HTTP server's log lines by client address: a client writes at most LinesPerWindow lines and
// CharsPerWindow characters a window; the lines past that are counted, and the count is a line of
// its own before the client's first line of a later window. One client's flood then cannot rotate
// the history (its own earlier requests too) out of the log files. Any thread.
class HttpClientLog
{
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr qint64 WindowMsec = 60000;
    static constexpr int LinesPerWindow = 300;
    static constexpr int CharsPerWindow = 65536;
    // Clients counted at most; past that the quiet ones are forgotten, and while all are in their
    // window the new ones share one count.
    static constexpr int MaxClients = 1024;

    // Without a clock the steady clock of the process.
    explicit HttpClientLog(Clock clock = Clock());

    // Each listener counts its own clients; without a count (null) the line is written as it is.
    static void info(HttpClientLog* count, IfAppLog* log, const QString& client, const QString& text,
        const QString& source, const QString& category);
    static void warning(HttpClientLog* count, IfAppLog* log, const QString& client, const QString& text,
        const QString& source, const QString& category);

private:
    struct Budget
    {
        qint64 windowStart = 0;
        int lines = 0;
        qint64 chars = 0;
        int dropped = 0;
    };
    void write(IfAppLog* log, bool warning, const QString& client, const QString& text, const QString& source,
        const QString& category);
    Budget* budget(const QString& client, qint64 now);

    Clock m_clock;
    std::mutex m_mutex;
    QHash<QString, Budget> m_clients;
    Budget m_others;
};
