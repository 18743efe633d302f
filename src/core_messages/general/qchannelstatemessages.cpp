#include "qchannelstatemessages.h"

#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("general_messages")

Q_DEFINE_RECORD(QInitObjectStateData)
Q_DEFINE_RECORD(QChannelStateNotifyData)

Q_DEFINE_MSG(InitObjectStateMsg)
Q_DEFINE_MSG(ChannelStateNotify)

QIfPtr<IfInitObjectStateMsg> createInitObjectStateMsg(qint32 flags)
{
    QIfPtr<IfInitObjectStateMsg> msg(new QInitObjectStateMsg(nullptr));
    msg->data().flags = flags;
    return msg;
}

QByteArray qGuidToRfc4122(const QGuid& iid)
{
    QByteArray out(16, '\0');
    out[0] = char(iid.data1 >> 24);
    out[1] = char(iid.data1 >> 16);
    out[2] = char(iid.data1 >> 8);
    out[3] = char(iid.data1);
    out[4] = char(iid.data2 >> 8);
    out[5] = char(iid.data2);
    out[6] = char(iid.data3 >> 8);
    out[7] = char(iid.data3);
    for (int k = 0; k < 8; ++k)
        out[8 + k] = char(iid.data4[k]);
    return out;
}

QGuid qGuidFromRfc4122(const QByteArray& bytes)
{
    if (bytes.size() != 16)
        return QGuid();
    const auto b = [&](int i) { return uint32_t(uint8_t(bytes[i])); };
    QGuid g;
    g.data1 = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    g.data2 = uint16_t(b(4) << 8 | b(5));
    g.data3 = uint16_t(b(6) << 8 | b(7));
    for (int k = 0; k < 8; ++k)
        g.data4[k] = uint8_t(b(8 + k));
    return g;
}

void registerChannelStateMessages(IfIoManager* manager)
{
    qRegisterMessages<QInitObjectStateMsg, QChannelStateNotify>(manager);
}
