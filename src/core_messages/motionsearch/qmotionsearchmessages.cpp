#include "qmotionsearchmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("motion_search_messages")

// A whole-record read without the acceptance of a body that ends between two fields.
#define Q_DEFINE_MOTION_RECORD(T)                                                                            \
    qint64 binSize(const T& record) { return QRecordCodec::recordBinSize(record); }                          \
    bool qBinWrite(QBinIoWriter& w, const T& record) { return QRecordCodec::recordBinWrite(w, record); }     \
    bool qBinReadField(QBinIoReader& r, T& record) { return QRecordCodec::recordBinRead(r, record); }        \
    bool qBinRead(QBinIoReader& r, T& record) { return QRecordCodec::recordBinRead(r, record); }             \
    Q_DEFINE_RECORD_XML(T)                                                                                   \
    Q_DEFINE_RECORD_JSON_WRITE(T)                                                                            \
    Q_DEFINE_RECORD_JSON_READ(T)

Q_DEFINE_MOTION_RECORD(QMotionSearchStartReq)
Q_DEFINE_MOTION_RECORD(QMotionSearchStartRes)
Q_DEFINE_MOTION_RECORD(QMotionSearchCancelReq)
Q_DEFINE_MOTION_RECORD(QMotionSearchCancelRes)
Q_DEFINE_MOTION_RECORD(QMotionSearchGetStateReq)
Q_DEFINE_MOTION_RECORD(QMotionSearchResult)
Q_DEFINE_MOTION_RECORD(QMotionSearchGetStateRes)
Q_DEFINE_MOTION_RECORD(QMotionSearchAddMetaChannelReq)
Q_DEFINE_MOTION_RECORD(QMotionSearchAddMetaChannelRes)
Q_DEFINE_MOTION_RECORD(QMotionSearchDelMetaChannelReq)
Q_DEFINE_MOTION_RECORD(QMotionSearchDelMetaChannelRes)
Q_DEFINE_MOTION_RECORD(QMotionSearchGetMetaChannelsReq)
Q_DEFINE_MOTION_RECORD(QMotionSearchGetMetaChannelsRes)
Q_DEFINE_MOTION_RECORD(QMotionSearchMetaData)

Q_DEFINE_MSG(MotionSearchMetaMsg)
Q_DEFINE_CMD(MotionSearchStart, 0)
Q_DEFINE_CMD(MotionSearchCancel, 0)
Q_DEFINE_CMD(MotionSearchGetState, 0)
Q_DEFINE_CMD(MotionSearchAddMetaChannel, 0)
Q_DEFINE_CMD(MotionSearchDelMetaChannel, 0)
Q_DEFINE_CMD(MotionSearchGetMetaChannels, 0)

void registerMotionSearchMessages(IfIoManager* manager)
{
    qRegisterMessages<QMotionSearchMetaMsg, QMotionSearchStart, QMotionSearchCancel, QMotionSearchGetState,
        QMotionSearchAddMetaChannel, QMotionSearchDelMetaChannel, QMotionSearchGetMetaChannels>(manager);
}

IfIoAllocator* newMotionSearchMetaAllocator() { return new QIoAllocator<QMotionSearchMetaMsg>; }
