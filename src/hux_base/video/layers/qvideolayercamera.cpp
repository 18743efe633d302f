#include "video/layers/qvideolayercamera.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifvideochannelservice.h"
#include "layouts/qgridlayoutsettings.h"
#include "video/qvideodisplay.h"
#include "video/qvideodisplaygridlayout.h"
#include "dialogs/qviewhostdialog.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "qassert.h"
#include "qframepixels.h"
#include "video/renderer/qvideopictureconverter.h"
#include "video/renderer/qvideorenderergl.h"
#include "video/renderer/qvideoutils.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QMutexLocker>
#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>

QVideoLayerCamera::QVideoLayerCamera(HuxInterface* app, QWidget*, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_display(display)
    , m_utils(std::make_unique<QVideoUtils>(app && app->core() ? app->core()->frameAllocator() : nullptr))
{
}

QVideoLayerCamera::~QVideoLayerCamera()
{
    // Without a stop (a display left on a held thread) the converter's threads are told to end and
    // not waited for.
    m_converter.reset();
    dropAllScaled();
    for (IfFrame* f : m_lastFrame)
        if (f)
            f->release();
}

bool QVideoLayerCamera::handleEvent(QEvent* event)
{
    // The areas are read from the display's published copy: no mutex.
    if (!event || event->type() != QEvent::MouseButtonPress)
        return false;
    return selectArea(static_cast<QMouseEvent*>(event)->pos());
}

bool QVideoLayerCamera::selectArea(const QPoint& pos)
{
    const int area = m_display->areaAt(pos);
    if (area == -1 || !m_display->hasVideoChannel(area) || !m_app || !m_app->current())
        return false;
    const QString name = m_display->areaName(area);
    if (name.isEmpty() || name == m_app->current()->videoChannel())
        return false;
    m_app->current()->setVideoChannel(name);
    return true;
}

QList<QAction*> QVideoLayerCamera::actions(const QPoint&, int area)
{
    // Only the display's published areas and the layout are read: no mutex.
    QList<QAction*> list;
    const bool camera = m_display->hasVideoChannel(area);
    const QString name = m_display->areaName(area);
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    const bool snapshot = options ? options->value(QStringLiteral("snapshot.menuAction"), true).toBool() : true;
    if (camera && snapshot && m_app && m_app->actions())
        if (QAction* action = m_app->actions()->createAction(nullptr, QStringLiteral("Snapshot"), QContextData()))
            list << action;
    if (!m_app || !m_app->admin() || !m_app->admin()->isLoggedIn())
        return list;
    auto icon = [this](const char* which) {
        return m_app->icons() ? m_app->icons()->icon(QLatin1String(which)) : QIcon();
    };
    auto separator = [] {
        auto* s = new QAction(nullptr);
        s->setSeparator(true);
        return s;
    };
    auto* adapter = dynamic_cast<QVideoDisplayGridLayout*>(m_display->displayLayout());
    QGridLayoutSettings* layout = adapter ? adapter->settings() : nullptr;
    if (layout && area >= 0 && area < m_display->areaCount()) {
        auto* remove = new QAction(icon("delete"), camera ? tr("Remove this camera") : tr("Remove this view"), nullptr);
        const QPointer<QGridLayoutSettings> target(layout);
        const QString shown = layout->view(area);
        connect(remove, &QAction::triggered, this, [target, area, shown] {
            if (target && target->view(area) == shown)
                target->setView(area, QString());
        });
        list << remove << separator();
        for (int i = 0; i < m_display->streamCount(area); ++i)
            list << new QSetStreamAction(layout, area, i);
    }
    if (!camera)
        return list;
    const int lens = m_display->fisheyeType(area);
    if (lens != 0 && !m_display->isArchive(area)) {
        list << separator();
        auto* configure = new QAction(icon("fisheye"), tr("Fisheye lens configuration"), nullptr);
        connect(configure, &QAction::triggered, this, [this, area, name] { changeFisheyeConfiguration(area, name); });
        list << configure;
        if (layout) {
            auto* panorama = new QAction(tr("Panorama view"), nullptr);
            panorama->setCheckable(true);
            panorama->setChecked(layout->isFisheyePanoramaView(area));
            const QPointer<QGridLayoutSettings> target(layout);
            connect(panorama, &QAction::triggered, this,
                    [this, target, area, name](bool on) { changeFisheyeView(target, area, name, on); });
            list << panorama;
        }
    }
    list << separator();
    const QString texts[3] = { tr("No fisheye lens"), tr("Fisheye lens"), tr("Inverted fisheye lens") };
    for (int type = 0; type < 3; ++type) {
        auto* action = new QAction(texts[type], nullptr);
        action->setCheckable(true);
        action->setChecked(lens == type);
        connect(action, &QAction::triggered, this, [this, area, name, type] { setLensType(area, name, type); });
        list << action;
    }
    list << separator();
    auto* audio = new QAction(icon("audio"), tr("Audio playback configuration"), nullptr);
    connect(audio, &QAction::triggered, this, [this, name] { changeAudioConfiguration(name); });
    list << audio;
    return list;
}

void QVideoLayerCamera::setLensType(int area, const QString& name, int type)
{
    IfVideoChannel* channel = nullptr;
    if (m_display->areaName(area) != name || !m_display->videoChannel(area, &channel) || !channel)
        return;
    IfVideoChannelService* service = nullptr;
    if (channel->queryInterface(IfVideoChannelService::IID, reinterpret_cast<void**>(&service)) && service) {
        service->setFisheyeType(type);
        service->release();
    }
    channel->release();
    // The area's textures are made again for the new lens.
    m_display->whenLocked(this, [this, area] { post(&QVideoLayerCamera::resetArea, area); });
}

void QVideoLayerCamera::changeAudioConfiguration(const QString& name)
{
    if (!name.startsWith(QLatin1String("video.")))
        return;
    QViewHostDialog dialog(QStringLiteral("AudioPlaybackConfigView.") + name, tr("Audio playback configuration"), m_app);
    QModalLoops::execDialog(&dialog);
    reselect(name);
}

void QVideoLayerCamera::reselect(const QString& name)
{
    // Through an empty name, so that the change is signalled (and every view re-reads the camera)
    // also when the camera already was the current one.
    if (!m_app || !m_app->current())
        return;
    m_app->current()->setVideoChannel(QString());
    m_app->current()->setVideoChannel(name);
}

void QVideoLayerCamera::changeFisheyeConfiguration(int area, const QString& name)
{
    if (!name.startsWith(QLatin1String("video.")))
        return;
    QViewHostDialog dialog(QStringLiteral("FisheyeConfigView.") + name, tr("Fisheye configuration"), m_app);
    QModalLoops::execDialog(&dialog);
    // The dialog may have moved the lens circle.
    m_display->whenLocked(this, [this, area] { post(&QVideoLayerCamera::reloadFisheyeCircle, area); });
    reselect(name);
}

void QVideoLayerCamera::changeFisheyeView(QGridLayoutSettings* layout, int area, const QString& name, bool panorama)
{
    // Only while the display runs, and only for the camera the menu was made for (the areas from the
    // display's published copy, no mutex): the layout's signal reaches the layers, which take it.
    if (!m_running || !layout || area < 0 || area >= m_display->areaCount() || m_display->areaName(area) != name)
        return;
    layout->changeFisheyeView(area, panorama);
}

void QVideoLayerCamera::start(IfTaskScheduler* videoThread)
{
    Q_ASSERTL(m_display->isVideoThread());
    VideoRendererGlInterface* renderer = m_display->glRenderer();
    m_yuvMode = renderer && renderer->shadersSupported();
    auto* gl = dynamic_cast<QVideoRendererGl*>(renderer);
    m_plainRgb = !m_yuvMode || (gl && gl->publishesImages());
    QMutexLocker lock(m_display->mutex());
    m_converter = m_plainRgb
        ? std::make_unique<QVideoPictureConverter>(QVideoPictureConverter::PassFactory(), m_pictureClock)
        : nullptr;
    if (m_converter)
        m_converter->setAreas(m_lastFrame.size());
    // This layer asks for a picture's scene once the picture is converted (wantsRedraw).
    if (auto* display = dynamic_cast<QVideoDisplay*>(m_display))
        display->setPictureScenesAskedByLayers(m_converter != nullptr);
    m_videoThread = videoThread;
    m_running = true;
}

QSize QVideoLayerCamera::uploadSize(const QSize& picture, const QSize& videoRect)
{
    if (picture.isEmpty() || videoRect.isEmpty())
        return QSize();
    QSize s = picture.scaled(videoRect, Qt::KeepAspectRatio);
    // A picture of extreme aspect ratio (4096x2) scales one side to 0: at least 2 px a side, so
    // that a texture is still made.
    s = QSize((qMax(s.width(), 2) + 1) & ~1, (qMax(s.height(), 2) + 1) & ~1);
    if (s.width() > picture.width() && s.height() > picture.height())
        s = picture;
    return s;
}

QSize QVideoLayerCamera::rgbUploadSize(const QSize& picture, const QSize& videoRect)
{
    if (picture.isEmpty() || videoRect.isEmpty())
        return QSize();
    // A rectangle larger than the picture on both sides: the picture as it is, OpenGL enlarges it.
    if (videoRect.width() > picture.width() && videoRect.height() > picture.height())
        return picture;
    // The display stretches the picture over its rectangle unless it keeps the aspect ratio (then
    // the rectangle is already fitted): libswscale's one pass makes it at that size exactly, odd
    // sides too (RGBA has no half-size planes), so that it is copied and not stretched by a pixel.
    return videoRect;
}

void QVideoLayerCamera::releaseAreaTextures(int area)
{
    if (area < 0 || area >= m_yuvTexture.size())
        return;
    releaseYuvTexture(area);
    releaseRgbTexture(area);
}

void QVideoLayerCamera::releaseRgbTexture(int area)
{
    if (area < 0 || area >= m_rgbTexture.size())
        return;
    delete m_rgbTexture[area];
    m_rgbTexture[area] = nullptr;
}

void QVideoLayerCamera::releaseTextures()
{
    for (int i = 0; i < m_yuvTexture.size(); ++i)
        releaseAreaTextures(i);
    m_yuvTexture.clear();
    m_panoramaTexture.clear();
    m_rgbTexture.clear();
    m_fisheye.clear();
}

void QVideoLayerCamera::keepLastFrame(int area, IfFrame* frame)
{
    if (m_lastFrame[area] == frame)
        return;
    frame->addRef();
    if (m_lastFrame[area])
        m_lastFrame[area]->release();
    m_lastFrame[area] = frame;
}

void QVideoLayerCamera::uploadYuv(int area, IfFrame* frame, const QRect& rect, const QSize& size)
{
    VideoRendererTextureYUVInterface*& texture = m_yuvTexture[area];
    if (!texture && !size.isEmpty())
        texture = m_display->glRenderer()->createTextureYUV(size.width(), size.height());
    const Scaled& s = m_scaled.value(area);
    if (texture && s.picture && s.source == frame && s.rect == rect
        && s.size == QVideoUtils::targetSize(frame, rect, texture))
        texture->update(s.picture);
    else if (texture)
        m_utils->updateTextureYUV(frame, rect, texture);
    dropScaled(area);
}

void QVideoLayerCamera::dropScaled(int area)
{
    if (area < 0 || area >= m_scaled.size())
        return;
    Scaled& s = m_scaled[area];
    if (s.picture)
        s.picture->release();
    if (s.source)
        s.source->release();
    s = Scaled();
}

void QVideoLayerCamera::dropAllScaled()
{
    for (int i = 0; i < m_scaled.size(); ++i)
        dropScaled(i);
}

void QVideoLayerCamera::scalePending()
{
    // Only the YUV road uploads a scaled picture.
    if (m_plainRgb)
        return;
    const int count = qMin(qMin(m_lastFrame.size(), m_scaled.size()), m_zoom.size());
    for (int i = 0; i < count; ++i) {
        IfFrame* frame = m_lastFrame[i];
        if (!m_pending[i] || !frame || m_scaled[i].source == frame || m_display->fisheyeType(i) != 0 || heldBack(i))
            continue;
        dropScaled(i);
        const QRect rect = m_zoom[i].rect().toRect();
        const QSize size = uploadSize(QSize(frame->meta()->cx(), frame->meta()->cy()), m_display->videoRect(i).size());
        IfFrame* scaled = nullptr;
        if (size.isEmpty() || !m_utils->scaleYUV(frame, rect, size, &scaled) || !scaled)
            continue;
        frame->addRef();
        m_scaled[i] = { scaled, frame, rect, QVideoUtils::targetSize(frame->meta()->cx(), frame->meta()->cy(), rect, size) };
    }
}

VideoRendererTextureRGBInterface* QVideoLayerCamera::rgbTexture(int area, const QSize& size)
{
    VideoRendererTextureRGBInterface*& texture = m_rgbTexture[area];
    if (texture && texture->textureSize() != size) {
        delete texture;
        texture = nullptr;
    }
    if (!texture && !size.isEmpty())
        texture = m_display->glRenderer()->createTextureRGB(size.width(), size.height());
    return texture;
}

void QVideoLayerCamera::uploadRgb(int area, IfFrame* frame, const QRect& rect, const QSize& size)
{
    if (VideoRendererTextureRGBInterface* texture = rgbTexture(area, size))
        m_utils->updateTextureRGB(frame, rect, texture);
}

void QVideoLayerCamera::frame(int area, IfFrame* frame)
{
    Q_ASSERTL(m_display->isVideoThread());
    if (!frame || !frame->meta() || area < 0 || area >= m_lastFrame.size() || area >= m_yuvTexture.size()
        || !m_display->glRenderer())
        return;
    const int codec = frame->meta()->codec();
    if (codec != IfFrame::RawVideo) {
        // A status text replaces the picture, also one still waiting: the background layer shows it.
        if (codec == IfFrame::VideoText) {
            releaseAreaTextures(area);
            // As if the waiting picture had been uploaded: the zoom it was cut with is the one used.
            if (m_pending[area]) {
                m_sourceRect[area] = m_zoom[area].rect().toRect();
                m_pending[area] = false;
            }
            dropScaled(area);
            if (m_converter)
                m_converter->cancel(area);
            if (area < m_pace.size()) {
                m_pace[area].forget();
                m_paced[area] = false;
            }
            // Nor does anything bring the picture back over the status: a zoom that moves re-cut it,
            // and a resize handed it to the area again.
            if (m_lastFrame[area]) {
                m_lastFrame[area]->release();
                m_lastFrame[area] = nullptr;
            }
        }
        return;
    }
    // A picture handed again (a resize, a new texture) is the one shown already.
    const bool again = frame == m_lastFrame[area];
    // A fisheye picture is dewarped in passes of its own at once, unless it has to wait for its place
    // in the pace; a plain one waits for the render.
    if (m_yuvMode && m_display->fisheyeType(area) != 0) {
        if (!waitsForPace(area, frame, again)) {
            upload(area, frame);
            return;
        }
        keepLastFrame(area, frame);
        m_pending[area] = true;
        return;
    }
    keepLastFrame(area, frame);
    m_pending[area] = true;
    if (convertsAside(area))
        m_lastSerial[area] = m_converter->submit(area, frame, uploadRectOf(area), rgbUploadSizeOf(area, frame));
    else
        waitsForPace(area, frame, again);
}

qint64 QVideoLayerCamera::now() const
{
    return m_pictureClock ? m_pictureClock() : QVideoPicturePace::steadyNow();
}

bool QVideoLayerCamera::waitsForPace(int area, IfFrame* frame, bool again)
{
    if (area < 0 || area >= m_pace.size())
        return false;
    m_paced[area] = !again;
    if (again)
        return false;
    const qint64 at = now();
    const qint64 time = frame->meta()->time();
    m_turn[area] = m_pace[area].came(time, at);
    return !m_pace[area].mayShow(time, m_turn[area], at);
}

bool QVideoLayerCamera::heldBack(int area) const
{
    IfFrame* frame = m_lastFrame.value(area);
    return frame && m_pending.value(area) && m_paced.value(area) && !convertsAside(area)
        && !m_pace[area].mayShow(frame->meta()->time(), m_turn[area], now());
}

bool QVideoLayerCamera::convertsAside(int area) const
{
    return m_converter && area >= 0 && area < m_lastSerial.size() && !(m_yuvMode && m_display->fisheyeType(area) != 0);
}

QRect QVideoLayerCamera::uploadRectOf(int area) const
{
    return m_zoom[area].rect().toRect();
}

QSize QVideoLayerCamera::rgbUploadSizeOf(int area, IfFrame* frame) const
{
    return rgbUploadSize(QSize(frame->meta()->cx(), frame->meta()->cy()), m_display->videoRect(area).size());
}

bool QVideoLayerCamera::uploadConverted(int area)
{
    // The oldest finished picture that is still to show, one a scene; older ones (shown already, or
    // cut for a zoom or size the area has left) are given back on the way.
    QVideoPictureConverter::Finished done;
    bool refused = false;
    while (m_converter->take(area, &done)) {
        IfFrame* last = m_lastFrame[area];
        const bool newer = done.serial > m_shownSerial[area];
        const bool fits = last && done.ok && done.rect == uploadRectOf(area)
            && done.uploadSize == rgbUploadSizeOf(area, last);
        bool uploaded = false;
        if (newer && fits) {
            releaseYuvTexture(area);
            VideoRendererTextureRGBInterface* texture = rgbTexture(area, done.uploadSize);
            const int stride = done.pixels->stride();
            uchar* top = done.pixels->data() + qint64(done.size.height() - 1) * stride;
            uploaded = texture && texture->update(top, -stride, done.size);
        }
        if (uploaded) {
            m_sourceRect[area] = done.rect;
            m_shownSerial[area] = done.serial;
            ++m_uploads[area];
            if (done.serial == m_lastSerial[area])
                m_pending[area] = false;
        }
        refused = !uploaded && done.serial == m_lastSerial[area] && m_shownSerial[area] < done.serial;
        m_converter->recycle(area, std::move(done.pixels));
        if (uploaded)
            break;
    }
    // The newest picture refused, or cut for a zoom or size the area has left: the render converts
    // it itself.
    return refused && m_pending[area];
}

void QVideoLayerCamera::upload(int area, IfFrame* frame)
{
    const QRect rect = m_zoom[area].rect().toRect();
    const QSize picture(frame->meta()->cx(), frame->meta()->cy());
    const QSize size = uploadSize(picture, m_display->videoRect(area).size());
    const bool fisheye = m_display->fisheyeType(area) != 0;
    if (m_yuvMode && (fisheye || !m_plainRgb)) {
        // A fisheye picture is dewarped whole, at its own size. A texture of the other kind (the
        // lens type changed meanwhile) is made again.
        releaseRgbTexture(area);
        VideoRendererTextureYUVInterface* texture = m_yuvTexture[area];
        if (texture && (texture->textureSize() != (fisheye ? picture : size)
                        || fisheye != (dynamic_cast<VideoTextureFisheyeInterface*>(texture) != nullptr)))
            releaseYuvTexture(area);
        if (fisheye)
            uploadFisheye(area, frame, picture);
        else
            uploadYuv(area, frame, rect, size);
    } else {
        releaseYuvTexture(area);
        uploadRgb(area, frame, rect, rgbUploadSize(picture, m_display->videoRect(area).size()));
    }
    m_sourceRect[area] = rect;
    keepLastFrame(area, frame);
    m_pending[area] = false;
    ++m_uploads[area];
    if (m_paced.value(area)) {
        m_pace[area].showing(frame->meta()->time(), m_turn[area], now());
        m_paced[area] = false;
    }
    // Its conversion aside, when it finishes, is not uploaded again.
    if (area < m_shownSerial.size())
        m_shownSerial[area] = m_lastSerial[area];
}

bool QVideoLayerCamera::wantsRedraw()
{
    bool redraw = m_changed;
    m_changed = false;
    const int count = qMin(m_lastFrame.size(), m_zoom.size());
    for (int i = 0; i < count && !redraw; ++i) {
        // A picture converted aside asks once it is finished; the first of an area (nothing to show
        // yet) at once.
        const bool waits = convertsAside(i) ? m_pending[i] && (!m_rgbTexture.value(i) || m_converter->hasFinished(i))
                                            : m_pending[i] && !heldBack(i);
        redraw = waits || m_zoom[i].rect() != m_zoom[i].target()
            || (m_lastFrame[i] && m_zoom[i].rect().toRect() != m_sourceRect[i]);
    }
    for (int i = 0; i < m_fisheye.size() && !redraw; ++i) {
        const FisheyeArea& f = m_fisheye[i];
        redraw = f.ptz
            && (f.pan.value() != f.pan.target() || f.tilt.value() != f.tilt.target()
                || f.zoom.value() != f.zoom.target());
    }
    scalePending();
    return redraw;
}

void QVideoLayerCamera::render()
{
    Q_ASSERTL(m_display->isVideoThread());
    const int count = qMin(m_display->areaCount(), m_lastFrame.size());
    for (int i = 0; i < count; ++i) {
        // A new picture, or a zoom that moves and re-crops the last one. A picture converted aside
        // is converted here only while the area has nothing to show, or when its conversion aside
        // was refused or cut for a zoom or size the area has left.
        const bool aside = convertsAside(i);
        const bool redo = aside && uploadConverted(i);
        const bool zoomMoved = m_zoom[i].rect().toRect() != m_sourceRect[i];
        const bool here = !aside || redo || zoomMoved || !m_rgbTexture.value(i);
        // A picture behind the pace waits for its place (a newer one may replace it meanwhile).
        const bool waiting = m_pending[i] && !heldBack(i);
        if (m_lastFrame[i] && (waiting || zoomMoved) && here)
            upload(i, m_lastFrame[i]);
        applyFisheyeView(i);
        const QRect target = m_display->videoRect(i);
        const double opacity = m_display->areaOpacity(i);
        if (m_yuvTexture.value(i))
            m_yuvTexture[i]->draw(target, opacity);
        else if (m_rgbTexture.value(i))
            m_rgbTexture[i]->draw(target, opacity);
    }
}

void QVideoLayerCamera::resized()
{
    dropAllScaled();
    releaseTextures();
    const int count = m_lastFrame.size();
    initFisheye(count);
    for (int i = 0; i < count; ++i)
        if (IfFrame* last = m_lastFrame[i])
            frame(i, last);
}

void QVideoLayerCamera::areasChanged()
{
    dropAllScaled();
    releaseTextures();
    for (IfFrame* f : m_lastFrame)
        if (f)
            f->release();
    const int count = m_display->areaCount();
    m_lastFrame.fill(nullptr, count);
    m_pending.fill(false, count);
    m_scaled.fill(Scaled(), count);
    m_uploads.fill(0, count);
    m_lastSerial.fill(0, count);
    m_shownSerial.fill(0, count);
    m_pace.fill(QVideoPicturePace(), count);
    m_turn.fill(0, count);
    m_paced.fill(false, count);
    if (m_converter)
        m_converter->setAreas(count);
    m_sourceRect.fill(QRect(), count);
    m_zoom.clear();
    m_zoom.resize(count);
    VideoDisplayLayoutInterface* layout = m_display->displayLayout();
    followLayout(layout ? layout->signalSource() : nullptr);
    initFisheye(count);
    for (int i = 0; i < count; ++i) {
        m_zoom[i].setTimer(m_display->timer());
        m_zoom[i].setEasingCurve(QEasingCurve::OutCirc);
        const QRect zoom = layout ? layout->zoom(i) : QRect();
        m_zoom[i].setRect(zoom.isEmpty() ? QRectF(0, 0, 10000, 10000) : QRectF(zoom));
    }
}

void QVideoLayerCamera::followLayout(QObject* source)
{
    // The display factory makes its layers before the display gets its layout, so the layout is
    // followed from the first rebuild on, and again after the display was given another one.
    if (source == m_layoutSource)
        return;
    if (m_layoutSource)
        disconnect(m_layoutSource, nullptr, this, nullptr);
    m_layoutSource = source;
    if (!source)
        return;
    connect(source, SIGNAL(zoomChanged(int, const QRect&)), this, SLOT(setZoom(int, const QRect&)));
    // Layouts without fisheye views have none of these signals; Qt then only warns.
    if (source->metaObject()->indexOfSignal("fisheyeViewChanged(int,bool)") < 0)
        return;
    connect(source, SIGNAL(fisheyePanChanged(int, double, double)), this, SLOT(fisheyePanChanged(int, double, double)));
    connect(source, SIGNAL(fisheyeTiltChanged(int, double)), this, SLOT(fisheyeTiltChanged(int, double)));
    connect(source, SIGNAL(fisheyeZoomChanged(int, double)), this, SLOT(fisheyeZoomChanged(int, double)));
    connect(source, SIGNAL(fisheyeViewChanged(int, bool)), this, SLOT(fisheyeViewChanged(int, bool)));
}

void QVideoLayerCamera::stop()
{
    QMutexLocker lock(m_display->mutex());
    m_running = false;
    m_videoThread = nullptr;
    for (IfFrame*& f : m_lastFrame) {
        if (f)
            f->release();
        f = nullptr;
    }
    m_lastFrame.clear();
    m_pending.clear();
    // Joins the converter's threads: a conversion in flight at most. The object stays for checks
    // until the next start.
    if (m_converter)
        m_converter->stop();
    if (auto* display = dynamic_cast<QVideoDisplay*>(m_display))
        display->setPictureScenesAskedByLayers(false);
    m_lastSerial.clear();
    m_shownSerial.clear();
    m_pace.clear();
    m_turn.clear();
    m_paced.clear();
    dropAllScaled();
    m_scaled.clear();
    m_uploads.clear();
    releaseTextures();
    m_zoom.clear();
}

void QVideoLayerCamera::setZoom(int area, const QRect& rect)
{
    m_display->whenLocked(this, [this, area, rect] {
        if (area < 0 || area >= m_zoom.size())
            return;
        m_zoom[area].animateTo(rect.isEmpty() ? QRectF(0, 0, 10000, 10000) : QRectF(rect), 10);
    });
}

QRectF QVideoLayerCamera::zoomOf(int area) const
{
    VideoDisplayLocker lock(m_display);
    return lock && area >= 0 && area < m_zoom.size() ? m_zoom[area].rect() : QRectF();
}

VideoRendererTextureYUVInterface* QVideoLayerCamera::panoramaTexture(int area)
{
    return m_panoramaTexture.value(area);
}

int QVideoLayerCamera::uploadCount(int area) const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_uploads.value(area) : 0;
}

QSize QVideoLayerCamera::textureSizeOf(int area) const
{
    if (m_yuvTexture.value(area))
        return m_yuvTexture[area]->textureSize();
    if (m_rgbTexture.value(area))
        return m_rgbTexture[area]->textureSize();
    return QSize();
}
