#include "qaviframewriter.h"

#include "core_utils/interfaces/ifmediacodecfactory.h"
#include "ifapplog.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "ifmediaobject.h"
#include "pos/qposmessages.h"
#include "qassert.h"
#include "qframeutils.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

namespace {

AVCodecID codecId(int codec)
{
    switch (codec) {
    case IfFrame::VideoMPEG4:
        return AV_CODEC_ID_MPEG4;
    case IfFrame::VideoMjpeg:
        return AV_CODEC_ID_MJPEG;
    case IfFrame::VideoH264:
        return AV_CODEC_ID_H264;
    case IfFrame::VideoH265:
        return AV_CODEC_ID_HEVC;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Whether the first video object plane of an MPEG-4 Part 2 frame is intra coded; the re-encoded frames
// carry their source's frame type, so the key flag of the file comes from the bitstream.
bool isIntraVop(const unsigned char* data, int size)
{
    for (int i = 0; i + 4 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB6)
            return (data[i + 4] >> 6) == 0;
    return false;
}

// An error of the output itself, after which nothing more can be written.
bool isOutputError(int result)
{
    return result == AVERROR(ENOSPC) || result == AVERROR(EFBIG) || result == AVERROR(EIO)
        || result == AVERROR(EDQUOT);
}

} // namespace

QAviFrameWriter::QAviFrameWriter(IfAppLog* log, IfFrameAllocator* allocator, IfMediaCodecFactory* codecs)
    : m_log(log)
    , m_allocator(allocator)
    , m_codecs(codecs)
{
}

// An export not closed did not reach its end (the program ends, the export object goes): what it
// wrote is no whole export.
QAviFrameWriter::~QAviFrameWriter() { discard(); }

void QAviFrameWriter::message(const QString& text, bool error)
{
    if (m_log) {
        if (error)
            m_log->warning(text, QStringLiteral("AviWriter"), QStringLiteral("Core"));
        else
            m_log->info(text, QStringLiteral("AviWriter"), QStringLiteral("Core"));
        return;
    }
    qWarning() << "AviWriter message: " + text;
}

bool QAviFrameWriter::ffmpegResult(int result)
{
    if (result >= 0)
        return true;
    char text[1024] = {};
    const QString reason = av_strerror(result, text, sizeof(text)) == 0 && text[0] ? QString::fromLocal8Bit(text)
                                                                                  : QString();
    if (!reason.isEmpty())
        message(reason);
    else
        qWarning() << "AviWriter error [" << -result << "]";
    if (m_failure.isEmpty())
        m_failure = reason;
    return false;
}

bool QAviFrameWriter::open(const QString& folder, const QString& fileName)
{
    close();
    m_failed = false;
    m_closedWhole = false;
    m_failure.clear();
    m_files.clear();
    if (folder.isEmpty() || !QDir(folder).exists())
        return false;
    // The name is a file inside the folder, never a path elsewhere.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
        message(QStringLiteral("Invalid file name: ") + fileName);
        return false;
    }
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (base.isEmpty() || extension.isEmpty())
        return false;
    const QByteArray shortName = extension.toLocal8Bit();
    const QByteArray name = (base + QLatin1Char('.') + extension).toLocal8Bit();
    m_outputFormat = av_guess_format(shortName.constData(), name.constData(), nullptr);
    if (!m_outputFormat)
        return false;
    m_baseName = base;
    m_extension = extension;
    if (!makeContext())
        return false;
    makeCodecs();
    m_part = 0;
    m_folder = QDir::cleanPath(folder);
    removeLeftPartials(m_folder);
    return true;
}

QStringList QAviFrameWriter::removeLeftPartials(const QString& folder)
{
    QStringList removed;
    const QDir dir(folder);
    const QStringList entries
        = dir.entryList({ QStringLiteral("*") + QLatin1String(PartialSuffix) }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        // Only a name this writer gives: "<base>.<extension of a container>.partial".
        const QString name = entry.chopped(int(qstrlen(PartialSuffix)));
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 1 || dot == name.size() - 1)
            continue;
        const QByteArray extension = name.mid(dot + 1).toLocal8Bit();
        if (!av_guess_format(extension.constData(), name.toLocal8Bit().constData(), nullptr))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // A writer holds its lock until the part is renamed or removed: a lock taken here is one no
        // export holds. The name is removed under the lock, so a writer that made it a moment ago
        // finds its file gone (lockPartial) instead of writing a file without a name.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat named {};
            if (::lstat(path.constData(), &named) == 0 && named.st_ino == opened.st_ino
                && named.st_dev == opened.st_dev && ::unlink(path.constData()) == 0) {
                removed << entry;
                message(QStringLiteral("%1 : removed, left by an export that did not end").arg(dir.filePath(entry)), false);
            }
        }
        ::close(fd);
    }
    return removed;
}

