#include "qhardwarevideochannelhelper.h"

#include "qassert.h"

#include <QtCore/QtGlobal>

QHardwareVideoChannelHelper::QHardwareVideoChannelHelper(const QString& hardwareId, int hardwareChannel,
    IfApp* app, IfTaskQueue* queue, IfHardwareManager* hardwareManager)
    : QHardwareChannelHelper(hardwareId, QStringLiteral("video"), hardwareChannel, app, queue, hardwareManager)
{
    m_nameEditable = true;
}

QHardwareVideoChannelHelper::~QHardwareVideoChannelHelper() { m_videoService.reset(); }

void QHardwareVideoChannelHelper::registerHandlers()
{
    QHardwareChannelHelper::registerHandlers();
    if (!isStarted())
        return;
    m_videoService = lookup<IfVideoChannelService>();
    Q_VERIFY(m_videoService);
    // Before start binds the observer: the only moment the channel object takes a stream count.
    if (m_videoService)
        m_videoService->setStreamCount(m_streamCount);
}

void QHardwareVideoChannelHelper::releaseServices() { m_videoService.reset(); }

void QHardwareVideoChannelHelper::setStreamCount(int count)
{
    // Compared before clamping: 7 after 7 is a repeat of the clamped 4 and is applied again.
    if (count == m_streamCount)
        return;
    m_streamCount = qBound(0, count, MaxStreamCount);
    if (!isStarted())
        return;
    m_proxy.disconnect();
    Q_VERIFY(m_videoService && m_videoService->setStreamCount(m_streamCount));
    connectObserver();
    setChannelName(storedChannelName());
}

void QHardwareVideoChannelHelper::setServiceMode(int mode)
{
    if (m_videoService)
        m_videoService->setMode(mode);
}

void QHardwareVideoChannelHelper::setState(IfMsg* message, const QString& accessRight)
{
    if (m_videoService && message)
        m_videoService->setState(message, accessRight);
}

QHardwareAudioChannelHelper::QHardwareAudioChannelHelper(const QString& hardwareId, int hardwareChannel,
    IfApp* app, IfTaskQueue* queue, IfHardwareManager* hardwareManager)
    : QHardwareChannelHelper(hardwareId, QStringLiteral("audio"), hardwareChannel, app, queue, hardwareManager)
{
    m_nameEditable = true;
}

QHardwareAudioChannelHelper::~QHardwareAudioChannelHelper() { m_audioService.reset(); }

void QHardwareAudioChannelHelper::registerHandlers()
{
    QHardwareChannelHelper::registerHandlers();
    if (!isStarted())
        return;
    m_audioService = lookup<IfAudioChannelService>();
    Q_VERIFY(m_audioService);
}

void QHardwareAudioChannelHelper::releaseServices() { m_audioService.reset(); }
