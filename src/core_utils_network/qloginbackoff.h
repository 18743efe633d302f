#pragma once
#include <QtCore/QHash>
#include <QtCore/QString>

// Slows down password guessing: after each failed login from an address, or for a login name, further
// attempts from that address or for that name are refused for a while, twice as long after every
// further failure, up to a ceiling. A success clears the name and the address.
class QLoginBackoff
{
public:
    static constexpr qint64 DefaultFirstDelay = 1000;
    static constexpr qint64 DefaultMaxDelay = 60000;

    explicit QLoginBackoff(qint64 firstDelayMsec = DefaultFirstDelay, qint64 maxDelayMsec = DefaultMaxDelay);

    // Whether an attempt now must be refused; either part may be empty.
    bool isDelayed(const QString& login, const QString& address, qint64 now) const;
    void failed(const QString& login, const QString& address, qint64 now);
    void succeeded(const QString& login, const QString& address);
    // Drops entries whose delay ended long ago, so the table does not keep every address ever seen.
    void prune(qint64 now);
    int size() const { return m_entries.size(); }

private:
    struct Entry
    {
        int failures = 0;
        qint64 until = 0;
    };
    static QString loginKey(const QString& login) { return QStringLiteral("L:") + login; }
    static QString addressKey(const QString& address);
    void fail(const QString& key, qint64 now);

    qint64 m_firstDelay;
    qint64 m_maxDelay;
    QHash<QString, Entry> m_entries;
};
