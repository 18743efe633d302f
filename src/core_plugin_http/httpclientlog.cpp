#include "httpclientlog.h"

#include "httploginthrottle.h"
#include "ifapplog.h"

HttpClientLog::HttpClientLog(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&HttpLoginThrottle::steadyMsec))
{
}

void HttpClientLog::info(HttpClientLog* count, IfAppLog* log, const QString& client, const QString& text,
    const QString& source, const QString& category)
{
    if (count)
        count->write(log, false, client, text, source, category);
    else if (log)
        log->info(text, source, category);
}

void HttpClientLog::warning(HttpClientLog* count, IfAppLog* log, const QString& client, const QString& text,
    const QString& source, const QString& category)
{
    if (count)
        count->write(log, true, client, text, source, category);
    else if (log)
        log->warning(text, source, category);
}

HttpClientLog::Budget* HttpClientLog::budget(const QString& client, qint64 now)
{
    const auto it = m_clients.find(client);
    if (it != m_clients.end())
        return &it.value();
    if (m_clients.size() >= MaxClients) {
        // A client whose window has ended with nothing left to say is only a count of zero.
        for (auto i = m_clients.begin(); i != m_clients.end();) {
            if (now - i->windowStart >= WindowMsec && i->dropped == 0)
                i = m_clients.erase(i);
            else
                ++i;
        }
        if (m_clients.size() >= MaxClients)
            return &m_others;
    }
    Budget& fresh = m_clients[client];
    fresh.windowStart = now;
    return &fresh;
}

void HttpClientLog::write(IfAppLog* log, bool warning, const QString& client, const QString& text,
    const QString& source, const QString& category)
{
    if (!log)
        return;
    const qint64 now = m_clock();
    int dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Budget* b = budget(client, now);
        if (now - b->windowStart >= WindowMsec) {
            dropped = b->dropped;
            *b = Budget();
            b->windowStart = now;
        }
        if (b->lines >= LinesPerWindow || (b->lines > 0 && b->chars + text.size() > CharsPerWindow)) {
            ++b->dropped;
            return;
        }
        ++b->lines;
        b->chars += text.size();
    }
    if (dropped > 0) {
        log->warning(QStringLiteral("%1 lines of the client %2 were not written: more than %3 lines or %4 "
                                    "characters in %5 seconds")
                         .arg(dropped)
                         .arg(client)
                         .arg(LinesPerWindow)
                         .arg(CharsPerWindow)
                         .arg(WindowMsec / 1000),
            QStringLiteral("Http server"), QStringLiteral("Core"));
    }
    if (warning)
        log->warning(text, source, category);
    else
        log->info(text, source, category);
}
