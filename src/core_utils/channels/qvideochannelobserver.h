#pragma once

#include "interfaces/ifvideochannelservice.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qobjectproxyobserver.h"
#include "channels/qchannelobserverhandler.h"

#include <QtCore/QSize>

#include <mutex>

class IfApp;
class IfFrame;

// Attaches a camera's provider to a video channel object: the object proxy observer, plus the
// channel's provider face for frames, texts and state, and the channel's size and activity
// notifiers routed to the provider's handlers on the observer's queue.
class QVideoChannelObserver1 : public QObjectProxyObserver
{
public:
    // streamCount 1 to 3; it is given to the channel at every connect.
    QVideoChannelObserver1(
        IfTaskQueue* queue, IfApp* app, int streamCount, const QString& device = QString(), int key = 0);
    ~QVideoChannelObserver1() override;

    bool disconnect() override;
    bool connect(IfObjectProxyService* service) override;

    // Whether the stream has consumers; false while not connected.
    virtual bool isStreamActive(int stream);
    // The largest picture size the stream's consumers asked for; invalid while not connected.
    virtual QSize streamSize(int stream);

    // The provider's handlers of the size and the activity notifier, called with the stream number;
    // one each, set before connecting. False for a null object or method, or when one is set already.
    template <class T> bool registerSizeHandler(T* object, void (T::*method)(int, IfUnknownObject*, int))
    {
        return setHandler(m_sizeHandler, object, method);
    }
    template <class T>
    bool registerActivationHandler(T* object, void (T::*method)(int, IfUnknownObject*, int))
    {
        return setHandler(m_activationHandler, object, method);
    }

    // An encoded frame for the stream's consumers.
    void sendFrame(int stream, IfFrame* frame, bool force = false);
    // A status text, which the channel shows on the stream as a text frame.
    void sendData(int stream, const QString& text);
    void setStatus(int value);
    void setMode(int value);
    void setSecondMode(int value);
    void setMotionWindowCount(int value);
    void setFlag(bool on);
    void setStreamState(int stream, bool on);
    void setCapabilities(quint32 mask);
    quint32 capabilities();

    int streamCount() const { return m_streamCount; }
    IfApp* app() const { return m_app; }

private:
    template <class T>
    bool setHandler(
        QChannelObserverHandlerSlot& slot, T* object, void (T::*method)(int, IfUnknownObject*, int))
    {
        return Q_ASSERTL(object) && slot.set(object, method);
    }

    QIfPtr<IfVideoChannelService> service() const;
    void onSizeChanged(IfUnknownObject* sender, int stream);
    void onActivityChanged(IfUnknownObject* sender, int stream);

    IfApp* const m_app;
    const int m_streamCount;
    mutable std::mutex m_mutex;
    IfVideoChannelService* m_videoChannel = nullptr;
    QChannelObserverHandlerSlot m_sizeHandler;
    QChannelObserverHandlerSlot m_activationHandler;
    QCoreCallback m_callbacks;
};
