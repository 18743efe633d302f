#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

class IfMediaStream;
class IfNotify;

// The meeting point of one archive player of the GUI and every per-camera playback stream of one kind
// of archive (recording servers or the local archive). Owned by the archive service; not
// reference-counted.
class IfArchiveReader : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{4E4AA50D-C825-466C-BDAE-B757CEC61296}")

    virtual QString name() const = 0;
    // The time range the player shows (ms since 1970); both 0 when none is shown. The range notifier
    // fires (argument 0) after a change.
    virtual void setRange(qint64 begin, qint64 end) = 0;
    virtual qint64 rangeBegin() const = 0;
    virtual qint64 rangeEnd() const = 0;
    virtual IfNotify* rangeNotifier() = 0;
    // The combinations of every registered per-camera stream.
    virtual IfMediaStream* videoStream() = 0;
    virtual IfMediaStream* audioStream() = 0;
    // A per-camera stream registers when it is made and unregisters before it goes away.
    virtual bool registerVideoStream(IfMediaStream* stream) = 0;
    virtual bool unregisterVideoStream(IfMediaStream* stream) = 0;
    virtual bool registerAudioStream(IfMediaStream* stream) = 0;
    virtual bool unregisterAudioStream(IfMediaStream* stream) = 0;
    // The same as the video pair.
    virtual bool registerStream(IfMediaStream* stream) = 0;
    virtual bool unregisterStream(IfMediaStream* stream) = 0;
};

// The engine's archive service (IfApp::archive): reader 0 serves the recording servers' archives,
// reader 1 the local archive. Lives as long as the engine root; not reference-counted.
class IfArchive : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{D7AE31F5-A112-4860-9936-C8438656F96A}")

    virtual int readerCount() const = 0;
    // Null for an index out of range.
    virtual IfArchiveReader* reader(int index) = 0;
};
