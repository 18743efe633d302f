#include "config/qdvrconfigmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

#include <QtCore/QCoreApplication>

Q_RECORD_FAMILY("dvr_config_messages")

Q_DEFINE_RECORD(QDvrConfigStatus)
Q_DEFINE_RECORD(QDvrConfigGetUpdateHourReq)
Q_DEFINE_RECORD(QDvrConfigGetUpdateHourRes)
Q_DEFINE_RECORD(QDvrConfigSetUpdateHourReq)
Q_DEFINE_RECORD(QDvrConfigSetUpdateHourRes)
Q_DEFINE_RECORD(QDvrConfigGetUpdateStatusReq)
Q_DEFINE_RECORD(QDvrConfigGetUpdateStatusRes)
Q_DEFINE_RECORD(QDvrConfigUpdateDvrsReq)
Q_DEFINE_RECORD(QDvrConfigUpdateDvrsRes)

Q_DEFINE_CMD(DvrConfigGetUpdateHour, 0)
Q_DEFINE_CMD(DvrConfigSetUpdateHour, 0)
Q_DEFINE_CMD(DvrConfigGetUpdateStatus, 0)
Q_DEFINE_CMD(DvrConfigUpdateDvrs, 0)

namespace {

struct StatusRow
{
    const char* text;
    const char* icon;
};

const StatusRow kStatusRows[] = {
    { QT_TRANSLATE_NOOP("QDvrConfigurationManagerView", "Updated"), "ok" },
    { QT_TRANSLATE_NOOP("QDvrConfigurationManagerView", "Error"), "error" },
    { QT_TRANSLATE_NOOP("QDvrConfigurationManagerView", "Running..."), "sync" },
    { QT_TRANSLATE_NOOP("QDvrConfigurationManagerView", "(not apply)"), "empty" },
    { QT_TRANSLATE_NOOP("QDvrConfigurationManagerView", "New"), "add" },
    { QT_TRANSLATE_NOOP("QDvrConfigurationManagerView", "Waiting in queue ..."), "scheduler" },
};

const StatusRow* statusRow(qint32 status)
{
    if (status < 0 || status >= qint32(sizeof(kStatusRows) / sizeof(kStatusRows[0])))
        return nullptr;
    return &kStatusRows[status];
}

} // namespace

QString dvrConfigStatusText(qint32 status)
{
    const StatusRow* row = statusRow(status);
    return row ? QString::fromLatin1(row->text) : QString();
}

QString dvrConfigStatusIcon(qint32 status)
{
    const StatusRow* row = statusRow(status);
    return row ? QString::fromLatin1(row->icon) : QString();
}

void registerDvrConfigMessages(IfIoManager* manager)
{
    qRegisterMessages<QDvrConfigGetUpdateHour, QDvrConfigSetUpdateHour, QDvrConfigGetUpdateStatus,
        QDvrConfigUpdateDvrs>(manager);
}