bool QAviFrameWriter::lockPartial(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            break;
        // Blocks only while a removal of left partials holds it; a name it removed meanwhile is made
        // again.
        struct stat st {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            m_lockFd = fd;
            return true;
        }
        ::close(fd);
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    message(QStringLiteral("%1 : %2").arg(path, reason));
    if (m_failure.isEmpty())
        m_failure = reason;
    return false;
}

void QAviFrameWriter::unlockPartial()
{
    if (m_lockFd >= 0)
        ::close(std::exchange(m_lockFd, -1));
}

bool QAviFrameWriter::makeContext()
{
    if (m_formatContext)
        return true;
    if (m_outputFormat)
        avformat_alloc_output_context2(&m_formatContext, m_outputFormat, nullptr, nullptr);
    return Q_ASSERTL(m_formatContext);
}

void QAviFrameWriter::makeCodecs()
{
    if (!m_codecs)
        return;
    if (!m_decoder)
        m_decoder = m_codecs->createDecoder(m_allocator);
    if (!m_encoder)
        m_encoder = m_codecs->createEncoder(IfFrame::VideoMPEG4, m_allocator);
}

void QAviFrameWriter::releaseCodecs()
{
    if (m_decoder)
        m_decoder->destroy();
    if (m_encoder)
        m_encoder->destroy();
    m_decoder = nullptr;
    m_encoder = nullptr;
}

void QAviFrameWriter::setFrameSize(const QSize& size) { m_frameSize = size; }

void QAviFrameWriter::setOverlay(bool enabled, const QString& cameraName, const QKolsAviTextOptions& settings)
{
    m_overlay = enabled;
    m_cameraName = cameraName;
    m_settings = settings;
    // The record carries the colour as a signed 32-bit number; its bits are ARGB.
    const quint32 argb = quint32(settings.color);
    const double r = (argb >> 16) & 0xFF;
    const double g = (argb >> 8) & 0xFF;
    const double b = argb & 0xFF;
    m_textY = int(0.299 * r + 0.587 * g + 0.114 * b);
    m_textU = int(0.5 * b - 0.168736 * r - 0.331264 * g + 128);
    m_textV = int(0.5 * r - 0.418688 * g - 0.081312 * b + 128);
    // Settings that change the drawing redraw the masks with the next picture.
    m_textMask = QImage();
    m_outlineMask = QImage();
}

