#include "qmotionsearchtask.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifmediaobject.h"
#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/ifmediacodecfactory.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "qcoreutils.h"
#include "qmotiondetector.h"
#include "qmotionsearchstate.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

QMotionSearchTask::QMotionSearchTask(IfApp* app, IfArchiveStorage* storage, const QMotionSearchStartReq& request,
    QMotionSearchState* state, const QString& user)
    : m_app(app)
    , m_storage(storage)
    , m_state(state)
    , m_request(request)
{
    if (m_app && m_app->cmdLine())
        m_maxResultCount = m_app->cmdLine()->value(QLatin1String(MaxResultsOption), 1000).toInt();
    const qint64 start = qMax(m_request.from, m_storage ? m_storage->time1() : 0);
    if (m_state)
        m_state->reset(createUniqueName(QStringLiteral("search")), m_request.device, m_request.camera, start,
            m_request.to, m_request.timeout, user);
}

QMotionSearchTask::~QMotionSearchTask()
{
    if (m_reader)
        m_reader->destroy();
    if (m_decoder)
        m_decoder->destroy();
}

bool QMotionSearchTask::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfTaskCancellable, IfTask, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QMotionSearchTask::isSearchedCodec(int codec)
{
    return codec == IfFrame::VideoMPEG4 || codec == IfFrame::VideoMjpeg || codec == IfFrame::VideoH264
        || codec == IfFrame::VideoH265;
}

void QMotionSearchTask::run()
{
    if (!m_state)
        return;
    if (!m_cancelled.load()) {
        logSearchEvent(true);
        m_reader = openReader();
        IfMediaCodecFactory* codecs = m_app ? m_app->codecs() : nullptr;
        m_decoder = codecs ? codecs->createDecoder(m_app->frameAllocator()) : nullptr;
        if (!m_reader || !m_decoder) {
            m_state->setError(QStringLiteral("No recording found for this camera!"));
        } else if (!m_reader->seek(m_state->startTime(), m_request.fastSearch ? 4 : 1)) {
            m_state->setError(QStringLiteral("Archive seek error!"));
        } else if (m_request.fastSearch) {
            scanMetadata();
        } else {
            scanDecoded();
        }
        if (m_reader)
            m_reader->destroy();
        m_reader = nullptr;
        if (m_decoder)
            m_decoder->destroy();
        m_decoder = nullptr;
        logSearchEvent(false);
    }
    m_state->setFinished(true);
}

IfArchiveStorageReader* QMotionSearchTask::openReader() const
{
    if (!Q_ASSERTL(m_storage))
        return nullptr;
    QString device = m_request.device;
    if (device == QLatin1String("kols"))
        device = QStringLiteral("kols.localarchive");
    return m_storage->reader(QChannelInfo(device, QStringLiteral("video"), m_request.camera, 0).name());
}

void QMotionSearchTask::scanMetadata()
{
    for (;;) {
        if (m_cancelled.load())
            return;
        IfFrame* read = nullptr;
        if (!m_reader->read(&read) || !read) {
            flushEvent();
            m_state->setError(QStringLiteral("Archive end reached!"));
            return;
        }
        const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(read);
        IfFrameMeta* meta = frame->meta();
        if (meta->time() > m_request.to) {
            flushEvent();
            return;
        }
        if (!isSearchedCodec(meta->codec()) || meta->frameType() != IfFrameMeta::KeyFrame)
            continue;
        IfMotionSearchMetaMsg* found = nullptr;
        if (!meta->queryExData(IfFrameMeta::MOTION, IfMotionSearchMetaMsg::IID, reinterpret_cast<void**>(&found))
            || !found) {
            m_state->setError(QStringLiteral("No metadada!"));
            continue;
        }
        const QIfPtr<IfMotionSearchMetaMsg> motion = QIfPtr<IfMotionSearchMetaMsg>::adopt(found);
        m_state->setError(QString());
        m_state->setCurrentTime(meta->time());
        processLevels(frame.get(), motion->data().time, meta->time(), motion->data().motionMask);
        if (!checkLimits())
            return;
    }
}

void QMotionSearchTask::scanDecoded()
{
    QMotionDetector detector(m_app->frameAllocator());
    for (;;) {
        if (m_cancelled.load())
            return;
        IfFrame* read = nullptr;
        if (!m_reader->read(&read) || !read) {
            flushEvent();
            m_state->setError(QStringLiteral("Archive end reached!"));
            return;
        }
        const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(read);
        if (frame->meta()->time() > m_request.to) {
            flushEvent();
            return;
        }
        if (!isSearchedCodec(frame->meta()->codec()))
            continue;
        IfFrame* decoded = nullptr;
        if (!m_decoder->process(frame.get(), &decoded) || !decoded) {
            if (decoded)
                decoded->release();
            m_state->setError(QStringLiteral("Decode frame error!"));
            continue;
        }
        const QIfPtr<IfFrame> picture = QIfPtr<IfFrame>::adopt(decoded);
        m_state->setError(QString());
        if (!detector.process(picture.get()))
            continue;
        const qint64 time = picture->meta()->time();
        m_state->setCurrentTime(time);
        const QMotionLevels levels = detector.levels();
        processLevels(picture.get(), detector.referenceTime(), time, levels);
        if (!checkLimits())
            return;
    }
}

