#include "video/layers/qvideolayerchanneleditor.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "layouts/qgridlayoutsettings.h"
#include "video/qvideochannelhelper.h"
#include "video/qvideodisplaygridlayout.h"
#include "video/renderer/qvideoutils.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QPointer>
#include <QtCore/QMimeData>
#include <QtCore/QMutexLocker>
#include <QtGui/QColor>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

const QRect WholePicture(0, 0, 10000, 10000);
const int PreviewSize = 300;

} // namespace

QVideoLayerChannelEditor::QVideoLayerChannelEditor(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
    : m_widget(widget)
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_display(display)
    , m_utils(std::make_unique<QVideoUtils>(app && app->core() ? app->core()->frameAllocator() : nullptr))
    , m_app(app)
{
    Q_ASSERTL(m_display);
}

QVideoLayerChannelEditor::~QVideoLayerChannelEditor()
{
    // Normally ended by stop on the video thread.
    keepPreviewFrame(nullptr);
    if (m_channel)
        m_channel->release();
}

QGridLayoutSettings* QVideoLayerChannelEditor::settings() const
{
    auto* adapter = m_display ? dynamic_cast<QVideoDisplayGridLayout*>(m_display->displayLayout()) : nullptr;
    return adapter ? adapter->settings() : nullptr;
}

bool QVideoLayerChannelEditor::isEnabled() const
{
    QGridLayoutSettings* layout = settings();
    return layout && m_display->isAdminMode() && !layout->id().contains(QLatin1String("allCameras"));
}

QString QVideoLayerChannelEditor::cameraName(const QMimeData* data)
{
    if (!data || !data->hasFormat(QStringLiteral("text/plain")))
        return QString();
    const QString text = data->text();
    if (!text.startsWith(QLatin1String("video.")) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return QString();
    QChannelInfo channel;
    if (!channel.parse(text) || channel.type != QLatin1String("video"))
        return QString();
    return text;
}

int QVideoLayerChannelEditor::sourceArea(const QMimeData* data, int areaCount)
{
    if (!data)
        return -1;
    const QByteArray bytes = data->data(QStringLiteral("application/x-area"));
    if (bytes.isEmpty() || bytes.size() > 9)
        return -1;
    for (char c : bytes)
        if (c < '0' || c > '9')
            return -1;
    const int area = bytes.toInt();
    return area < areaCount ? area : -1;
}

IfVideoChannel* QVideoLayerChannelEditor::findChannel(const QString& name) const
{
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    IfVideoChannel* channel = nullptr;
    if (!objects || name.isEmpty() || !objects->object(name, &channel))
        return nullptr;
    return channel;
}

bool QVideoLayerChannelEditor::handleEvent(QEvent* event)
{
    if (!event)
        return false;
    switch (event->type()) {
    // The press and its drag are the GUI thread's own state, the areas the display's published copy:
    // no mutex.
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!isEnabled() || mouse->button() != Qt::LeftButton)
            return false;
        const int area = m_display->areaAt(mouse->pos());
        if (area >= 0 && m_display->hasVideoChannel(area)) {
            m_pressed = true;
            m_pressPos = mouse->pos();
            m_pressArea = area;
            if (m_widget)
                m_widget->setCursor(Qt::SizeAllCursor);
        }
        // The press goes on to the layers below.
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (m_widget)
            m_widget->unsetCursor();
        if (!m_pressed)
            return false;
        m_pressed = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressed || (mouse->pos() - m_pressPos).manhattanLength() <= QApplication::startDragDistance())
            return false;
        m_pressed = false;
        startDrag(m_pressArea);
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return dragOver(static_cast<QDropEvent*>(event));
    case QEvent::DragLeave:
        m_display->whenLocked(this, [this] { endDragOver(); });
        return false;
    case QEvent::Drop:
        return drop(static_cast<QDropEvent*>(event));
    default:
        return false;
    }
}