int QAviFrameWriter::writeFrame(IfFrame* frame)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta || !frame->data() || frame->size() <= 0)
        return Skipped;
    if (codecId(meta->codec()) == AV_CODEC_ID_NONE)
        return Skipped;
    if (m_failed)
        return WriteFailed;
    if (!m_outputFileOpened && meta->frameType() != IfFrameMeta::KeyFrame)
        return Skipped;

    QIfPtr<IfFrame> store;
    bool key = meta->frameType() == IfFrameMeta::KeyFrame;
    const bool scale = m_frameSize.width() >= 1 && m_frameSize.height() >= 1;
    if (m_overlay || scale) {
        IfFrame* coded = nullptr;
        const Coded c = reencode(frame, m_overlay, &coded);
        if (c == Coded::Skip)
            return Skipped;
        if (c == Coded::Fail)
            return m_overlay ? OverlayFailed : ScaleFailed;
        store = QIfPtr<IfFrame>::adopt(coded);
        key = isIntraVop(store->data(), store->size());
    } else {
        store = QIfPtr<IfFrame>(frame);
    }
    IfFrameMeta* out = store->meta();

    if (m_outputFileOpened) {
        const bool changed = out->cx() != m_width || out->cy() != m_height || out->codec() != m_codec;
        const bool full
            = m_formatContext && m_formatContext->pb && avio_tell(m_formatContext->pb) > m_partLimit;
        if (changed || full) {
            if (!closeFile(true)) {
                outputFailed();
                return WriteFailed;
            }
        }
    }
    if (!m_outputFileOpened) {
        if (!key)
            return Skipped;
        if (!startFile(store.get()))
            return StartFailed;
    }
    return writePacket(store.get(), key) ? Written : WriteFailed;
}

QAviFrameWriter::Coded QAviFrameWriter::reencode(IfFrame* frame, bool overlay, IfFrame** out)
{
    *out = nullptr;
    makeCodecs();
    if (!overlay)
        Q_ASSERTL(!m_frameSize.isEmpty());
    if (!m_decoder) {
        message(QStringLiteral("Decode frame error!"));
        return Coded::Fail;
    }
    IfFrame* decodedRaw = nullptr;
    if (!m_decoder->process(frame, &decodedRaw)) {
        if (decodedRaw)
            decodedRaw->release();
        message(QStringLiteral("Decode frame error!"));
        return Coded::Fail;
    }
    if (!decodedRaw)
        return Coded::Skip;
    QIfPtr<IfFrame> decoded = QIfPtr<IfFrame>::adopt(decodedRaw);
    IfFrameMeta* meta = decoded->meta();
    const bool scale = m_frameSize.width() >= 1 && m_frameSize.height() >= 1;
    QIfPtr<IfFrame> picture;
    if (overlay && (!scale || (meta->cx() == m_frameSize.width() && meta->cy() == m_frameSize.height()))) {
        IfFrame* copy = nullptr;
        if (!QFrameUtils::clone(decoded.get(), &copy, m_allocator) || !copy) {
            message(QStringLiteral("Frame copy error!"));
            return Coded::Fail;
        }
        picture = QIfPtr<IfFrame>::adopt(copy);
    } else {
        IfFrame* scaled = nullptr;
        if (!m_resizer.scaleFrame(
                decoded.get(), m_allocator, &scaled, m_frameSize.width(), m_frameSize.height(), false)
            || !scaled) {
            message(QStringLiteral("Scale frame error!"));
            return Coded::Fail;
        }
        picture = QIfPtr<IfFrame>::adopt(scaled);
        // A picture of the decoder's may come back as it is; it is not ours to draw on.
        if (overlay && picture.get() == decoded.get()) {
            IfFrame* copy = nullptr;
            if (!QFrameUtils::clone(decoded.get(), &copy, m_allocator) || !copy) {
                message(QStringLiteral("Frame copy error!"));
                return Coded::Fail;
            }
            picture = QIfPtr<IfFrame>::adopt(copy);
        }
    }
    if (overlay) {
        if (!updateMasks(picture.get()))
            return Coded::Fail;
        burn(picture.get());
    }
    IfFrame* encoded = nullptr;
    if (!m_encoder || !m_encoder->process(picture.get(), &encoded) || !encoded) {
        if (encoded)
            encoded->release();
        message(QStringLiteral("Encode frame error!"));
        return Coded::Fail;
    }
    encoded->meta()->setTime(frame->meta()->time());
    *out = encoded;
    return Coded::Ok;
}

