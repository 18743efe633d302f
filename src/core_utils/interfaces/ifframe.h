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
        MOTION = 6,
        OBJECTS = 7,
    };
    // The engine's frames have this many extended-data slots.
    static constexpr int ExDataSlots = 8;
    // colourMatrix() values: the YCbCr matrices a stream may name for its pictures (those of H.273's
    // matrix coefficients that libswscale converts).
    enum ColourMatrix {
        MatrixUnnamed = 0,
        MatrixBt601 = 1,
        MatrixBt709 = 2,
        MatrixFcc = 3,
        MatrixSmpte240 = 4,
        MatrixBt2020 = 5,
    };
    // colourRange() values: limited is 16 to 235 luma and 16 to 240 chroma, full all of 0 to 255.
    enum ColourRange {
        RangeUnnamed = 0,
        RangeLimited = 1,
        RangeFull = 2,
    };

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

    // The full record of the media pipeline's frames. The defaults describe a record that keeps only
    // the three fields above.
    virtual void setRecord(bool /*record*/) {}
    virtual void setDeviceChannel(int /*channel*/) {}
    virtual void setTime(qint64 /*time*/) {}
    virtual void setCodec(int /*codec*/) {}
    // Keeps the low byte.
    virtual void setFrameType(int /*type*/) {}
    virtual void setFlags(int /*flags*/) {}
    virtual void setCx(int /*cx*/) {}
    virtual void setCy(int /*cy*/) {}
    virtual void setSamples(int /*samples*/) {}
    virtual void setSampleRate(int /*rate*/) {}
    virtual bool record() const { return false; }
    virtual int deviceChannel() const { return 0; }
    // Bit set of the sources; Parsed marks a frame the video stream parser made (its size is the
    // stream's), WovenFields a picture woven from two stacked fields.
    virtual int flags() const { return 0; }
    virtual int cx() const { return 0; }
    virtual int cy() const { return 0; }
    virtual int sampleRate() const { return 0; }
    virtual int samples() const { return 0; }
    // How a raw picture's samples become RGB, as its decoder found them named in the stream. A
    // picture that names no matrix is BT.601 and one that names no range limited, as ffmpeg's tools
    // take them. Values outside the enumerations are kept as unnamed.
    virtual void setColourMatrix(int /*matrix*/) {}
    virtual void setColourRange(int /*range*/) {}
    virtual int colourMatrix() const { return MatrixUnnamed; }
    virtual int colourRange() const { return RangeUnnamed; }

    // Attachments are the extended-data slots under the media pipeline's names.
    int attachmentCount() const { return exDataCount(); }
    qint64 attachmentSize(int id) const { return exDataSize(id); }
    virtual bool hasAttachment(int /*id*/) const { return false; }
    void setAttachment(int id, IfMsg* message) { setExData(id, message); }
    bool queryAttachment(int id, const QGuid& iid, void** out) { return queryExData(id, iid, out); }

    // Every field back to zero and every attachment released.
    virtual void clear() {}
    // The scalar fields through other's getters; the attachments are shared, not copied. False for
    // a null other.
    virtual bool copy(IfFrameMeta* /*other*/) { return false; }

    static constexpr int Parsed = 0x10;
    static constexpr int WovenFields = 0x80;
};

// The plane table of a raw picture: byte offsets from IfFrame::data() and bytes per row of the Y, U
// and V planes. The plane index must be 0 to 2.
class IfFrameRaw : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{09943468-C405-45A7-9E2A-7FDBAEF71514}")

    virtual void setOffset(int plane, int offset) = 0;
    virtual int offset(int plane) const = 0;
    virtual void setStride(int plane, int stride) = 0;
    virtual int stride(int plane) const = 0;
    // False for a null other.
    virtual bool copy(const IfFrameRaw* other) = 0;
};

class IfFrame : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{EB08A3C2-5975-4C6E-B23A-71F5F1DC411B}")

    // Owned by the frame; valid while the caller holds the frame. Null for a frame without metadata.
    virtual IfFrameMeta* meta() = 0;

    // Frame kinds and codecs carried in IfFrameMeta::codec(): video positive, audio negative.
    enum Kind {
        VideoMPEG4 = 1,
        VideoMjpeg = 2,
        VideoH263 = 4,
        VideoH264 = 5,
        VideoH265 = 8,
        RawVideo = 20,
        VideoText = 21,
        AudioWav = -2,
        AudioG711U = -3,
        AudioG711A = -4,
        AudioG726_32 = -5,
        AudioG726_24 = -6,
        AudioG723 = -16,
        AudioAAC = -30,
        AudioL8 = -40,
        AudioL16 = -41,
        AudioImaAdpcm1 = -50,
        AudioImaAdpcm2 = -51,
        RawAudio = -60,
        MetaData = -61,
    };

    // The buffer. The defaults describe a frame without one.
    virtual unsigned char* data() { return nullptr; }
    // Sets the used size and zeroes the 512 bytes behind it; refused (false, logged) when n is
    // negative or n + 512 passes capacity().
    virtual bool setSize(int /*n*/) { return false; }
    virtual int size() const { return 0; }
    // The plane table; null for a frame without one.
    virtual IfFrameRaw* raw() { return nullptr; }
    // Bytes in the buffer: the size the frame was made for plus 512.
    virtual int capacity() const { return 0; }

    // Bytes of zeroes behind every buffer's used data, so that decoders may read past the end.
    static constexpr int Padding = 512;
};