bool QMotionSearchTask::checkLimits()
{
    if (m_state->resultCount() > m_maxResultCount) {
        m_state->setError(QStringLiteral("Event number limit exceeded!"));
        return false;
    }
    if (m_state->isTimedOut()) {
        m_state->setError(QStringLiteral("Timeout!"));
        return false;
    }
    return true;
}

void QMotionSearchTask::processLevels(IfFrame* frame, qint64 eventTime, qint64 time, const QMotionLevels& levels)
{
    // Sensitivity 1..255 (checked at the start): 255 makes every level, 0 included, count.
    const int threshold = 255 - m_request.sensitivity;
    bool hit = false;
    for (int i = 0; i < kMotionGridSize; ++i) {
        qint32& level = m_event.motionMask[size_t(i)];
        if (!m_request.detectionMask[size_t(i)]) {
            level = 0;
        } else if (levels[size_t(i)] >= threshold) {
            level = qMax(level, levels[size_t(i)]);
            hit = true;
        }
    }
    if (hit)
        m_lastMotion = time;
    const bool open = m_event.time1 > 0;
    const bool near = time - m_lastMotion <= qint64(m_request.minInterval) * 1000;
    if (open == near)
        return;
    if (near) {
        m_event.camera = m_request.camera;
        m_event.time1 = eventTime;
        m_event.time2 = 0;
        m_event.image = makeThumbnail(frame);
        return;
    }
    flushEvent();
}

void QMotionSearchTask::flushEvent()
{
    if (m_event.time1 <= 0)
        return;
    m_event.time2 = m_lastMotion;
    m_state->addResult(m_event);
    m_event = QMotionSearchResult();
}

QByteArray QMotionSearchTask::makeThumbnail(IfFrame* frame)
{
    QIfPtr<IfFrame> picture;
    if (frame->meta()->codec() == IfFrame::RawVideo) {
        picture.reset(frame);
    } else if (m_decoder) {
        IfFrame* decoded = nullptr;
        if (m_decoder->process(frame, &decoded) && decoded)
            picture = QIfPtr<IfFrame>::adopt(decoded);
        else if (decoded)
            decoded->release();
        if (!picture && m_decoder->flush(&decoded) && decoded)
            picture = QIfPtr<IfFrame>::adopt(decoded);
    }
    const int boxW = m_request.thumbnailCx;
    const int boxH = m_request.thumbnailCy;
    if (!picture || boxW <= 0 || boxH <= 0 || !picture->raw() || !picture->data())
        return QByteArray();
    const int cx = picture->meta()->cx();
    const int cy = picture->meta()->cy();
    if (cx <= 0 || cy <= 0)
        return QByteArray();
    // Fitted into the box, aspect kept; never scaled up beyond the decoded picture, so a hostile box
    // cannot ask for a huge image.
    QSize size = QSize(cx, cy).scaled(qMin(boxW, cx), qMin(boxH, cy), Qt::KeepAspectRatio);
    size = QSize(qMax(2, size.width() & ~1), qMax(2, size.height() & ~1));
    IfFrame* scaled = nullptr;
    if (!m_resizer.scaleFrame(picture.get(), m_app->frameAllocator(), &scaled, size.width(), size.height(), true)
        || !scaled)
        return QByteArray();
    const QIfPtr<IfFrame> small = QIfPtr<IfFrame>::adopt(scaled);
    IfFrameRaw* raw = small->raw();
    const int w = small->meta()->cx();
    const int h = small->meta()->cy();
    if (!raw || !small->data() || w <= 0 || h <= 0)
        return QByteArray();
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull())
        return QByteArray();
    const uchar* base = small->data();
    for (int y = 0; y < h; ++y) {
        const uchar* ly = base + raw->offset(0) + y * raw->stride(0);
        const uchar* lu = base + raw->offset(1) + (y / 2) * raw->stride(1);
        const uchar* lv = base + raw->offset(2) + (y / 2) * raw->stride(2);
        uchar* out = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // BT.601 limited range to RGB.
            const int c = int(ly[x]) - 16;
            const int d = int(lu[x / 2]) - 128;
            const int e = int(lv[x / 2]) - 128;
            out[3 * x] = uchar(qBound(0, (298 * c + 409 * e + 128) >> 8, 255));
            out[3 * x + 1] = uchar(qBound(0, (298 * c - 100 * d - 208 * e + 128) >> 8, 255));
            out[3 * x + 2] = uchar(qBound(0, (298 * c + 516 * d + 128) >> 8, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG"))
        return QByteArray();
    return bytes;
}

void QMotionSearchTask::logSearchEvent(bool begin)
{
    IfAppLog* log = m_app ? m_app->log() : nullptr;
    if (!log)
        return;
    QDvrEvent event;
    log->makeEvent(&event, 1, 3, nullptr);
    event.dvrId = m_request.device;
    event.sourceType = QStringLiteral("video");
    event.source = m_request.camera;
    event.message = QStringLiteral("Motion search");
    event.user = m_state->user();
    if (begin)
        event.time2 = 0;
    else
        event.time1 = 0;
    log->postEvent(event);
}
