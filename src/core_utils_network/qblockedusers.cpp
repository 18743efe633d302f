#include "qblockedusers.h"

#include "interfaces/ifsettings.h"
#include "qassert.h"

#include <QtCore/QDateTime>
#include <QtCore/QVariantList>

namespace {

const QString kLogins = QStringLiteral("blockedLogins");
const QString kAddresses = QStringLiteral("blockedAddresses");
const QString kEndTimes = QStringLiteral("blockedEndTimes");

} // namespace

QBlockedUsers::QBlockedUsers(IfSettings* settings, Clock clock)
    : m_settings(settings)
    , m_clock(std::move(clock))
{
    Q_ASSERTL(settings);
    if (m_settings)
        m_settings->addRef();
    load();
}

QBlockedUsers::~QBlockedUsers()
{
    if (m_settings)
        m_settings->release();
}

qint64 QBlockedUsers::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

QString QBlockedUsers::plainAddress(const QString& address)
{
    static const QString prefix = QStringLiteral("::ffff:");
    if (address.startsWith(prefix, Qt::CaseInsensitive) && address.indexOf(QLatin1Char('.')) > 0)
        return address.mid(prefix.size());
    return address;
}

void QBlockedUsers::load()
{
    m_list.clear();
    if (!m_settings)
        return;
    const QVariantList logins = m_settings->value(kLogins).toList();
    const QVariantList addresses = m_settings->value(kAddresses).toList();
    const QVariantList endTimes = m_settings->value(kEndTimes).toList();
    if (!Q_ASSERTL(logins.size() == addresses.size() && logins.size() == endTimes.size()))
        return;
    const qint64 current = now();
    for (int k = 0; k < logins.size(); ++k) {
        QNetBlockedUser blockade;
        blockade.login = logins.at(k).toString();
        blockade.address = plainAddress(addresses.at(k).toString());
        blockade.blockEndTime = endTimes.at(k).toLongLong();
        if (blockade.blockEndTime > current)
            m_list.append(blockade);
    }
}

void QBlockedUsers::save()
{
    if (!m_settings)
        return;
    const qint64 current = now();
    QVariantList logins, addresses, endTimes;
    for (const QNetBlockedUser& blockade : qAsConst(m_list)) {
        if (blockade.blockEndTime <= current)
            continue;
        logins.append(blockade.login);
        addresses.append(blockade.address);
        endTimes.append(blockade.blockEndTime);
    }
    m_settings->setValue(kLogins, logins);
    m_settings->setValue(kAddresses, addresses);
    m_settings->setValue(kEndTimes, endTimes);
    m_settings->sync();
}

bool QBlockedUsers::isBlocked(const QString& login, const QString& address)
{
    if (!Q_ASSERTL(!login.isEmpty() || !address.isEmpty()))
        return false;
    const QString plain = plainAddress(address);
    const qint64 current = now();
    const int before = m_list.size();
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                     [current](const QNetBlockedUser& b) { return b.blockEndTime < current; }),
        m_list.end());
    if (m_list.size() != before)
        save();
    for (const QNetBlockedUser& b : qAsConst(m_list)) {
        if ((b.login.isEmpty() || b.login == login) && (b.address.isEmpty() || b.address == plain)
            && b.blockEndTime > current)
            return true;
    }
    return false;
}

bool QBlockedUsers::block(const QNetBlockedUser& blockade)
{
    if (blockade.login.isEmpty() && blockade.address.isEmpty())
        return false;
    if (blockade.blockEndTime <= now())
        return false;
    const QString plain = plainAddress(blockade.address);
    bool found = false;
    for (QNetBlockedUser& b : m_list) {
        if (b.login == blockade.login && b.address == plain) {
            b.blockEndTime = blockade.blockEndTime;
            found = true;
            break;
        }
    }
    if (!found) {
        QNetBlockedUser added = blockade;
        added.address = plain;
        m_list.append(added);
    }
    save();
    return true;
}

bool QBlockedUsers::unblock(const QString& login, const QString& address)
{
    const QString plain = plainAddress(address);
    for (int k = 0; k < m_list.size(); ++k) {
        if (m_list.at(k).login == login && m_list.at(k).address == plain) {
            m_list.removeAt(k);
            save();
            return true;
        }
    }
    return false;
}

QList<QNetBlockedUser> QBlockedUsers::blockedList()
{
    const qint64 current = now();
    QList<QNetBlockedUser> live;
    for (const QNetBlockedUser& b : qAsConst(m_list))
        if (b.blockEndTime > current)
            live.append(b);
    if (live.size() < m_list.size()) {
        m_list = live;
        save();
    }
    return live;
}
