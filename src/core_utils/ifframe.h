#pragma once

#include "ifunknown.h"

#include <QtCore/QtGlobal>

// What the core utilities see of a media frame. The media pipeline implements it (QMediaFrame) and
// adds the extended-data slots.
class IfFrameMeta
{
public:
    // codec() values that matter outside the codecs; others name encoded data.
    enum Codec {
        RawVideo = 20,
        VideoText = 21,
        RawAudio = -60,
    };
    // frameType() values.
    enum FrameType {
        KeyFrame = 1,
    };

    virtual ~IfFrameMeta() = default;

    virtual int codec() const = 0;
    // Milliseconds.
    virtual qint64 time() const = 0;
    virtual int frameType() const = 0;
};

class IfFrame : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{EB08A3C2-5975-4C6E-B23A-71F5F1DC411B}")

    // Owned by the frame; valid while the caller holds the frame. Null for a frame without metadata.
    virtual IfFrameMeta* meta() = 0;
};
