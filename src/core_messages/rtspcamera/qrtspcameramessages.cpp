#include "qrtspcameramessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("rtsp_messages")

Q_DEFINE_RECORD(QRtspStreamConfig)
Q_DEFINE_RECORD(QRtspCameraConfig)
Q_DEFINE_RECORD(QRtspAddCameraReq)
Q_DEFINE_RECORD(QRtspAddCameraRes)
Q_DEFINE_RECORD(QRtspGetConfigReq)
Q_DEFINE_RECORD(QRtspGetConfigRes)
Q_DEFINE_RECORD(QRtspSetConfigReq)
Q_DEFINE_RECORD(QRtspSetConfigRes)

Q_DEFINE_CMD(RtspAddCamera, 0)
Q_DEFINE_CMD(RtspGetConfig, 0)
Q_DEFINE_CMD(RtspSetConfig, 0)

void registerRtspCameraMessages(IfIoManager* manager)
{
    qRegisterMessages<QRtspAddCamera, QRtspSetConfig, QRtspGetConfig>(manager);
}