bool QVideoLayerChannelEditor::startDrag(int area)
{
    QGridLayoutSettings* layout = settings();
    if (!m_display->hasVideoChannel(area) || !layout)
        return false;
    auto* data = new QMimeData;
    data->setText(m_display->areaName(area));
    data->setData(QStringLiteral("application/x-area"), QByteArray::number(area));
    data->setData(QStringLiteral("application/x-layout"), layout->id().toLatin1());
    auto* drag = new QDrag(m_widget);
    drag->setMimeData(data);
    if (m_widget)
        m_widget->unsetCursor();
    // A drop may delete the display, and the drag with it.
    QPointer<QDrag> guard(drag);
    if (m_runDrag)
        m_runDrag(drag);
    else
        QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction);
    delete guard.data();
    return true;
}

bool QVideoLayerChannelEditor::dragOver(QDropEvent* event)
{
    const QString name = cameraName(event->mimeData());
    const int area = m_display->areaAt(event->pos());
    if (!isEnabled() || name.isEmpty() || area < 0)
        return false;
    event->acceptProposedAction();
    // The highlight is drawn by the video thread; a late display's waits for the next move.
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return true;
    const QRect target = m_display->areaRect(area);
    if (m_highlight.rect().isNull()) {
        m_highlight.setRect(target);
        m_highlightChanged = true;
        m_dim.animateTo(0.3);
    } else {
        m_highlight.animateTo(target, 3);
    }
    m_dropName = name;
    return true;
}

void QVideoLayerChannelEditor::endDragOver()
{
    m_highlightChanged = m_highlightChanged || !m_highlight.target().isNull();
    m_highlight.clear();
    m_dim.animateTo(0);
    m_dropName.clear();
}

bool QVideoLayerChannelEditor::drop(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QString name = cameraName(data);
    // The areas from the display's published copy, the layout the GUI thread's: the drop needs no
    // mutex, only the highlight's end.
    const int area = m_display->areaAt(event->pos());
    QGridLayoutSettings* layout = settings();
    if (!isEnabled() || name.isEmpty() || area < 0 || !layout)
        return false;
    int stream = 0;
    if (IfVideoChannel* channel = findChannel(name)) {
        stream = channel->streamCount() > 0 ? channel->streamCount() - 1 : 0;
        channel->release();
    }
    const int source = sourceArea(data, m_display->areaCount());
    if (data->data(QStringLiteral("application/x-layout")) == layout->id().toLatin1() && source >= 0) {
        layout->swap(source, area);
    } else {
        layout->setView(area, name);
        layout->setStream(area, stream);
    }
    event->acceptProposedAction();
    m_display->whenLocked(this, [this] { endDragOver(); });
    return true;
}

void QVideoLayerChannelEditor::start(IfTaskScheduler* videoThread)
{
    m_callback = std::make_unique<QCoreCallback>(videoThread);
    m_previewTexture.reset(m_renderer ? m_renderer->createTextureRGB(PreviewSize, PreviewSize) : nullptr);
    m_highlight.setTimer(m_display->timer());
    m_dim.setTimer(m_display->timer());
    m_dim.setSpeed(0.03);
}

bool QVideoLayerChannelEditor::wantsRedraw()
{
    QMutexLocker lock(m_display->mutex());
    return m_dropName != m_previewName || (m_previewFrame && !previewHeldBack()) || m_highlightChanged
        || m_highlight.rect() != m_highlight.target() || m_dim.value() != m_dim.target();
}

void QVideoLayerChannelEditor::render()
{
    QMutexLocker lock(m_display->mutex());
    setPreview(m_dropName);
    m_highlightChanged = false;
    // A picture whose place has not come waits, and a newer one replaces it meanwhile.
    if (m_previewFrame && !previewHeldBack()) {
        m_utils->updateTextureRGB(m_previewFrame, WholePicture, m_previewTexture.get());
        if (m_previewFrame->meta() && m_previewFrame->meta()->codec() == IfFrame::RawVideo)
            m_previewPace.showing(m_previewFrame->meta()->time(), m_previewTurn, now());
        keepPreviewFrame(nullptr);
    }
    if (!m_renderer)
        return;
    const double x = m_dim.value();
    if (x != 0)
        m_renderer->fillRect(QRect(QPoint(0, 0), m_renderer->size()), QColor(0, 0, 0, qBound(0, int(x * 255), 255)));
    const QRectF r = m_highlight.rect();
    if (!r.isEmpty() && m_previewTexture)
        m_previewTexture->draw(r, 1.0);
}