bool QAviFrameWriter::startFile(IfFrame* frame)
{
    makeContext();
    makeCodecs();
    if (!Q_ASSERTL(m_outputFileOpened == false))
        return false;
    if (!Q_ASSERTL(m_formatContext))
        return false;
    IfFrameMeta* meta = frame->meta();
    const AVCodecID id = codecId(meta->codec());
    if (id == AV_CODEC_ID_NONE || meta->cx() < 1 || meta->cy() < 1)
        return false;
    m_stream = avformat_new_stream(m_formatContext, nullptr);
    if (!m_stream)
        return false;
    AVCodecParameters* par = m_stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = id;
    par->width = meta->cx();
    par->height = meta->cy();
    par->bit_rate = 1000000;
    par->format = 0;
    m_stream->time_base = AVRational { 1, 1000 };
    m_width = meta->cx();
    m_height = meta->cy();
    m_codec = meta->codec();

    // A stream cannot be taken out of a context, so a failed start drops the whole context.
    auto drop = [this] {
        avformat_free_context(m_formatContext);
        m_formatContext = nullptr;
        m_stream = nullptr;
        m_width = m_height = m_codec = 0;
    };
    const QString path = nextFileName();
    if (path.isEmpty()) {
        drop();
        return false;
    }
    // Written under a name of its own until it is whole: a cut file (a full disk, a kill) never
    // stands under the asked name.
    const QString temporary = partialName(path);
    const QByteArray local = temporary.toLocal8Bit();
    av_free(m_formatContext->url);
    m_formatContext->url = av_strdup(local.constData());
    av_dump_format(m_formatContext, 0, local.constData(), 1);
    if (!lockPartial(temporary)) {
        drop();
        --m_part;
        return false;
    }
    if (!ffmpegResult(avio_open(&m_formatContext->pb, local.constData(), AVIO_FLAG_WRITE))
        || !ffmpegResult(avformat_write_header(m_formatContext, nullptr))) {
        avio_closep(&m_formatContext->pb);
        drop();
        QFile::remove(temporary);
        unlockPartial();
        --m_part;
        return false;
    }
    message(QStringLiteral("%1 : writing started").arg(path), false);
    m_outputFileOpened = true;
    m_previousTime = meta->time();
    m_presentationTime = 0;
    m_openPath = path;
    m_files.append(temporary);
    return true;
}

