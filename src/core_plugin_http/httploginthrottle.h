#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <mutex>

// Slows down password guessing on the HTTP API: after a few failed logins from one address for one
// login name, further attempts of that pair are refused unchecked for a delay that doubles with every
// failure. A successful login clears the pair. Any thread.
class HttpLoginThrottle
{
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr int FreeFailures = 3;
    static constexpr qint64 BaseDelayMsec = 1000;
    static constexpr qint64 MaxDelayMsec = 60000;
    // Pairs kept at most; of those not in their block the fewest failures and then the quietest are
    // forgotten first. Pairs in their block are kept; while they alone fill the table, pairs not in
    // it wait for the first of their blocks to end.
    static constexpr int MaxEntries = 4096;

    // Without a clock the steady clock of the process.
    explicit HttpLoginThrottle(Clock clock = Clock());
    // Milliseconds since the process first asked (the server's counts without a clock of their own).
    static qint64 steadyMsec();

    // Milliseconds the pair must still wait before its credentials are checked again; 0 when they may
    // be checked now.
    qint64 delay(const QString& address, const QString& login) const;
    void failed(const QString& address, const QString& login);
    void succeeded(const QString& address, const QString& login);
    int count() const;

    // The one the request handlers use.
    static HttpLoginThrottle* shared();

private:
    struct Entry
    {
        int failures = 0;
        qint64 last = 0;
        qint64 blockedUntil = 0;
    };
    static QString key(const QString& address, const QString& login);
    void prune(qint64 now);

    Clock m_clock;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    qint64 m_fullUntil = 0;
};
