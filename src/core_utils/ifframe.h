#pragma once

#include "ifunknown.h"

#include <QtCore/QtGlobal>

class IfMsg;

// What the core utilities see of a media frame. The media pipeline implements it (QMediaFrame), with
// ExDataSlots extended-data slots.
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
    // Extended-data slot kinds: point-of-sale receipt lines, analytics and analytics objects.
    enum ExDataKind {
        POS1 = 0,
        POS2 = 1,
        POS3 = 2,
        POS4 = 3,
        VCA = 4,
        OBJECTS = 7,
    };
    // The engine's frames have this many extended-data slots.
    static constexpr int ExDataSlots = 8;

    virtual ~IfFrameMeta() = default;

    virtual int codec() const = 0;
    // Milliseconds.
    virtual qint64 time() const = 0;
    virtual int frameType() const = 0;

    // Extended data: each slot holds one notification message or nothing. The defaults describe
    // metadata without slots.
    virtual int exDataCount() const { return 0; }
    // Binary size of the slot's message; 0 for an empty slot or a slot out of range.
    virtual qint64 exDataSize(int /*slot*/) const { return 0; }
    // The slot's message through its own queryInterface; false for an empty slot, an out-of-range
    // slot or a null out.
    virtual bool queryExData(int /*slot*/, const QGuid& /*iid*/, void** /*out*/) { return false; }
    // Keeps a reference to the message and releases the previous one; null empties the slot. Ignored
    // for a slot out of range.
    virtual void setExData(int /*slot*/, IfMsg* /*message*/) {}
};

class IfFrame : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{EB08A3C2-5975-4C6E-B23A-71F5F1DC411B}")

    // Owned by the frame; valid while the caller holds the frame. Null for a frame without metadata.
    virtual IfFrameMeta* meta() = 0;
};
