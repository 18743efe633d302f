#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <vector>

class IfFrame;
class IfFrameAllocator;
class QVideoParserObserver;
struct AVCodec;
struct AVCodecContext;
struct AVCodecParserContext;

// Turns the chunks of a camera's compressed video payload into whole pictures: cuts them with FFmpeg's
// stream parser, joins the two fields of interlaced pictures, keeps the H.264/H.265 parameter sets and
// puts them in front of intra pictures that lack them, and learns the picture size. Used from one thread.
class QVideoParser
{
public:
    static constexpr int BUFFER_MAX_SIZE = 16777216;

    // codec: 1 MPEG-4, 2 MJPEG, 4 H.263, 5 H.264, 8 H.265; any other leaves the parser idle.
    QVideoParser(QVideoParserObserver* observer, IfFrameAllocator* allocator, int deviceChannel, int codec);
    ~QVideoParser();
    QVideoParser(const QVideoParser&) = delete;
    QVideoParser& operator=(const QVideoParser&) = delete;

    // One chunk with its time in milliseconds since 1970 (0 = unknown). True when a picture or field came
    // out; pictures go to the observer before this returns.
    bool parse(const unsigned char* data, int size, qint64 time);
    // The source says that the bytes given so far end a whole picture (an RTP source knows it by
    // the marker bit): the picture leaves now instead of when the next one begins. From the first
    // call on, only these calls cut pictures (bytes whose end is never told join the next picture).
    // Sources of byte streams never call it. True when a picture or field came out.
    bool endOfUnit(qint64 time);

    // The cached parameter sets, each with 00 00 01 in front; empty when none was seen.
    QByteArray sps() const { return m_sps; }
    QByteArray pps() const { return m_pps; }
    QByteArray vps() const { return m_vps; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    // The working bytes with zeroed slack behind them, which FFmpeg's parsers may read past the end.
    class Buffer
    {
    public:
        int size() const { return m_size; }
        bool isEmpty() const { return m_size == 0; }
        const unsigned char* data() const { return m_bytes.data(); }
        void append(const unsigned char* data, int size);
        void removeFront(int n);
        void removeRange(int start, int n);
        void clear();

    private:
        std::vector<unsigned char> m_bytes;
        int m_size = 0;
    };

    struct Fields
    {
        // Copies: the parser's output may point into storage that moves or is reused.
        QByteArray top;
        QByteArray bottom;
        quint8 type = 0;
        qint64 time = 0;
    };

    void open();
    void close();
    void reset();
    bool isH26x() const;
    int nalType(unsigned char b) const;
    bool beginsWithFirstSet(const char* data, int size) const;
    bool setsComplete() const;
    QByteArray cachedSets() const;
    void scanParameterSets(const unsigned char* data, int size);
    void treatUnit(const unsigned char* unit, int size);
    bool parseStep(qint64 time);
    void consume(int n);
    void consumeRange(int start, int size);
    void deliverPicture(const unsigned char* data, int size);
    void addField(const unsigned char* data, int size, bool top);
    void deliverFields();
    // Fills the common metadata and hands the frame on (or drops it without a size). Takes the
    // frame's reference.
    void finish(IfFrame* frame, int type, qint64 time);
    int decodeOnce(IfFrame* frame);
    qint64 parserTime() const;
    int parserType() const;
    // The parser whose output is being delivered: the stream parser, or the one for whole units.
    AVCodecParserContext* output() const { return m_outCtx ? m_outCtx : m_parserCtx; }

    QVideoParserObserver* m_observer;
    IfFrameAllocator* m_allocator;
    int m_deviceChannel;
    int m_mediaCodec;
    int m_width = 0;
    int m_height = 0;
    const AVCodec* m_codec = nullptr;
    AVCodecContext* m_codecCtx = nullptr;
    AVCodecParserContext* m_parserCtx = nullptr;
    // Takes each whole unit as one picture; made on the first endOfUnit.
    AVCodecParserContext* m_unitParserCtx = nullptr;
    AVCodecParserContext* m_outCtx = nullptr;
    // The source has told where a picture ends: from then on only it cuts pictures.
    bool m_unitsTold = false;
    Buffer m_buffer;
    int m_buffPos = 0;
    QByteArray m_sps;
    QByteArray m_pps;
    QByteArray m_vps;
    Fields m_interlacedFrame;
};
