#include "qkolsptzpanoramacreatorobserver.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifmediacodecfactory.h"
#include "ifmediaobject.h"
#include "ifnetworkplugin.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qkolsconnectiontexts.h"
#include "qkolsrecorderrecords.h"
#include "qframeresizer.h"
#include "auth/qrelayaddress.h"
#include "texts/qportnumber.h"

#include <QtCore/QtEndian>

using namespace kols;

namespace {

constexpr int defaultColumns = 11;
constexpr int defaultRows = 5;
constexpr int defaultCx = 2048;
constexpr int defaultCy = 512;

int even(int value) { return value & 1 ? value - 1 : value; }

double option(IfCmdLine* options, const char* key, double fallback)
{
    if (!options)
        return fallback;
    bool ok = false;
    const double value = options->value(QLatin1String(key), fallback).toDouble(&ok);
    // Zero or negative fractions would divide by zero or turn the picture over.
    return ok && value >= 1 ? value : fallback;
}

} // namespace

QKolsPtzPanoramaCreatorObserver::QKolsPtzPanoramaCreatorObserver(IfApp* app, IfTaskScheduler* queue,
    IfNetworkSocketFactory* factory, const QKolsServerAddress* server, IfPtzPanoramaDome* dome, int channel,
    const QString& deviceId, const QKolsTiming& timing)
    : m_app(app)
    , m_factory(factory)
    , m_server(server)
    , m_dome(dome)
    , m_channel(channel)
    , m_timing(timing)
    , m_converter(app ? app->frameAllocator() : nullptr)
    , m_task(queue)
{
    IfCmdLine* options = app ? app->cmdLine() : nullptr;
    m_framesPerWidth = option(options, "ptzPanoramaCreator.framesPerWidth", 7);
    m_framesPerHeight = option(options, "ptzPanoramaCreator.framesPerHeight", 3.5);
    m_converter.setTextCodec(kolsTextCodec(options));
    m_identifier = QStringLiteral("PtzPanorama_%1_%2").arg(deviceId).arg(channel);
    m_identifier.replace(QLatin1Char('.'), QLatin1Char('_'));
    openSettings();
    if (m_settings)
        m_picture = m_settings->value(QStringLiteral("panorama")).value<QImage>();
}

QKolsPtzPanoramaCreatorObserver::~QKolsPtzPanoramaCreatorObserver()
{
    if (m_settings)
        std::exchange(m_settings, nullptr)->release();
    m_buffer.clear();
    m_task.cancel();
    if (m_socket) {
        m_socket->setObserver(nullptr, 0);
        m_socket->abort();
    }
    m_login.setup(static_cast<IfMsgSocket*>(nullptr), QString(), QString(), QString(), 0, nullptr);
    releaseSocket();
    m_stitcher.reset();
    m_resizer.reset();
    if (IfMediaObject* decoder = std::exchange(m_decoder, nullptr))
        decoder->destroy();
}

void QKolsPtzPanoramaCreatorObserver::openSettings()
{
    IfSettingsManagerEx* manager = m_app ? m_app->settings() : nullptr;
    if (!manager || !manager->globalGroupForConnection(m_identifier, &m_settings))
        m_settings = nullptr;
}

int QKolsPtzPanoramaCreatorObserver::targetWidth() const { return (int(m_cx / m_framesPerWidth) + 7) & ~7; }

int QKolsPtzPanoramaCreatorObserver::targetHeight() const { return (int(m_cy / m_framesPerHeight) + 7) & ~7; }

void QKolsPtzPanoramaCreatorObserver::start(int columns, int rows, int cx, int cy)
{
    if (columns < 1)
        columns = defaultColumns;
    if (rows < 1)
        rows = defaultRows;
    if (cx < 1 || cx > MaxSize)
        cx = defaultCx;
    if (cy < 1 || cy > MaxSize)
        cy = defaultCy;

    releaseSocket();
    IfMsgSocket* socket = nullptr;
    if (m_factory && m_factory->create(0, this, &socket, false) && socket) {
        m_socket = socket;
        const QString address = m_server ? m_server->address : QString();
        const QString host = isRelayAddress(address) ? relayHost(address) : address;
        socket->connectToHost(host.toLocal8Bit(), m_server ? QPortNumber::socketPort(m_server->port) : 0);
    }

    m_finished = false;
    m_grab = false;
    m_cx = cx;
    m_cy = cy;
    m_columns = columns;
    m_rows = rows;
    m_stepX = even(cx / columns);
    m_stepY = even(cy / rows);
    m_column = 0;
    m_row = 0;
    m_panStep = 2.0 / columns;
    m_tiltStep = 0.5 / rows;

    m_stitcher = std::make_unique<QPtzPanoramaCreator>(cx, cy);
    m_buffer = QByteArray(int(m_stitcher->size()), '\0');
    if (IfMediaObject* decoder = std::exchange(m_decoder, nullptr))
        decoder->destroy();
    if (m_app && m_app->codecs())
        m_decoder = m_app->codecs()->createDecoder(m_app->frameAllocator());
    m_resizer = std::make_unique<QFrameResizer>();

    if (m_dome)
        m_dome->panoramaMove(m_channel, -1.0, 0.0);
    m_task.set(this, &QKolsPtzPanoramaCreatorObserver::setGrab);
    m_task.schedule(m_timing.panoramaFirstGrabMs);
}

QImage QKolsPtzPanoramaCreatorObserver::panorama(int width, int height) const
{
    if (m_picture.isNull() || width < 1 || height < 1)
        return QImage();
    return m_picture.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);
}

void QKolsPtzPanoramaCreatorObserver::setGrab()
{
    m_task.cancel();
    m_grab = true;
}

