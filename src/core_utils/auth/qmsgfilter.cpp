#include "auth/qmsgfilter.h"

#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"

QMsgFilter::QMsgFilter(const QString& channelId, const QString& right)
    : m_right(right)
{
    Q_ASSERTL(!channelId.isEmpty());
    const QChannelInfo info(channelId);
    m_valid = Q_ASSERTL(info.isValid());
    m_device = info.device;
    m_channelType = info.type;
    m_channelNumber = info.number;
}

QMsgFilter::QMsgFilter(const QString& device, const QString& type, int number, const QString& right)
    : m_device(device)
    , m_channelType(type)
    , m_channelNumber(number)
    , m_right(right)
    , m_valid(Q_ASSERTL(!device.isEmpty()))
{
}

bool QMsgFilter::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfMsgFilter, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QMsgFilter::filter(IfUnknownObject* user, void*, IfMsg* message, IfMsg** out)
{
    if (!user || !m_valid)
        return false;
    IfUserEx* rawUser = nullptr;
    if (!user->queryInterface(IfUserEx::IID, reinterpret_cast<void**>(&rawUser)) || !rawUser)
        return false;
    const QIfPtr<IfUserEx> userEx = QIfPtr<IfUserEx>::adopt(rawUser);

    const bool channelRight = m_channelType.isEmpty()
        ? userEx->isAdmin(m_device) || userEx->hasRight(m_device, m_channelType, m_channelNumber)
        : userEx->hasRight(m_device, m_channelType, m_channelNumber);
    if (!channelRight)
        return false;
    if (!m_right.isEmpty() && !userEx->hasRight(m_device, m_right, -1))
        return false;
    if (!out || !message)
        return false;
    message->addRef();
    *out = message;
    return true;
}
