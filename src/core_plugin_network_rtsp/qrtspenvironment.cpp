#include "qrtspenvironment.h"

#include "ifapp.h"
#include "ifapplog.h"

QRtspEnvironment::QRtspEnvironment(rtsp::TaskScheduler& scheduler, IfApp* app)
    : rtsp::UsageEnvironment(scheduler)
    , m_app(app)
{
}

void QRtspEnvironment::writeLine(const QByteArray& line)
{
    if (IfAppLog* log = m_app ? m_app->log() : nullptr)
        log->info(QString::fromLatin1(line), QStringLiteral("Rtsp"), QStringLiteral("Core"));
}
