#pragma once

#include "kols/qkolsrecords.h"
#include "qframeresizer.h"

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

class IfAppLog;
class IfFrame;
class IfFrameAllocator;
class IfMediaCodecFactory;
class IfMediaObject;
struct AVFormatContext;
struct AVOutputFormat;
struct AVStream;

// Writes the encoded video frames of an export into container files (AVI, MP4, whatever the extension
// names): as they are, or decoded, scaled and encoded again as MPEG-4, optionally with the camera
// name, date, time and point-of-sale receipts burned in. Every file starts with a key frame; a change
// of codec or picture size, or a file that outgrows the part limit, starts the next part
// ("name_01.ext", "name_02.ext", ...). Existing files are never overwritten. A part is written as
// "<its name>.partial" and takes its name only when it was closed whole; an export that fails, or is
// discarded or destroyed before close, removes every part of it. A partial is locked (flock) while
// it is written, so that one no writer holds is known as left by an export that never ended (a
// kill): open removes those of its folder. One thread at a time.
class QAviFrameWriter
{
public:
    enum Result {
        Written = 0,
        Skipped = 1,
        WriteFailed = -1,
        ScaleFailed = -2,
        OverlayFailed = -3,
        StartFailed = -4,
    };
    static constexpr qint64 DefaultPartLimit = 1073741823;

    // None is owned; the log may be null.
    QAviFrameWriter(IfAppLog* log, IfFrameAllocator* allocator, IfMediaCodecFactory* codecs);
    ~QAviFrameWriter();
    QAviFrameWriter(const QAviFrameWriter&) = delete;
    QAviFrameWriter& operator=(const QAviFrameWriter&) = delete;

    // False when the folder does not exist, the name holds a path separator or no container format
    // matches its extension (the part after the last dot).
    bool open(const QString& folder, const QString& fileName);
    // A width or height below 1 keeps the frames' picture size.
    void setFrameSize(const QSize& size);
    void setOverlay(bool enabled, const QString& cameraName, const QKolsAviTextOptions& settings);
    // One of Result.
    int writeFrame(IfFrame* frame);
    // Finishes the open file; false when finishing it, or any write of the export, failed on the output
    // (and then nothing of the export is left).
    bool close();
    // Ends the export as not finished: the open part and the parts before it are removed (an export
    // already closed whole stays).
    void discard();
    // The system's reason of the export's first failure on the output ("No space left on device");
    // empty while none failed.
    QString failure() const { return m_failure; }
    // The name a part is written under until it is whole.
    static QString partialName(const QString& path);
    // Removes the partials of the folder that no writer of any process holds: regular files named
    // "<name>.<container extension>.partial". Answers the names removed.
    QStringList removeLeftPartials(const QString& folder);
    static constexpr const char* PartialSuffix = ".partial";

    // Bytes a file may grow to before the next part starts.
    void setPartLimit(qint64 bytes) { m_partLimit = bytes; }
    // The files of this export so far, under their current names (the open one as partial).
    QStringList files() const { return m_files; }
    bool isFileOpen() const { return m_outputFileOpened; }
    // The overlay colour as Y, Cb, Cr.
    int textY() const { return m_textY; }
    int textU() const { return m_textU; }
    int textV() const { return m_textV; }

private:
    enum class Coded { Ok, Skip, Fail };

    bool makeContext();
    void makeCodecs();
    void releaseCodecs();
    Coded reencode(IfFrame* frame, bool overlay, IfFrame** out);
    bool startFile(IfFrame* frame);
    QString nextFileName();
    bool writePacket(IfFrame* frame, bool key);
    // Ends the open file: kept, it is finished and takes its name; false when the output failed,
    // and then (as when it is not kept) it is removed.
    bool closeFile(bool keep);
    bool syncFile(const QString& path);
    // Makes the partial and takes its lock; false (and nothing made) when it cannot.
    bool lockPartial(const QString& path);
    void unlockPartial();
    void removeFiles();
    // A failure of the output (full disk, size limit of the process, I/O error) ends the export.
    void outputFailed();
    bool updateMasks(IfFrame* picture);
    void drawMasks(int width, int height);
    void burn(IfFrame* picture);
    bool ffmpegResult(int result);
    void message(const QString& text, bool error = true);

    IfAppLog* const m_log;
    IfFrameAllocator* const m_allocator;
    IfMediaCodecFactory* const m_codecs;

    QString m_folder;
    QString m_baseName = QStringLiteral("video");
    QString m_extension = QStringLiteral("mp4");
    // The base name chosen for this export's files (the asked one, or a free one next to it).
    QString m_fileBase;
    const AVOutputFormat* m_outputFormat = nullptr;
    AVFormatContext* m_formatContext = nullptr;
    AVStream* m_stream = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_codec = 0;
    bool m_outputFileOpened = false;
    bool m_failed = false;
    int m_part = 0;
    qint64 m_previousTime = 0;
    qint64 m_presentationTime = 0;
    qint64 m_partLimit = DefaultPartLimit;
    QStringList m_files;
    // The name the open part takes once whole.
    QString m_openPath;
    // The open part's partial, locked for as long as it is written.
    int m_lockFd = -1;
    QString m_failure;
    // The last close finished the export: its files stay whatever comes after.
    bool m_closedWhole = false;

    IfMediaObject* m_decoder = nullptr;
    IfMediaObject* m_encoder = nullptr;
    QSize m_frameSize { -1, -1 };
    QFrameResizer m_resizer;

    bool m_overlay = false;
    QString m_cameraName;
    QKolsAviTextOptions m_settings;
    QString m_date;
    QString m_time;
    QString m_receipts[4];
    QImage m_textMask;
    QImage m_outlineMask;
    int m_textY = 0;
    int m_textU = 128;
    int m_textV = 128;
    static constexpr int OutlineY = 31;
    static constexpr int OutlineU = 128;
    static constexpr int OutlineV = 128;
};