void QVideoLayerChannelEditor::setPreview(const QString& name)
{
    if (name == m_previewName)
        return;
    endPreview();
    IfVideoChannel* channel = findChannel(name);
    m_previewName = name;
    if (!channel)
        return;
    m_channel = channel;
    m_previewPace = QVideoPicturePace();
    m_stream = channel->streamCount() >= 2 ? 2 : 0;
    IfVideoStream* stream = channel->stream(m_stream);
    if (!stream || !m_callback)
        return;
    // Its pictures wait for a late video thread within the bytes an area's do, so that a 4K camera
    // dragged over a held display keeps no more of them than a 1080p one.
    m_callback->connectFrame(stream->rawNotifier(), this, &QVideoLayerChannelEditor::onPreviewFrame, m_stream,
                             QVideoChannelHelper::MaxDelay, QVideoChannelHelper::MaxWaitingBytes);
    stream->rawActivate(this, PreviewSize, PreviewSize);
    IfFrame* last = nullptr;
    if (stream->lastRawFrame(&last) && last) {
        keepPreviewFrame(last);
        previewCame();
        last->release();
    }
}

qint64 QVideoLayerChannelEditor::now() const
{
    return m_pictureClock ? m_pictureClock() : QVideoPicturePace::steadyNow();
}

void QVideoLayerChannelEditor::previewCame()
{
    if (!m_previewFrame || !m_previewFrame->meta())
        return;
    // A status text ends the stream's pictures: the next ones are not measured against them.
    if (m_previewFrame->meta()->codec() != IfFrame::RawVideo) {
        m_previewPace.forget();
        m_previewTurn = 0;
        return;
    }
    m_previewTurn = m_previewPace.came(m_previewFrame->meta()->time(), now());
}

bool QVideoLayerChannelEditor::previewHeldBack() const
{
    return m_previewFrame && m_previewFrame->meta() && m_previewFrame->meta()->codec() == IfFrame::RawVideo
        && !m_previewPace.mayShow(m_previewFrame->meta()->time(), m_previewTurn, now());
}

void QVideoLayerChannelEditor::keepPreviewFrame(IfFrame* frame)
{
    if (frame)
        frame->addRef();
    if (m_previewFrame)
        m_previewFrame->release();
    m_previewFrame = frame;
}

void QVideoLayerChannelEditor::onPreviewFrame(IfFrame* frame, int stream)
{
    QMutexLocker lock(m_display->mutex());
    // A frame still queued from a preview that ended.
    if (!m_channel || stream != m_stream || !frame)
        return;
    keepPreviewFrame(frame);
    previewCame();
}

void QVideoLayerChannelEditor::endPreview()
{
    if (m_channel) {
        if (IfVideoStream* stream = m_channel->stream(m_stream))
            stream->rawRelease(this);
        if (m_callback)
            m_callback->disconnectAll();
        m_channel->release();
        m_channel = nullptr;
    }
    keepPreviewFrame(nullptr);
    m_previewName.clear();
    m_stream = 0;
}

void QVideoLayerChannelEditor::areasChanged()
{
    QMutexLocker lock(m_display->mutex());
    endPreview();
}

void QVideoLayerChannelEditor::stop()
{
    QMutexLocker lock(m_display->mutex());
    endPreview();
    m_previewTexture.reset();
    m_callback.reset();
}

QString QVideoLayerChannelEditor::dropName() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_dropName : QString();
}

QString QVideoLayerChannelEditor::previewName() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_previewName : QString();
}

int QVideoLayerChannelEditor::previewStream() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_stream : 0;
}

QRectF QVideoLayerChannelEditor::highlight() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_highlight.rect() : QRectF();
}

double QVideoLayerChannelEditor::dim() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_dim.value() : 0.0;
}

bool QVideoLayerChannelEditor::isPressed() const
{
    return m_pressed;
}

bool QVideoLayerChannelEditor::isPreviewPending() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_previewFrame != nullptr : false;
}
