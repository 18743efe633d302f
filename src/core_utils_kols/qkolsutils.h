#pragma once

#include <QtCore/QtGlobal>

class IfFrameMeta;

// Small decoders for the frames recording servers send: the packed video format code that opens
// every picture, and the JPEG/JFIF header tests used to recognise pictures that are not stream frames.

// The packed code read as four bytes B3 (bits 24-31) down to B0 (bits 0-7). In the current form B0
// is a check byte, (B3 + B2 + B1) mod 256, B1 the codec (bit 7 set: sizes in 8-pixel units, else in
// 16-pixel units) and B3, B2 the width and height; anything else is the older form with 12-bit sizes
// in 8-pixel units. Codec, width and height start at 0 and sizes are given only for MPEG-4, MJPEG,
// H.264 and H.265. True when width, height and codec all come out non-zero.
bool decodeVideoFormatCode(quint32 code, int& codec, int& width, int& height);

// Sets codec, cx and cy on the metadata when the code decodes; returns the decode result. A null
// metadata only decodes.
bool applyVideoFormatCode(quint32 code, IfFrameMeta* meta);

// True when more than 10 bytes start with FF D8 FF E0 00 10 'J' 'F' 'I' 'F'.
bool isJfif(const void* bytes, qint64 n);

// True when that signature follows a prefix whose length comes from the first 16-bit value
// (value / 8 + 3) or, failing that, the first 32-bit value (value / 8 + 5), both signed
// little-endian and positive.
bool findJfifAfterPrefix(const void* bytes, qint64 n);
