#pragma once

#include "ifframemetadata.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "qmotiondetector.h"

#include <QtCore/QString>

#include <memory>
#include <mutex>

class IfApp;
class IfFrame;
class IfVideoChannel;
class QCoreCallback;

// Prepares the motion levels of one camera's recording for fast searches: the detector runs over the
// live pictures (at most four a second) and keeps per cell the highest level since the last
// hand-over; each recorded key frame that the metadata service offers gets those levels as its
// MOTION metadata, and the collection starts again.
class QMotionFastSearchChannel final : public IfFrameMetadataObserver
{
public:
    // How far the queued live pictures may lag behind before the backlog is dropped.
    static constexpr int MaxDelayMsec = 200;

    QMotionFastSearchChannel(IfApp* app, const QString& channelObject);
    ~QMotionFastSearchChannel() override;
    QMotionFastSearchChannel(const QMotionFastSearchChannel&) = delete;
    QMotionFastSearchChannel& operator=(const QMotionFastSearchChannel&) = delete;

    void frameMetadata(int kind, IfFrameMeta* frame) override;
    // A live picture of the watched stream (on "mainThread").
    void onFrame(IfFrame* frame, int stream);

private:
    const int m_stream = 1;
    IfApp* m_app;
    IfVideoChannel* m_videoChannel = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    std::mutex m_mutex;
    QMotionDetector m_detector;
    QMotionLevels m_collected = qMotionLevelsZero();
    qint64 m_firstTime = 0;
};
