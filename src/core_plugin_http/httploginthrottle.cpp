#include "httploginthrottle.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <tuple>
#include <vector>

HttpLoginThrottle::HttpLoginThrottle(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&HttpLoginThrottle::steadyMsec))
{
}

qint64 HttpLoginThrottle::steadyMsec()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

QString HttpLoginThrottle::key(const QString& address, const QString& login)
{
    // A line feed cannot occur in an address, so the pair is unambiguous.
    return address + QLatin1Char('\n') + login;
}

qint64 HttpLoginThrottle::delay(const QString& address, const QString& login) const
{
    const qint64 now = m_clock();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.constFind(key(address, login));
    if (it == m_entries.constEnd())
        return m_fullUntil > now ? m_fullUntil - now : 0;
    if (it->blockedUntil <= now)
        return 0;
    return it->blockedUntil - now;
}

void HttpLoginThrottle::failed(const QString& address, const QString& login)
{
    const qint64 now = m_clock();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fullUntil > now && !m_entries.contains(key(address, login)))
        return;
    Entry& entry = m_entries[key(address, login)];
    entry.failures = std::min(entry.failures + 1, 1000);
    entry.last = now;
    if (entry.failures >= FreeFailures) {
        const int doublings = std::min(entry.failures - FreeFailures, 16);
        entry.blockedUntil = now + std::min(BaseDelayMsec << doublings, MaxDelayMsec);
    }
    if (m_entries.size() > MaxEntries)
        prune(now);
}

void HttpLoginThrottle::succeeded(const QString& address, const QString& login)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.remove(key(address, login));
}

int HttpLoginThrottle::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

void HttpLoginThrottle::prune(qint64 now)
{
    // Pairs that have been quiet for longer than the longest delay carry no block any more.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (now - it->last > MaxDelayMsec && it->blockedUntil <= now)
            it = m_entries.erase(it);
        else
            ++it;
    }
    if (m_entries.size() <= MaxEntries)
        return;
    // A pair in its block is never forgotten for others' failures, or a flood of new names would
    // give the guessed one its free tries back; the fewest failures go first, then the quietest.
    std::vector<std::tuple<int, qint64, QString>> unblocked;
    qint64 firstFree = 0;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->blockedUntil > now)
            firstFree = firstFree == 0 ? it->blockedUntil : std::min(firstFree, it->blockedUntil);
        else
            unblocked.emplace_back(it->failures, it->last, it.key());
    }
    std::sort(unblocked.begin(), unblocked.end());
    const int excess = m_entries.size() - MaxEntries;
    for (int i = 0; i < excess && i < int(unblocked.size()); ++i)
        m_entries.remove(std::get<2>(unblocked[size_t(i)]));
    // Every kept pair is blocked: until the first block ends no new pair could be counted, so no
    // new pair is checked either.
    if (excess >= int(unblocked.size()))
        m_fullUntil = firstFree;
}

HttpLoginThrottle* HttpLoginThrottle::shared()
{
    static HttpLoginThrottle throttle;
    return &throttle;
}
