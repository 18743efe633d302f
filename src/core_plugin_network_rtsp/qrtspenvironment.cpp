#include "qrtspenvironment.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "texts/qstringhelpers.h"

QRtspEnvironment::QRtspEnvironment(rtsp::TaskScheduler& scheduler, IfApp* app)
    : rtsp::UsageEnvironment(scheduler)
    , m_app(app)
{
}

void QRtspEnvironment::writeLine(const QByteArray& line)
{
    if (IfAppLog* log = m_app ? m_app->log() : nullptr)
        // A camera's bytes: its UTF-8 kept, every other byte written out, so the log stays UTF-8.
        log->info(QStringHelpers::wireText(line), QStringLiteral("Rtsp"), QStringLiteral("Core"));
}
