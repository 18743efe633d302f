#pragma once

#include "ifnotify.h"
#include "qframeconverter.h"
#include "video/renderer/qvideopictureconverter.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <atomic>
#include <functional>

class IfApp;
class IfFrame;
class IfVideoChannel;
class IfVideoStream;
class QObject;

// The engine side of a plain camera picture view: a consumer of one stream's decoded pictures that
// turns each into a 24-bit RGB image on the thread that delivers it and posts an event of type
// QEvent::MaxUser to the view. Two image buffers rotate between it and the view, so pictures that
// arrive while both are in use are dropped rather than queued. Pictures keep their stream's pace
// (QVideoPicturePace, as the display's roads): a late burst handed over at once is dropped to catch
// up, not shown faster than the stream. Reference counted; a notifier
// connection holds a reference of its own while active.
class QVideoChannelViewProcess : public IfCallback
{
public:
    // view: the object the picture-ready events go to (a QVideoChannelView).
    QVideoChannelViewProcess(QObject* view, IfApp* core, const QString& channelName);
    ~QVideoChannelViewProcess() override;
    QVideoChannelViewProcess(const QVideoChannelViewProcess&) = delete;
    QVideoChannelViewProcess& operator=(const QVideoChannelViewProcess&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool addRef() override;
    int release() override;
    int refCount() const override;

    // Registers as a consumer of stream s wanting cx x cy, with two fresh buffers of that size, and
    // shows the stream's last picture at once. Nothing while active or for a stream the channel
    // does not have.
    void activate(int stream, int cx, int cy);
    void deactivate();
    void setPreferredSize(int cx, int cy);
    // After this no event reaches the view (the view calls it before it lets the process go).
    void detach();

    bool isActive() const;
    void statistics(int* width, int* height, int* codec, int* fps, qint64* bytesPerSecond) const;
    // Milliseconds of a steady clock, for when pictures come (checks; set before activate).
    void setPictureClock(std::function<qint64()> clock);
    QImage takeReadyImage();
    void returnImage(const QImage& image);

    // A frame of the stream (sender: the frame); always true.
    bool call(void* context, IfUnknownObject* sender, int argument) override;

private:
    void process(IfFrame* frame);

    std::atomic<int> m_refCount { 0 };
    mutable QMutex m_mutex;
    QList<QImage> m_readyImages;
    QList<QImage> m_freeImages;
    IfVideoChannel* m_videoChannel = nullptr;
    IfApp* m_core = nullptr;
    QObject* m_view = nullptr;
    bool m_active = false;
    // The view's size as last given (activate, setPreferredSize): the size of a text picture.
    QSize m_viewSize;
    int m_width = 0;
    int m_height = 0;
    int m_codec = -1;
    int m_fps = 0;
    qint64 m_bytesPerSecond = 0;
    IfVideoStream* m_currentStream = nullptr;
    QFrameConverter m_converter;
    QVideoPicturePace m_pace;
    std::function<qint64()> m_pictureClock;
};