QString QAviFrameWriter::nextFileName()
{
    auto file = [this](const QString& base, int part) {
        if (part == 0)
            return QStringLiteral("%1/%2.%3").arg(m_folder, base, m_extension);
        return QStringLiteral("%1/%2_%3.%4")
            .arg(m_folder, base)
            .arg(part, 2, 10, QLatin1Char('0'))
            .arg(m_extension);
    };
    if (m_part == 0) {
        // Entries already there stay untouched: the export takes the first base name that is free for
        // every part it may come to, so that no later part meets a file, folder or link left there.
        const QStringList present
            = QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        const auto taken = [&](const QString& base) {
            const QString whole = base + QLatin1Char('.') + m_extension;
            const QString partPrefix = base + QLatin1Char('_');
            const QString partSuffix = QLatin1Char('.') + m_extension;
            for (const QString& entry : present) {
                // The unfinished file of another export (or one cut by a kill) holds its name too.
                const QString name = entry.endsWith(QLatin1String(PartialSuffix))
                    ? entry.chopped(int(qstrlen(PartialSuffix)))
                    : entry;
                if (name == whole)
                    return true;
                if (name.size() <= partPrefix.size() + partSuffix.size() || !name.startsWith(partPrefix)
                    || !name.endsWith(partSuffix))
                    continue;
                const QStringRef number
                    = name.midRef(partPrefix.size(), name.size() - partPrefix.size() - partSuffix.size());
                // Only a name this writer would give a part counts ("_01" ... "_99", "_100" ...).
                bool ok = false;
                const int part = number.toInt(&ok, 10);
                if (ok && part >= 1 && number == QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0')))
                    return true;
            }
            return false;
        };
        m_fileBase = m_baseName;
        for (int n = 1; taken(m_fileBase); ++n) {
            if (n > 9999)
                return QString();
            m_fileBase = QStringLiteral("%1 (%2)").arg(m_baseName).arg(n);
        }
        m_part = 1;
        return file(m_fileBase, 0);
    }
    if (m_part == 1 && !m_files.isEmpty()) {
        const QString first = file(m_fileBase, 0);
        const QString renamed = file(m_fileBase, 1);
        const int index = m_files.indexOf(first);
        if (index >= 0 && QFile::rename(first, renamed))
            m_files.replace(index, renamed);
        else
            message(QStringLiteral("Can't rename %1 to %2").arg(first, renamed));
    }
    ++m_part;
    const QString next = file(m_fileBase, m_part);
    if (QFileInfo::exists(next)) {
        message(QStringLiteral("%1 exists already").arg(next));
        return QString();
    }
    return next;
}

bool QAviFrameWriter::writePacket(IfFrame* frame, bool key)
{
    if (!m_formatContext || !m_stream)
        return false;
    IfFrameMeta* meta = frame->meta();
    const qint64 step = std::clamp<qint64>(meta->time() - m_previousTime, 1, 1000);
    m_previousTime = meta->time();
    m_presentationTime += step;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    packet->data = frame->data();
    packet->size = frame->size();
    packet->stream_index = m_stream->index;
    packet->pts = av_rescale_q(m_presentationTime, AVRational { 1, 1000 }, m_stream->time_base);
    packet->dts = packet->pts;
    // The frame is taken to last as long as the step before it, so that the last frame of a file is
    // shown too (a frame without a duration falls outside the file's play range).
    packet->duration = av_rescale_q(step, AVRational { 1, 1000 }, m_stream->time_base);
    if (key)
        packet->flags |= AV_PKT_FLAG_KEY;
    const int result = av_interleaved_write_frame(m_formatContext, packet);
    av_packet_free(&packet);
    const bool ok = ffmpegResult(result);
    if (isOutputError(result) || (m_formatContext->pb && m_formatContext->pb->error < 0)) {
        outputFailed();
        return false;
    }
    return ok;
}

void QAviFrameWriter::outputFailed()
{
    if (!m_failed)
        message(QStringLiteral("Error writing the output file!"));
    if (m_failure.isEmpty() && m_formatContext && m_formatContext->pb && m_formatContext->pb->error < 0)
        ffmpegResult(m_formatContext->pb->error);
    m_failed = true;
    closeFile(false);
}

QString QAviFrameWriter::partialName(const QString& path) { return path + QLatin1String(PartialSuffix); }

bool QAviFrameWriter::closeFile(bool keep)
{
    bool ok = true;
    if (m_outputFileOpened && m_formatContext) {
        const QString temporary = QString::fromLocal8Bit(m_formatContext->url);
        if (keep) {
            ok = ffmpegResult(av_interleaved_write_frame(m_formatContext, nullptr)) && ok;
            ok = ffmpegResult(av_write_trailer(m_formatContext)) && ok;
            if (m_formatContext->pb && m_formatContext->pb->error < 0)
                ok = ffmpegResult(m_formatContext->pb->error) && false;
        }
        m_width = m_height = m_codec = 0;
        m_previousTime = m_presentationTime = 0;
        ok = ffmpegResult(avio_closep(&m_formatContext->pb)) && ok;
        m_outputFileOpened = false;
        const int index = m_files.indexOf(temporary);
        // On the disk before it takes its name, so that a crash after the rename finds it whole.
        if (keep && ok && !syncFile(temporary))
            ok = false;
        if (keep && ok && !QFile::rename(temporary, m_openPath)) {
            message(QStringLiteral("Can't rename %1 to %2").arg(temporary, m_openPath));
            ok = false;
        }
        if (keep && ok) {
            if (index >= 0)
                m_files.replace(index, m_openPath);
            message(QStringLiteral("%1 : writing finished").arg(m_openPath), false);
        } else {
            QFile::remove(temporary);
            if (index >= 0)
                m_files.removeAt(index);
            message(QStringLiteral("%1 : writing not finished").arg(m_openPath));
            m_failed = true;
        }
        // Renamed or removed: no longer a partial anyone may find.
        unlockPartial();
        m_openPath.clear();
    }
    releaseCodecs();
    if (m_formatContext) {
        avformat_free_context(m_formatContext);
        m_formatContext = nullptr;
    }
    m_stream = nullptr;
    return ok;
}

bool QAviFrameWriter::syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (!ok) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        message(reason);
        if (m_failure.isEmpty())
            m_failure = reason;
    }
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool QAviFrameWriter::close()
{
    const bool ok = closeFile(true);
    // Frames after close start nothing until the writer is opened again.
    m_outputFormat = nullptr;
    if (ok && !m_failed) {
        m_closedWhole = true;
        return true;
    }
    // Whole or not there: the parts already finished go with the one that failed.
    removeFiles();
    return false;
}

