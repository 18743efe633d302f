#pragma once

#include <QtCore/QByteArray>

class IfFrame;
class IfFrameAllocator;

// A raw picture of the allocator holding packed yuv420p planes (as ffmpeg's rawvideo writes them),
// with border pixels of margin; null when it cannot be made.
IfFrame* rawPicture(IfFrameAllocator* allocator, const QByteArray& packed, int cx, int cy, int border = 0);
