#pragma once

#include "ifunknown.h"

class IfFrame;
class IfIoAllocator;
class IfMsg;
class QByteArray;
class QString;

// The engine's frame allocator (QMediaFrameAllocator) as the frame metadata code sees it. Not
// reference-counted; it outlives every frame and cache that uses it.
class IfFrameAllocator : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{F0A81140-7115-47DB-9451-4AF16770B603}")

    // A new, empty notification message of the kind that belongs to an extended-data slot
    // (IfFrameMeta::ExDataKind), with the caller's one reference; false for a kind without one.
    virtual bool createMeta(int kind, IfMsg** out) = 0;

    // The frames below come with the caller's one reference and cleared metadata; false leaves *out
    // untouched. The defaults describe an allocator that makes no frames.
    // A buffer of size bytes (1 to 128 MiB); its plane table is whatever its previous use left.
    virtual bool allocate(int /*size*/, IfFrame** /*out*/) { return false; }
    // A 4:2:0 picture with border pixels of margin around each plane: codec RawVideo, size and plane
    // table set.
    virtual bool allocateVideo(IfFrame** /*out*/, int /*cx*/, int /*cy*/, int /*border*/) { return false; }
    // 16-bit mono PCM: codec RawAudio, samples and sample rate set.
    virtual bool allocateAudio(IfFrame** /*out*/, int /*samples*/, int /*sampleRate*/) { return false; }
    // The UTF-16 text and a terminating zero: codec VideoText, key frame.
    virtual bool allocateText(IfFrame** /*out*/, const QString& /*text*/) { return false; }

    // Frames handed out and not returned, frames waiting for reuse, and pooled bytes made.
    virtual int usedFrames() const { return 0; }
    virtual int freeFrames() const { return 0; }
    virtual qint64 allocatedBytes() const { return 0; }
    // Frees the idle frames that were not needed since the previous trim.
    virtual void trim() {}

    // The allocator takes ownership of the message allocator of an attachment kind (0 to 7), ending
    // the one set before; false for another kind.
    virtual bool setMetaAllocator(int /*kind*/, IfIoAllocator* /*allocator*/) { return false; }
    virtual IfIoAllocator* metaAllocator(int /*kind*/) const { return nullptr; }
    // The shared attachment decoded from its binary form, with the caller's one reference.
    virtual bool metaFromBinary(int /*kind*/, const QByteArray& /*bytes*/, IfMsg** /*out*/) { return false; }
};
