#include "qloginbackoff.h"

#include "qblockedusers.h"

QLoginBackoff::QLoginBackoff(qint64 firstDelayMsec, qint64 maxDelayMsec)
    : m_firstDelay(qMax<qint64>(1, firstDelayMsec))
    , m_maxDelay(qMax(m_firstDelay, maxDelayMsec))
{
}

QString QLoginBackoff::addressKey(const QString& address)
{
    return QStringLiteral("A:") + QBlockedUsers::plainAddress(address);
}

bool QLoginBackoff::isDelayed(const QString& login, const QString& address, qint64 now) const
{
    if (!login.isEmpty()) {
        const auto it = m_entries.constFind(loginKey(login));
        if (it != m_entries.constEnd() && now < it->until)
            return true;
    }
    if (!address.isEmpty()) {
        const auto it = m_entries.constFind(addressKey(address));
        if (it != m_entries.constEnd() && now < it->until)
            return true;
    }
    return false;
}

void QLoginBackoff::fail(const QString& key, qint64 now)
{
    Entry& entry = m_entries[key];
    entry.failures = qMin(entry.failures + 1, 30);
    qint64 delay = m_firstDelay;
    for (int k = 1; k < entry.failures && delay < m_maxDelay; ++k)
        delay *= 2;
    entry.until = now + qMin(delay, m_maxDelay);
}

void QLoginBackoff::failed(const QString& login, const QString& address, qint64 now)
{
    if (!login.isEmpty())
        fail(loginKey(login), now);
    if (!address.isEmpty())
        fail(addressKey(address), now);
}

void QLoginBackoff::succeeded(const QString& login, const QString& address)
{
    if (!login.isEmpty())
        m_entries.remove(loginKey(login));
    if (!address.isEmpty())
        m_entries.remove(addressKey(address));
}

void QLoginBackoff::prune(qint64 now)
{
    // An entry is forgotten once its delay has been over for as long as the ceiling.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->until + m_maxDelay < now)
            it = m_entries.erase(it);
        else
            ++it;
    }
}
