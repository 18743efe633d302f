#include "channels/qvideoplaybackwriter.h"

#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtCore/QCoreApplication>

namespace {
// Edge-recording channels follow the camera channels of the local archive's device.
constexpr int EdgeChannelBase = 1024;
} // namespace

QVideoPlaybackWriter::QVideoPlaybackWriter(
    IfApp* app, IfArchiveStorage* archive, IfTaskQueue* queue, IfDeviceInfo* device, int cameraNumber)
    : m_app(app)
    , m_archive(archive)
    , m_device(device)
    , m_callbacks(queue)
    , m_cameraNumber(cameraNumber)
{
}

QVideoPlaybackWriter::~QVideoPlaybackWriter()
{
    m_callbacks.disconnectAll();
    m_playbackChannel.reset();
    m_writer = nullptr;
    m_device.reset();
}

QString QVideoPlaybackWriter::targetChannel() const
{
    const QString device = m_device ? m_device->id() : QString();
    return QChannelInfo(device + QStringLiteral(".localarchive"), QStringLiteral("video"),
        m_cameraNumber + EdgeChannelBase, 0)
        .name();
}

QString QVideoPlaybackWriter::targetDescription() const
{
    return QCoreApplication::translate("QVideoPlaybackWriter", "Camera %1 edge recording channel")
        .arg(m_cameraNumber + 1);
}

bool QVideoPlaybackWriter::start()
{
    m_callbacks.disconnectAll();
    m_playbackChannel.reset();
    m_writer = nullptr;
    if (!m_device || !m_app || !m_app->objects() || m_cameraNumber < 0)
        return false;
    const QString name = m_device->channelObject(QStringLiteral("videoPlayback"), m_cameraNumber, -1);
    IfPlaybackChannel* playbackChannel = nullptr;
    if (name.isEmpty() || !m_app->objects()->object(name, &playbackChannel) || !playbackChannel)
        return false;
    m_playbackChannel = QIfPtr<IfPlaybackChannel>::adopt(playbackChannel);
    openChannel();
    // A plain queued callback keeps every frame; the frame queue of a frame callback would drop a
    // backlog at the next key frame, as live viewing wants and a copy must not.
    if (!m_callbacks.connect(m_playbackChannel->frameNotify(), this, &QVideoPlaybackWriter::onFrame)) {
        m_playbackChannel.reset();
        m_writer = nullptr;
        return false;
    }
    return true;
}

bool QVideoPlaybackWriter::openChannel()
{
    if (!Q_ASSERTL(m_archive))
        return false;
    const QString name = targetChannel();
    if (!m_archive->hasChannel(name))
        m_archive->addChannel(name, targetDescription(), m_cameraNumber + EdgeChannelBase);
    m_writer = m_archive->writer(name);
    return m_writer != nullptr;
}

void QVideoPlaybackWriter::onFrame(IfFrame* frame, int)
{
    if (!frame)
        return;
    if (!m_writer && !openChannel())
        return;
    m_writer->write(frame);
}
