#pragma once

#include "interfaces/ifaudiosource.h"
#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class IfFrame;

// The talkers of one audio back channel, mixed: one source per session (identifier, user name,
// sender address, its own bounded buffer of sound). The back channel owns its mixer and calls it
// under its own lock only; the mixer has no lock.
class IfAudioBackMixer : public IfAudioSource
{
public:
    // Frequencies a source or a reader may use, in Hz.
    static constexpr int MinFrequency = 4000;
    static constexpr int MaxFrequency = 96000;

    bool contains(const QString& sessionId) const { return indexOf(sessionId) >= 0; }
    virtual int indexOf(const QString& sessionId) const = 0;
    virtual int count() const = 0;
    bool isEmpty() const { return count() == 0; }
    // In the mixer's order; users() gives the user name of each session in the same order.
    virtual QStringList sessionIds() const = 0;
    virtual QStringList users() const = 0;

    // Makes the session's source on first use; an existing one keeps its user and address.
    virtual void addSource(const QString& sessionId, const QString& user, const QString& address) = 0;
    // Empty for an unknown session.
    virtual QString user(const QString& sessionId) const = 0;
    virtual QString address(const QString& sessionId) const = 0;
    virtual void removeSource(const QString& sessionId) = 0;
    // Removes every source whose buffer is empty and whose last accepted block is at least `msec`
    // old; answers the removed identifiers.
    virtual QStringList removeIdleSources(qint64 msec) = 0;
    // Drops every source and the encoder.
    virtual void clear() = 0;

    // A block for an existing session, decoded to PCM and buffered; false (nothing kept) for an
    // unknown session, a block that does not decode, or a frequency outside MinFrequency to
    // MaxFrequency.
    virtual bool push(
        const QString& sessionId, int codec, int frequency, const QByteArray& data, int maxBufferBytes)
        = 0;
    // The same with the codec, sample rate and bytes of an audio frame.
    virtual bool pushFrame(const QString& sessionId, IfFrame* frame, int maxBufferBytes) = 0;

    // The least sound every source keeps, in ms (at least one read block).
    virtual int bufferTime() const = 0;
    virtual void setBufferTime(int msec) = 0;
};

// Makes the back channels' mixers. The engine root answers it through its queryInterface, so a back
// channel finds it with qLookupInterface / IfApp::query; without it a channel cannot mix.
class IfAudioBackMixerFactory : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{3C0B2F5E-8D41-4B7A-9E62-5A1D7C94E0B3}")

    // A new mixer that the caller owns and deletes; null when none can be made.
    virtual IfAudioBackMixer* createMixer() = 0;
};
