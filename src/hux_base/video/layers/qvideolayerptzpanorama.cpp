// The PTZ layer's panorama strip: a wide picture of an absolute-position camera's whole field,
// built by its recording server, shown in the picture's bottom-left corner while the pointer is
// over it; a click on it turns the camera there.
#include "video/layers/qvideolayerptz.h"

#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifvideochannelservice.h"
#include "kols/qkolsmessages.h"
#include "interfaces/ptzmanagerinterface.h"
#include "qassert.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QMutexLocker>
#include <QtGui/QFont>
#include <QtGui/QPainter>

QRect QVideoLayerPtz::panoramaStrip(const QRect& r)
{
    if (!(PanoramaHeight < r.height() / 2 && PanoramaWidth + 110 < r.width()))
        return QRect();
    return QRect(r.left() + 10, r.bottom() - 10 - PanoramaHeight, PanoramaWidth, PanoramaHeight);
}

QPoint QVideoLayerPtz::panoramaPosition(const QPoint& p, const QRect& strip, const PanoramaPlace& place)
{
    double u = double(p.x() - strip.x()) / PanoramaWidth - place.horizontalOffset;
    // The strip wraps around horizontally.
    if (u < 0)
        u += 1;
    const double v = double(p.y() - strip.y()) / PanoramaHeight - place.verticalOffset;
    const int pan = int(double(place.xMax - place.xMin) * u + place.xMin);
    const int tilt = int(place.yMax - double(place.yMax - place.yMin) * v);
    return QPoint(pan, tilt);
}

void QVideoLayerPtz::initPanoramaImage()
{
    m_panoramaImage = QImage(PanoramaWidth + 4, PanoramaHeight + 4, QImage::Format_RGBA8888);
    m_panoramaImage.fill(Qt::transparent);
    QPainter painter(&m_panoramaImage);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect strip(0, 0, PanoramaWidth, PanoramaHeight);
    const int alphas[4] = { 16, 32, 64, 96 };
    for (int i = 0; i < 4; ++i)
        painter.fillRect(strip.translated(4 - i, 4 - i), QColor(0, 0, 0, alphas[i]));
    m_imageDirty = true;
}

void QVideoLayerPtz::paintPanoramaText(const QString& text)
{
    if (m_panoramaImage.isNull())
        initPanoramaImage();
    QPainter painter(&m_panoramaImage);
    painter.setPen(Qt::yellow);
    painter.setFont(QFont(QStringLiteral("Arial"), 10));
    painter.drawText(QRect(0, 0, PanoramaWidth, PanoramaHeight), Qt::AlignCenter, text);
    m_imageDirty = true;
}

bool QVideoLayerPtz::updatePanoramaImage(const QByteArray& data, bool finished)
{
    if (data.size() != PanoramaWidth * PanoramaHeight * 4)
        return false;
    if (m_panoramaImage.isNull())
        initPanoramaImage();
    const QImage picture(reinterpret_cast<const uchar*>(data.constData()), PanoramaWidth, PanoramaHeight,
                         PanoramaWidth * 4, QImage::Format_ARGB32);
    {
        QPainter painter(&m_panoramaImage);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), picture);
    }
    if (!finished)
        paintPanoramaText(tr("Creating panorama. Please wait ..."));
    m_imageDirty = true;
    return true;
}

void QVideoLayerPtz::showPanorama(const QRect& strip, int area)
{
    const QString name = m_display->areaName(area);
    IfVideoChannel* video = nullptr;
    if (!Q_VERIFY(m_display->videoChannel(area, &video)))
        video = nullptr;
    if (!m_panoramaShown && video) {
        m_panoramaRect = strip;
        m_panoramaOpacity.animateTo(1);
        m_panoramaShown = true;
        m_panoramaActive = true;
        if (name != m_panoramaChannel) {
            if (m_panoramaImage.isNull())
                initPanoramaImage();
            QPainter(&m_panoramaImage).fillRect(QRect(0, 0, PanoramaWidth, PanoramaHeight), Qt::black);
            paintPanoramaText(tr("Loading panorama. Please wait ..."));
            requestPanorama(video);
            m_panoramaChannel = name;
        } else if (!m_panoramaFinished && !m_getPanoramaCmd) {
            requestPanorama(video);
        }
    }
    if (video)
        video->release();
}

void QVideoLayerPtz::hidePanorama()
{
    if (!m_panoramaShown)
        return;
    m_panoramaOpacity.animateTo(0);
    m_panoramaShown = false;
}

void QVideoLayerPtz::dropPanoramaRequest()
{
    if (!m_getPanoramaCmd)
        return;
    if (m_callback)
        m_callback->disconnect(m_getPanoramaCmd->notifier());
    m_getPanoramaCmd->cancel();
    m_getPanoramaCmd->release();
    m_getPanoramaCmd = nullptr;
}

void QVideoLayerPtz::requestPanorama(IfVideoChannel* video)
{
    if (!Q_ASSERTL(video != 0))
        return;
    dropPanoramaRequest();
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfKolsGetPtzPanoramaCmd* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    if (!m_callback)
        m_callback = std::make_unique<QCoreCallback>(m_app->guiThread());
    m_getPanoramaCmd = cmd;
    m_callback->connectEmpty(cmd->notifier(), this, &QVideoLayerPtz::onPanoramaDone);
    cmd->req().cx = PanoramaWidth;
    cmd->req().cy = PanoramaHeight;
    video->send(cmd);
}

void QVideoLayerPtz::onPanoramaDone()
{
    m_display->whenLocked(this, [this] { takePanorama(); });
}

void QVideoLayerPtz::takePanorama()
{
    IfKolsGetPtzPanoramaCmd* cmd = m_getPanoramaCmd;
    if (!cmd || !cmd->isFinished())
        return;
    if (cmd->isSuccess()) {
        const auto& res = cmd->res();
        Q_VERIFY(updatePanoramaImage(m_getPanoramaCmd->res().data, res.isFinished));
        m_panoramaFinished = res.isFinished;
        // The server names its corrections the other way round.
        m_place.horizontalOffset = res.verticalCorrection / 1000.0;
        m_place.verticalOffset = res.horizontalCorrection / 1000.0;
        m_place.xMin = res.xMin;
        m_place.xMax = res.xMax;
        m_place.yMin = res.yMin;
        m_place.yMax = res.yMax;
    } else {
        // Clicks in the strip centre the camera instead.
        m_panoramaActive = false;
    }
    m_callback->disconnect(cmd->notifier());
    m_getPanoramaCmd = nullptr;
    cmd->release();
}

void QVideoLayerPtz::drawPanorama()
{
    if (m_imageDirty && !m_panoramaImage.isNull() && m_renderer) {
        if (!m_panoramaTexture)
            m_panoramaTexture.reset(m_renderer->createTextureRGB(PanoramaWidth + 4, PanoramaHeight + 4));
        if (m_panoramaTexture)
            m_panoramaTexture->update(m_panoramaImage);
        m_imageDirty = false;
    }
    if (m_panoramaActive && m_panoramaTexture)
        m_panoramaTexture->draw(QRect(m_panoramaRect.topLeft(), m_panoramaTexture->size()), m_panoramaOpacity.value());
}
