#include "quserex.h"

#include "qassert.h"

namespace {
constexpr int kQuarterHoursPerWeek = 7 * 96;
}

QUserEx::QUserEx(const QUserData& record, QUserGroup* group, QUserClock clock)
    : m_record(record)
    , m_group(group)
    , m_timeAccess(kQuarterHoursPerWeek, true)
    , m_clock(clock ? std::move(clock) : QUserClock([] { return QDateTime::currentDateTime(); }))
{
    Q_ASSERTL(m_group);
    if (m_group)
        m_group->addRef();
    m_record.passwordMd5.clear();
    for (qint32 address : record.ipList)
        m_addresses.append(dottedAddress(address));
    // The list's flags from bit 0 on; what a short list leaves out stays allowed.
    const QList<bool>& timeMask = record.timeAccess;
    const QBitArray& array = m_timeAccess;
    Q_ASSERTL(timeMask.isEmpty() || timeMask.size() == array.size());
    for (int i = 0; i < timeMask.size() && i < kQuarterHoursPerWeek; ++i)
        m_timeAccess.setBit(i, timeMask[i]);
    for (const QUserAuxItem& item : record.data)
        m_data.insert(item.id, item.value);
}

QUserEx::~QUserEx()
{
    if (m_group)
        m_group->release();
}

bool QUserEx::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfUserEx, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

QString QUserEx::name() const
{
    const auto it = m_data.constFind(QStringLiteral("name"));
    return it != m_data.constEnd() ? *it : m_record.login;
}

bool QUserEx::hasAccess(const QString& deviceId) const { return m_group && m_group->device(deviceId)->hasAccess(); }

bool QUserEx::isAdmin(const QString& deviceId) const { return m_group && m_group->device(deviceId)->isAdmin(); }

bool QUserEx::hasRightByIndex(const QString& deviceId, int typeIndex, int channel) const
{
    return m_group && m_group->device(deviceId)->hasRightByIndex(typeIndex, channel);
}

bool QUserEx::hasRight(const QString& deviceId, const QString& rightName, int channel) const
{
    return m_group && m_group->device(deviceId)->hasRight(rightName, channel);
}

bool QUserEx::isAddressAllowed(const QString& address) const
{
    return m_addresses.isEmpty() || address.isEmpty() || m_addresses.contains(address);
}

bool QUserEx::isTimeAllowed() const
{
    if (m_timeAccess.size() != kQuarterHoursPerWeek)
        return false;
    const QDateTime now = m_clock();
    const int day = now.date().dayOfWeek(); // Monday 1 to Sunday 7
    const QTime time = now.time();
    return m_timeAccess.testBit((day - 1) * 96 + time.hour() * 4 + time.minute() / 15);
}

QString QUserEx::dottedAddress(qint32 address)
{
    const quint32 value = quint32(address);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xff)
        .arg((value >> 8) & 0xff)
        .arg(value & 0xff);
}

bool createUser(const QUserData& user, const QUserGroupData& group, QUserEx** out, QUserClock clock)
{
    if (!out)
        return false;
    QUserGroup* made = new QUserGroup(group);
    QUserEx* result = new QUserEx(user, made, std::move(clock));
    result->addRef();
    *out = result;
    return true;
}

bool createUserObjects(const QUserData& user, const QUserGroupData& group, QUserEx** out, QUserClock clock)
{
    return createUser(user, group, out, std::move(clock));
}