void QKolsPtzPanoramaCreatorObserver::releaseSocket()
{
    if (IfMsgSocket* socket = std::exchange(m_socket, nullptr))
        socket->release();
}

void QKolsPtzPanoramaCreatorObserver::send(quint32 kind, const QByteArray& record)
{
    if (m_socket)
        m_socket->send(kind, record.constData(), quint32(record.size()));
}

void QKolsPtzPanoramaCreatorObserver::log(const QString& text)
{
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, QStringLiteral("Ptz Panorama Creation"), relayTarget(m_server ? m_server->address : QString()));
}

void QKolsPtzPanoramaCreatorObserver::stateChanged(quint32, int state)
{
    if (state == IfMsgSocket::Connected) {
        if (m_socket && m_server) {
            // The live login of QKolsLogin: the same record, but a challenge instead of a password in
            // clear unless the login is a simple one.
            m_login.setup(m_socket, m_server->address, m_server->login, m_server->password, liveLoginCode,
                m_app ? m_app->cmdLine() : nullptr);
            m_login.sendStreamLogin();
        }
    } else if (state == IfMsgSocket::Error) {
        log(kolsSocketStateText(state, m_socket));
        if (m_socket) {
            m_socket->setObserver(nullptr, 0);
            m_socket->abort();
        }
        releaseSocket();
    }
}

void QKolsPtzPanoramaCreatorObserver::dataReceived(quint32, quint32 kind, const char* data, quint32 size)
{
    if (kind == LoginReplyKind) {
        if (!data || size < 32)
            return;
        const int status = qFromLittleEndian<qint32>(data + 28);
        if (status != 0) {
            log(kolsLoginRefusedText(status));
            return;
        }
        send(SendVideoKind, int32Record(1));
        send(StreamMaskKind, int32Record(qint32(1u << (m_channel & 31))));
        QByteArray rate(16, '\0');
        qToLittleEndian<qint32>(m_channel, rate.data());
        qToLittleEndian<qint32>(1, rate.data() + 4);
        send(FrameRateKind, rate);
    } else if (kind == StreamChallengeKind) {
        m_login.answerStreamChallenge(data, size);
    } else if (kind == FrameKind) {
        onFrame(data, size);
    }
}

void QKolsPtzPanoramaCreatorObserver::onFrame(const char* data, quint32 size)
{
    if (!data || size < quint32(QKolsFrameHeader::Size) || !m_grab || m_finished || !m_stitcher)
        return;
    const QKolsFrameHeader header = QKolsFrameHeader::read(data, size);
    if (header.total < 0 || qint64(size) < qint64(QKolsFrameHeader::Size) + header.total
        || header.camera != m_channel)
        return;
    IfFrame* frame = nullptr;
    if (!m_converter.frameFromHeader(header, data + QKolsFrameHeader::Size, qint64(size) - QKolsFrameHeader::Size, &frame))
        return;
    refreshPicture();
    IfFrame* picture = nullptr;
    if (m_decoder && m_decoder->process(frame, &picture) && picture) {
        IfFrame* scaled = nullptr;
        if (m_resizer->scaleFrame(picture, m_app->frameAllocator(), &scaled, targetWidth(), targetHeight(), false)
            && scaled) {
            IfFrameRaw* raw = scaled->raw();
            IfFrameMeta* meta = scaled->meta();
            if (raw && meta && scaled->data()) {
                const uchar* base = scaled->data();
                m_stitcher->addFrame(base + raw->offset(0), base + raw->offset(1), base + raw->offset(2),
                    raw->stride(0), raw->stride(1), meta->cx(), meta->cy(), m_column * m_stepX, m_row * m_stepY);
            }
            scaled->release();
        }
        picture->release();
    }
    frame->release();

    m_grab = false;
    if (++m_column >= m_columns) {
        ++m_row;
        m_column = 0;
    }
    if (m_row < m_rows) {
        if (m_dome)
            m_dome->panoramaMove(m_channel, m_column * m_panStep - 1.0, 0 - m_row * m_tiltStep);
        m_task.set(this, &QKolsPtzPanoramaCreatorObserver::setGrab);
        m_task.schedule(m_timing.panoramaGrabMs);
    } else {
        finish();
    }
}

void QKolsPtzPanoramaCreatorObserver::refreshPicture()
{
    if (!m_stitcher)
        return;
    m_stitcher->copyTo(reinterpret_cast<uchar*>(m_buffer.data()), m_buffer.size());
    // Blue, green, red, alpha in memory is ARGB32 on this byte order.
    m_picture = QImage(reinterpret_cast<const uchar*>(m_buffer.constData()), m_cx, m_cy, QImage::Format_ARGB32).copy();
}

void QKolsPtzPanoramaCreatorObserver::finish()
{
    m_finished = true;
    m_task.cancel();
    if (m_socket) {
        m_socket->setObserver(nullptr, 0);
        m_socket->abort();
    }
    releaseSocket();
    refreshPicture();
    if (m_settings) {
        m_settings->setValue(QStringLiteral("panorama"), m_picture);
        m_settings->sync();
        std::exchange(m_settings, nullptr)->release();
        openSettings();
        if (!m_settings && m_app && m_app->log())
            m_app->log()->warning(QStringLiteral("Cannot open the settings group %1 again").arg(m_identifier),
                QStringLiteral("Ptz Panorama Creation"), relayTarget(m_server ? m_server->address : QString()));
    }
    m_stitcher.reset();
    if (IfMediaObject* decoder = std::exchange(m_decoder, nullptr))
        decoder->destroy();
    m_resizer.reset();
}
