#pragma once

#include <QtGui/QImage>

class IfFrame;
class IfFrameAllocator;
class QString;

// Shared, stateless helpers for frame buffers, raw 4:2:0 pictures and sound files.
namespace QFrameUtils {

// Memory for frame buffers, aligned as FFmpeg wants it; give it back with free.
void* alloc(int size);
void free(void* p);
// Copies size bytes; always true.
bool copy(const void* src, void* dst, int size);
// A rectangle of 8-bit samples, line by line. False for null planes or negative sizes.
bool copyPlane(
    unsigned char* dst, int dstStride, const unsigned char* src, int srcStride, int width, int height);
bool fillPlane(unsigned char* dst, int stride, int width, int height, unsigned char value);
// The three planes of one raw picture into another of the same size; false (nothing copied) otherwise.
bool copyPicture(IfFrame* src, IfFrame* dst);
// A new raw picture with the source's metadata, plane layout and pixels.
bool clone(IfFrame* src, IfFrame** out, IfFrameAllocator* allocator);
// How loadSound waits for the platform decoder, which hands its buffers over through the calling
// thread's events: exec runs them until finish is called (true), or returns false when the wait is
// ended first (the program's end, a logout); the decode is then abandoned. The GUI waits through its
// loops' seam, so that the end can end the wait before it deletes the caller.
class SoundWait
{
public:
    virtual ~SoundWait() = default;
    virtual void finish() = 0;
    virtual bool exec() = 0;
};

// A sound file as one mono 16-bit raw audio frame, through the platform audio decoder when there is
// one, else read as a canonical PCM16 WAV file (loadWav). Without a wait a local event loop runs
// until the decoder is done. A wait ended before is false, with no frame and no error text.
bool loadSound(IfFrameAllocator* allocator, const QString& fileName, IfFrame** out, QString* error,
    SoundWait* wait = nullptr);
bool loadWav(IfFrameAllocator* allocator, const QString& fileName, IfFrame** out, QString* error);
// The picture as RGB888; a null image when it cannot be converted.
QImage toImage(IfFrame* frame);
// Into an existing RGB888 image of the picture's size; anything else is false, the image untouched.
bool toImage(IfFrame* frame, QImage* image);

} // namespace QFrameUtils