void QAviFrameWriter::discard()
{
    closeFile(false);
    m_outputFormat = nullptr;
    // An export closed whole is the user's now.
    if (!m_closedWhole)
        removeFiles();
}

void QAviFrameWriter::removeFiles()
{
    for (const QString& file : std::exchange(m_files, {})) {
        if (QFile::remove(file))
            message(QStringLiteral("%1 : removed").arg(file), false);
    }
}

bool QAviFrameWriter::updateMasks(IfFrame* picture)
{
    IfFrameMeta* meta = picture->meta();
    const int width = meta->cx();
    const int height = meta->cy();
    const qint64 t = meta->time();
    const QString time = QTimestamp::toTimeString(t);
    const QString date = QTimestamp::toDateString(t);
    QString receipts[4];
    for (int i = 0; i < 4; ++i) {
        IfPosMetaMsg* pos = nullptr;
        if (m_settings.drawPOS
            && meta->queryAttachment(IfFrameMeta::POS1 + i, IfPosMetaMsg::IID, reinterpret_cast<void**>(&pos))
            && pos) {
            receipts[i] = pos->data().lines.join(QLatin1Char('\n'));
            pos->release();
        }
    }
    if (!m_settings.textRight.isEmpty())
        receipts[0].prepend(m_settings.textRight + QStringLiteral("\n\n"));
    if (!m_settings.textLeft.isEmpty())
        receipts[1].prepend(m_settings.textLeft + QStringLiteral("\n\n"));
    if (!m_settings.textTop.isEmpty())
        receipts[2].prepend(m_settings.textTop + QStringLiteral("\n\n"));
    if (!m_settings.textBottom.isEmpty())
        receipts[3].append(QStringLiteral("\n\n") + m_settings.textBottom);

    bool redraw = m_textMask.isNull() || m_textMask.width() != width || m_textMask.height() != height;
    redraw = redraw || time != m_time || date != m_date;
    for (int i = 0; i < 4; ++i)
        redraw = redraw || receipts[i] != m_receipts[i];
    m_time = time;
    m_date = date;
    for (int i = 0; i < 4; ++i)
        m_receipts[i] = receipts[i];
    if (!redraw)
        return true;
    // Text is laid out through the GUI's font database: without a GUI application there is none.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        message(QStringLiteral("The overlay cannot be drawn without a GUI application!"));
        m_textMask = QImage();
        return false;
    }
    drawMasks(width, height);
    return true;
}

