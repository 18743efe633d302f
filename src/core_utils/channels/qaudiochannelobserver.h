#pragma once

#include "interfaces/ifaudiochannelservice.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qobjectproxyobserver.h"
#include "channels/qchannelobserverhandler.h"

#include <mutex>

class IfApp;
class IfFrame;

// Attaches an audio provider (a camera's audio, a microphone) to an audio channel object: the object
// proxy observer, plus the channel's provider face for frames and its consumer face for the
// provider's own listener references.
class QAudioChannelObserver : public QObjectProxyObserver
{
public:
    QAudioChannelObserver(IfTaskQueue* queue, IfApp* app, const QString& device = QString(), int key = 0);
    ~QAudioChannelObserver() override;

    bool disconnect() override;
    bool connect(IfObjectProxyService* service) override;

    // Called on the observer's queue whenever the channel's listeners start or stop; one handler,
    // set before connecting. False for a null object or method, or when one is set already.
    template <class T>
    bool registerActivationHandler(T* object, void (T::*method)(int, IfUnknownObject*, int))
    {
        return m_activationHandler.set(object, method);
    }

    // The channel has raw or encoded listeners; false while not connected.
    bool isActive();
    // Hands a frame to the channel; nothing while not connected or for a null frame.
    void sendFrame(IfFrame* frame);
    // Counts the provider in or out as a raw listener of its own channel (a microphone that plays
    // locally); false while not connected. The channel reports a release below zero.
    bool addRawRef();
    bool releaseRawRef();

    IfApp* app() const { return m_app; }

private:
    QIfPtr<IfAudioChannelService> service() const;
    QIfPtr<IfAudioChannel> channel() const;
    void onActivityChanged(IfUnknownObject* sender, int argument);

    IfApp* const m_app;
    mutable std::mutex m_mutex;
    IfAudioChannelService* m_audioChannelService = nullptr;
    IfAudioChannel* m_audioChannel = nullptr;
    QChannelObserverHandlerSlot m_activationHandler;
    QCoreCallback m_callbacks;
};
