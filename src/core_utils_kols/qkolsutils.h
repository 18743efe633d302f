#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

class CFrameAllocatorWrapper;
class IFrame;
class IfFrame;
class IfFrameAllocator;
class IfFrameMeta;
class QTextCodec;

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

// True when the instant (ms since 1970, UTC) can be sent to a recording server as a Windows file
// time: from 1601 to about 30828, with a day to spare at both ends for the local offset.
bool inFileTimeRange(qint64 ms);

// ---- The storage library's status codes and frames ----

// The user's text for a library status code (translated); "System error: <last system error>" for
// -1 and "Unknown error." for codes without a text of their own, 0 included.
QString archiveErrorText(int status);
// The system's message for the calling thread's last error (errno); empty when it has none.
QString lastSystemErrorText();

// The 8-bit codec of the library's text frames and of the names in its location files, the same
// both ways: the recorder option "kols.textCodec" (default "Windows-1250"), which the archive's
// owner sets once at start. Null restores the default.
void setArchiveTextCodec(QTextCodec* codec);
QTextCodec* archiveTextCodec();

// The library's text frame: 4 zero bytes, then up to 99 bytes of text in the archive text codec and
// zeroes, 104 bytes in all.
constexpr int ArchiveTextFrameSize = 104;
constexpr int ArchiveTextMaxBytes = 99;

// Engine frame to library frame: the engine frame wrapped without copying, except for text frames,
// which become library text frames. The input frame is only read (it may be shared by other
// readers). False leaves out untouched.
bool toArchiveFrame(CFrameAllocatorWrapper* allocator, IfFrame* in, IFrame** out);
// Library frame to engine frame with the caller's one reference: the engine frame itself when the
// library frame wraps one, an engine text frame for a library text frame, else a copy. The library
// frame is only read, up to its size.
bool fromArchiveFrame(IfFrameAllocator* allocator, IFrame* in, IfFrame** out);
bool copyFromArchiveMeta(IFrame* source, IfFrame* destination, IfFrameAllocator* allocator);
bool copyToArchiveMeta(IfFrame* source, IFrame* destination, IfFrameAllocator* allocator);
// A library frame of type 3 or 4.
bool isArchiveTextFrame(IFrame* frame);