void QAviFrameWriter::drawMasks(int width, int height)
{
    m_textMask = QImage(width, height, QImage::Format_Grayscale8);
    m_outlineMask = QImage(width, height, QImage::Format_Grayscale8);
    m_textMask.fill(0);
    m_outlineMask.fill(0);
    QPainter text(&m_textMask);
    QPainter outline(&m_outlineMask);
    for (QPainter* p : { &text, &outline }) {
        p->setRenderHint(QPainter::TextAntialiasing, true);
        p->setPen(Qt::white);
    }
    auto draw = [&](const QRectF& rect, int flags, const QString& s) {
        if (s.isEmpty())
            return;
        text.drawText(rect, flags, s);
        outline.drawText(rect.translated(1, 1), flags, s);
        outline.drawText(rect.translated(2, 2), flags, s);
    };
    const int w = width;
    const int h = height;
    const int line = std::max(1, h / 25);
    QFont big(m_settings.fontFamily);
    big.setPixelSize(line);
    text.setFont(big);
    outline.setFont(big);
    draw(QRect(QPoint(10, 10), QPoint(w / 2 - 11, line + 9)), Qt::AlignLeft | Qt::AlignVCenter, m_cameraName);
    draw(QRect(QPoint(w / 2 - 10, 10), QPoint(2 * (w / 2) - 11, line + 9)), Qt::AlignRight | Qt::AlignVCenter,
        m_time);
    draw(QRect(QPoint(w / 2 - 10, line + 12), QPoint(2 * (w / 2) - 11, 2 * line + 11)),
        Qt::AlignRight | Qt::AlignVCenter, m_date);
    QFont small(m_settings.fontFamily);
    small.setPixelSize(std::max(1, h / 40));
    text.setFont(small);
    outline.setFont(small);
    draw(QRectF(0.6 * w - 4, 0.12 * h, 0.45 * w - 4, 0.78 * h),
        Qt::AlignTop | (m_settings.drawPOS ? Qt::AlignLeft : Qt::AlignRight), m_receipts[0]);
    draw(QRectF(4, 0.12 * h, 0.45 * w - 4, 0.78 * h), Qt::AlignTop | Qt::AlignLeft, m_receipts[1]);
    draw(QRectF(0.25 * w, 4, 0.5 * w, 0.4 * h + 4), Qt::AlignTop | Qt::AlignLeft, m_receipts[2]);
    draw(QRectF(0.25 * w, 0.6 * h, 0.5 * w, 0.4 * h), Qt::AlignBottom | Qt::AlignLeft, m_receipts[3]);
}

void QAviFrameWriter::burn(IfFrame* picture)
{
    IfFrameRaw* raw = picture->raw();
    IfFrameMeta* meta = picture->meta();
    if (!raw || m_textMask.isNull())
        return;
    const int width = std::min(meta->cx(), m_textMask.width());
    const int height = std::min(meta->cy(), m_textMask.height());
    int rows = 2 * (height / 25) + 14;
    if (!m_receipts[3].isEmpty())
        rows = height;
    else if (!m_receipts[0].isEmpty() || !m_receipts[1].isEmpty())
        rows = int(0.9 * height) + 2;
    else if (!m_receipts[2].isEmpty())
        rows = int(0.4 * height) + 2;
    rows = std::min(rows, height);
    const int columns = std::min(width, raw->stride(0));
    unsigned char* y = picture->data() + raw->offset(0);
    unsigned char* u = picture->data() + raw->offset(1);
    unsigned char* v = picture->data() + raw->offset(2);
    const int strideY = raw->stride(0);
    const int strideC = raw->stride(1);
    for (int row = 0; row < rows; ++row) {
        const uchar* textLine = m_textMask.constScanLine(row);
        const uchar* outlineLine = m_outlineMask.constScanLine(row);
        for (int x = 0; x < columns; ++x) {
            int cy, cu, cv;
            if (textLine[x] >= 128) {
                cy = m_textY, cu = m_textU, cv = m_textV;
            } else if (outlineLine[x] >= 128) {
                cy = OutlineY, cu = OutlineU, cv = OutlineV;
            } else {
                continue;
            }
            y[qint64(row) * strideY + x] = uchar(cy);
            u[qint64(row / 2) * strideC + x / 2] = uchar(cu);
            v[qint64(row / 2) * strideC + x / 2] = uchar(cv);
        }
    }
}
