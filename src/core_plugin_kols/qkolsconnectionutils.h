#pragma once

#include "qkolsrecorderrecords.h"
#include "channels/qmetacache.h"

#include <QtCore/QString>
#include <QtCore/QVector>

class IfCmdLine;
class IfFrame;
class IfFrameAllocator;
class QTextCodec;

// Turns the recorder's frame, read-reply and audio records into engine frames. One converter per
// stream or connection: it owns the metadata cache its frames share, and is used from one thread.
class QKolsFrameConverter
{
public:
    // The allocator is not owned and must outlive the converter.
    explicit QKolsFrameConverter(IfFrameAllocator* allocator);
    QKolsFrameConverter(const QKolsFrameConverter&) = delete;
    QKolsFrameConverter& operator=(const QKolsFrameConverter&) = delete;

    // A camera frame: header and the data that followed it (dataSize bytes; the header's total must
    // fit in them). A new frame with one reference in *out on success.
    bool frameFromHeader(const kols::QKolsFrameHeader& header, const char* data, qint64 dataSize, IfFrame** out);
    // An archive read reply and its data.
    bool frameFromReadReply(const kols::QKolsReadReply& reply, const char* data, qint64 dataSize, IfFrame** out);

    // The text codec of the recorder's 8-bit texts.
    void setTextCodec(QTextCodec* codec) { m_codec = codec; }
    QTextCodec* textCodec() const { return m_codec; }

    IfFrameAllocator* allocator() const { return m_allocator; }

private:
    IfFrameAllocator* m_allocator;
    QMetaCache m_cache;
    QTextCodec* m_codec;
};

// Fills slot c of frames (32 slots; each null or released and replaced) with a raw audio frame for
// every usable entry of channel c in the audio block. False for a block shorter than its header or
// with an entry count of 0 or above 32.
bool audioFromBlock(const char* block, qint64 size, IfFrameAllocator* allocator, IfFrame* frames[32]);

// The recorder's 8-bit text: UTF text behind a byte-order mark, else the given codec (Latin-1 when
// null). The bytes end at the first zero.
QString textFromRecord(const QByteArray& bytes, QTextCodec* codec);

// The codec named by the option "kols.textCodec" (default "Windows-1250"); Latin-1 when Qt knows
// no codec of that name.
QTextCodec* kolsTextCodec(IfCmdLine* options);

// Appends the expansion of a run-length encoded list: a negative element h is followed by one value
// repeated h & 0x7fffffff times, an element h >= 0 by h literal values. What a truncated list still
// holds is appended. Stops, returning false, once values would exceed maxValues.
bool expandRuns(const QVector<qint32>& runs, QVector<qint32>& values, int maxValues = 1 << 24);
