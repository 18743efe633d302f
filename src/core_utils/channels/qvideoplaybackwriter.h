#pragma once

#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifplaybackchannel.h"
#include "callbacks/qcorecallback.h"

#include <QtCore/QString>

class IfApp;
class IfFrame;
class IfTaskQueue;

// Copies the edge-recording playback of one camera into the local archive: every frame of the
// camera's playback channel is written into the camera's edge-recording channel of the archive,
// which is created on first use. Frames reach the writer on its queue, all of them and in order:
// a copy must not lose what the camera recorded, however slowly the archive takes it.
class QVideoPlaybackWriter
{
public:
    // cameraNumber counts from 0 on the device.
    QVideoPlaybackWriter(
        IfApp* app, IfArchiveStorage* archive, IfTaskQueue* queue, IfDeviceInfo* device, int cameraNumber);
    ~QVideoPlaybackWriter();
    QVideoPlaybackWriter(const QVideoPlaybackWriter&) = delete;
    QVideoPlaybackWriter& operator=(const QVideoPlaybackWriter&) = delete;

    // (Re)subscribes to the camera's playback channel; false when the device has none.
    bool start();

    // "video..arch..0..<device>.localarchive..<camera number + 1024>".
    QString targetChannel() const;
    // "Camera <camera number + 1> edge recording channel", translated.
    QString targetDescription() const;
    bool isStarted() const { return bool(m_playbackChannel); }

private:
    bool openChannel();
    void onFrame(IfFrame* frame, int argument);

    IfApp* const m_app;
    IfArchiveStorage* const m_archive;
    QIfPtr<IfDeviceInfo> m_device;
    QCoreCallback m_callbacks;
    QIfPtr<IfPlaybackChannel> m_playbackChannel;
    const qint32 m_cameraNumber;
    IfArchiveStorageWriter* m_writer = nullptr;
};
