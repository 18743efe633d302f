#pragma once
#include "general/qcmdservermessages.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>

class IfSettings;

// The command server's blockades: a login, an address, or a login from one address, refused until an
// end time. Kept in a settings group so that they survive a restart; works in memory without one.
class QBlockedUsers
{
public:
    using Clock = std::function<qint64()>;

    // The clock gives milliseconds since the epoch; the wall clock when empty.
    explicit QBlockedUsers(IfSettings* settings, Clock clock = Clock());
    ~QBlockedUsers();
    QBlockedUsers(const QBlockedUsers&) = delete;
    QBlockedUsers& operator=(const QBlockedUsers&) = delete;

    bool isBlocked(const QString& login, const QString& address);
    bool block(const QNetBlockedUser& blockade);
    bool unblock(const QString& login, const QString& address);
    QList<QNetBlockedUser> blockedList();

    // An IPv4 peer seen through an IPv6 listener, "::ffff:a.b.c.d", is compared as "a.b.c.d".
    static QString plainAddress(const QString& address);

private:
    qint64 now() const;
    void load();
    void save();

    IfSettings* m_settings = nullptr;
    Clock m_clock;
    QList<QNetBlockedUser> m_list;
};
