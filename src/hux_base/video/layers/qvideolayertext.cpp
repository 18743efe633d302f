#include "video/layers/qvideolayertext.h"

#include "interfaces/cmdlineinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "texts/qtimestamp.h"
#include "qvideopainter.h"

#include <QtCore/QDateTime>
#include <QtCore/QMutexLocker>
#include <QtGui/QStaticText>
#include <QtGui/QTextOption>

namespace {

const QColor kMarkerColour(196, 0, 0, 255);

} // namespace

QVideoLayerText::QVideoLayerText(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_widget(widget)
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_display(display)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    Q_ASSERTL(m_display);
    if (m_app && m_app->current()) {
        if (auto* current = dynamic_cast<QObject*>(m_app->current()))
            connect(current, SIGNAL(videoChannelChanged()), this, SLOT(onVideoChannelChanged()));
        m_currentName = m_app->current()->videoChannel();
    }
    m_selectionDirty = true;

    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    auto option = [options](const char* name, const QVariant& fallback) {
        return options ? options->value(QLatin1String(name), fallback) : fallback;
    };
    m_cameraNamePos = option("camera.name.removeFirstCharacters", 0).toInt();
    Q_ASSERTL(m_cameraNamePos >= 0);
    m_textColour = QColor(qBound(0, option("camera.font.color.red", 0).toInt(), 255),
                          qBound(0, option("camera.font.color.green", 176).toInt(), 255),
                          qBound(0, option("camera.font.color.blue", 0).toInt(), 255), 255);
    const int sizes[4] = { 16, 22, 28, 36 };
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        m_classes[i].size = option(("camera.font.size." + n).constData(), sizes[i]).toInt();
        m_classes[i].font = QFont(option(("camera.font.name." + n).constData(), QStringLiteral("Arial")).toString());
        // A size of 4 or less would be no font at all; the smallest readable one instead.
        m_classes[i].font.setPixelSize(qMax(1, m_classes[i].size - 4));
    }
}

QVideoLayerText::~QVideoLayerText() = default;

qint64 QVideoLayerText::now() const
{
    return m_now ? m_now() : QDateTime::currentMSecsSinceEpoch();
}

int QVideoLayerText::sizeClass(int height)
{
    if (height <= 300)
        return 0;
    if (height <= 600)
        return 1;
    if (height <= 900)
        return 2;
    return 3;
}

void QVideoLayerText::onVideoChannelChanged()
{
    // Read now, on the GUI thread; handed to the layer's state under the mutex (later, when late).
    const QString name = m_app && m_app->current() ? m_app->current()->videoChannel() : QString();
    m_display->whenLocked(this, [this, name] {
        m_currentName = name;
        m_selectionDirty = true;
    });
}

QVideoLayerText::Texture QVideoLayerText::makeTexture(const QSize& size)
{
    if (!m_renderer || size.isEmpty())
        return {};
    return Texture(m_renderer->createTextureRGB(size.width(), size.height()));
}

void QVideoLayerText::start(IfTaskScheduler*)
{
    Q_ASSERTL(m_display->isVideoThread());
    auto marker = [this](const std::function<void(QPainter&)>& draw) {
        Texture texture = makeTexture(QSize(16, 16));
        if (texture) {
            QVideoPainter painter(texture.get());
            draw(painter);
        }
        return texture;
    };
    m_recordingMarker = marker([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kMarkerColour);
        p.drawEllipse(4, 4, 8, 8);
    });
    m_pauseMarker = marker([](QPainter& p) {
        p.setPen(QPen(kMarkerColour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(4, 4, 8, 8);
    });
    m_playMarker = marker([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kMarkerColour);
        p.drawEllipse(3, 3, 10, 10);
    });
}

void QVideoLayerText::stop()
{
    m_areas.clear();
    m_recordingMarker.reset();
    m_pauseMarker.reset();
    m_playMarker.reset();
}

void QVideoLayerText::areasChanged()
{
    m_selectionDirty = true;
    m_areas.clear();
    const int count = m_display->areaCount();
    m_areas.resize(count);
    for (int i = 0; i < count; ++i) {
        Area& a = m_areas[i];
        a.recording.setTimer(m_display->timer());
        a.recording.setSpeed(0.1);
        a.selection.setTimer(m_display->timer());
        a.selection.setSpeed(0.01);
        QEasingCurve curve(QEasingCurve::OutBack);
        curve.setOvershoot(20);
        a.selection.setEasingCurve(curve);
    }
    for (int i = 0; i < count; ++i)
        updateName(i);
}

void QVideoLayerText::resized()
{
    m_forceRepaint = true;
    for (int i = 0; i < m_areas.size(); ++i) {
        updateName(i);
        updateTime(i, m_areas[i].timeSecond);
        updateDate(i, m_areas[i].timeSecond);
    }
    m_forceRepaint = false;
}

void QVideoLayerText::frame(int area, IfFrame* frame)
{
    if (area < 0 || area >= m_areas.size() || !frame || !frame->meta())
        return;
    IfFrameMeta* meta = frame->meta();
    Area& a = m_areas[area];
    a.recording.animateTo(meta->record() ? 1.0 : 0.0);
    a.pendingTime = meta->time();
    // Only a time the tile does not show yet asks for a tick: the pictures of one second share it.
    a.timePending = a.timePending || meta->time() / 1000 * 1000 != a.timeSecond
        || QDateTime::fromMSecsSinceEpoch(meta->time()).date() != a.date;
    a.frameTick = readVideoTicks(m_display->timer());
}

void QVideoLayerText::paintPendingTimes()
{
    // In area order, so that the first area of a second paints it and the others copy it.
    for (int i = 0; i < m_areas.size(); ++i) {
        if (!m_areas[i].timePending)
            continue;
        m_areas[i].timePending = false;
        updateTime(i, m_areas[i].pendingTime);
        updateDate(i, m_areas[i].pendingTime);
    }
}

QString QVideoLayerText::shownName(int area) const
{
    IfVideoChannel* channel = nullptr;
    if (!m_display->videoChannel(area, &channel) || !channel)
        return QString();
    QString name;
    channel->displayName(&name);
    channel->release();
    // A negative count shows the whole name (QString::mid of a negative position).
    return name.mid(m_cameraNamePos);
}

void QVideoLayerText::updateName(int area)
{
    if (area < 0 || area >= m_areas.size() || !m_display->hasVideoChannel(area))
        return;
    const QRect rect = m_display->areaRect(area);
    if (rect.isNull())
        return;
    Area& a = m_areas[area];
    a.name = shownName(area);
    const int cls = sizeClass(rect.height());
    const QSize size(qMax(rect.width(), 10), m_classes[cls].size + 5);
    if (!a.nameTexture || a.nameTexture->size() != size)
        a.nameTexture = makeTexture(size);
    if (!a.nameTexture)
        return;
    QVideoPainter painter(a.nameTexture.get());
    paintText(painter, cls, size.width(), size.height(), Qt::AlignLeft | Qt::AlignTop, a.name);
}

bool QVideoLayerText::nameChanged(int area)
{
    Area& a = m_areas[area];
    const qint64 t = now();
    if (qAbs(t - a.nameCheckTime) < 2000)
        return false;
    a.nameCheckTime = t;
    if (!m_display->hasVideoChannel(area))
        return false;
    return shownName(area) != a.name;
}

void QVideoLayerText::updateTime(int area, qint64 time)
{
    if (area < 0 || area >= m_areas.size())
        return;
    const int cls = sizeClass(m_display->areaRect(area).height());
    const int c = m_classes[cls].size;
    const QSize size(6 * c, c);
    const qint64 second = time / 1000 * 1000;
    Area& a = m_areas[area];
    if (second == a.timeSecond && !m_forceRepaint)
        return;
    if (!a.timeTexture || a.timeTexture->size() != size)
        a.timeTexture = makeTexture(size);
    if (!a.timeTexture)
        return;
    for (const Area& other : qAsConst(m_areas)) {
        if (other.timeSecond == second && other.timeImage.size() == size && !other.timeImage.isNull()) {
            a.timeImage = other.timeImage;
            a.timeTexture->update(a.timeImage);
            a.timeSecond = second;
            break;
        }
    }
    if (a.timeSecond != second || m_forceRepaint) {
        QVideoPainter painter(a.timeTexture.get());
        if (time / 1000 > 0)
            paintText(painter, cls, size.width(), size.height(), Qt::AlignRight | Qt::AlignTop,
                      QTimestamp::toTimeString(time));
        if (auto* image = dynamic_cast<QImage*>(painter.device()))
            a.timeImage = image->copy();
        a.timeSecond = second;
    }
}

void QVideoLayerText::updateDate(int area, qint64 time)
{
    if (area < 0 || area >= m_areas.size())
        return;
    const int cls = sizeClass(m_display->areaRect(area).height());
    const int c = m_classes[cls].size;
    const QSize size(6 * c, c);
    const QDate date = QDateTime::fromMSecsSinceEpoch(time).date();
    Area& a = m_areas[area];
    if (date == a.date && !m_forceRepaint)
        return;
    if (!a.dateTexture || a.dateTexture->size() != size)
        a.dateTexture = makeTexture(size);
    if (!a.dateTexture)
        return;
    for (const Area& other : qAsConst(m_areas)) {
        if (other.date == date && other.dateImage.size() == size && !other.dateImage.isNull()) {
            a.dateImage = other.dateImage;
            a.dateTexture->update(a.dateImage);
            a.date = date;
            break;
        }
    }
    if (a.date != date || m_forceRepaint) {
        QVideoPainter painter(a.dateTexture.get());
        if (date.isValid() && time > 0)
            paintText(painter, cls, size.width(), size.height(), Qt::AlignRight | Qt::AlignTop,
                      QTimestamp::toDateString(time));
        if (auto* image = dynamic_cast<QImage*>(painter.device()))
            a.dateImage = image->copy();
        a.date = date;
    }
}

void QVideoLayerText::paintText(QPainter& painter, int sizeClass, int width, int height, int alignment,
                                const QString& text)
{
    Q_UNUSED(height);
    if (!painter.isActive())
        return;
    ++m_paints;
    const int cls = qBound(0, sizeClass, 3);
    QStaticText staticText(text);
    QTextOption option { Qt::Alignment(alignment) };
    option.setWrapMode(QTextOption::NoWrap);
    staticText.setTextOption(option);
    staticText.setTextWidth(width - 5);
    // Plain text: a camera's name is never read as markup.
    staticText.setTextFormat(Qt::PlainText);
    painter.setFont(m_classes[cls].font);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    struct Pass
    {
        int x, y, alpha;
    };
    static const QVector<Pass> small = { { 1, 2, 16 }, { 2, 1, 16 }, { 2, 2, 32 } };
    static const QVector<Pass> large = { { 4, 4, 16 }, { 4, 3, 16 }, { 3, 4, 16 }, { 3, 3, 32 },
                                         { 3, 2, 32 }, { 2, 3, 32 }, { 2, 2, 128 } };
    for (const Pass& p : cls == 0 ? small : large) {
        painter.setPen(QColor(0, 0, 0, p.alpha));
        painter.drawStaticText(p.x, p.y, staticText);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QColor colour = m_textColour;
    if (cls > 0)
        colour.setAlpha(196);
    painter.setPen(colour);
    painter.drawStaticText(1, 1, staticText);
}

QVector<QPair<QRect, QColor>> QVideoLayerText::waitBlocks(const QRect& rect, int tick)
{
    const QSize block = rect.height() <= 300 ? QSize(5, 3) : QSize(10, 6);
    const int step = block.width() / 10 + block.width() + 1;
    QRect centre(QPoint(0, 0), block);
    centre.moveCenter(QPoint(rect.center().x(), rect.bottom()));
    centre.translate(0, -block.height());
    QVector<QPair<QRect, QColor>> blocks;
    for (int i = 0; i < 7; ++i) {
        const int p = ((i - tick / 5) % 7 + 7) % 7;
        const int g = 64 + (p * 100) / 7;
        blocks.append({ centre.translated((i - 3) * step, 0), QColor(g, g, g, 128) });
    }
    return blocks;
}

void QVideoLayerText::drawWaitIndicator(const QRect& rect)
{
    for (const auto& block : waitBlocks(rect, m_tick))
        m_renderer->fillRect(block.first, block.second);
}

bool QVideoLayerText::overlaysDisabled() const
{
    return m_app && m_app->video() && m_app->video()->disableOverlays();
}

void QVideoLayerText::updateSelection()
{
    if (!m_selectionDirty)
        return;
    for (int i = 0; i < m_areas.size(); ++i) {
        if (!m_currentName.isEmpty() && m_display->areaName(i) == m_currentName)
            m_areas[i].selection.animateTo(1.0);
        else
            m_areas[i].selection.setValue(0.0);
    }
    m_selectionDirty = false;
}

bool QVideoLayerText::isPaused(const Area& area) const
{
    // Counted in ticks, not in renders: a tile that counted its renders down asked for every tick
    // of the count, after every frame of a playback.
    return readVideoTicks(m_display->timer()) - area.frameTick >= 60;
}

bool QVideoLayerText::wantsRedraw()
{
    bool redraw = m_selectionDirty || m_overlaysDrawn != int(!overlaysDisabled());
    const QList<int> shown = m_display->videoAreas();
    for (int c : shown) {
        if (c < 0 || c >= m_areas.size())
            continue;
        Area& a = m_areas[c];
        // The check itself runs every two seconds whether or not the tick draws.
        if (nameChanged(c))
            a.renamed = true;
        redraw = redraw || a.timePending || a.renamed || m_display->isFallbackStream(c)
            || (m_display->isArchive(c) && a.pauseDrawn != isPaused(a)) || a.recording.value() != a.recording.target()
            || a.selection.value() != a.selection.target();
    }
    return redraw;
}

void QVideoLayerText::render()
{
    Q_ASSERTL(m_display->isVideoThread());
    if (!m_renderer)
        return;
    paintPendingTimes();
    updateSelection();
    const bool overlays = !overlaysDisabled();
    m_overlaysDrawn = int(overlays);
    for (int c : m_display->videoAreas()) {
        if (c < 0 || c >= m_areas.size())
            continue;
        Area& a = m_areas[c];
        const QRect rect = m_display->areaRect(c);
        const QPoint corner = rect.bottomRight() + QPoint(-21, -21);
        if (m_display->isArchive(c)) {
            a.pauseDrawn = isPaused(a);
            const Texture& marker = a.pauseDrawn ? m_pauseMarker : m_playMarker;
            if (marker)
                marker->draw(corner, QSize(16, 16), 0.5);
        }
        if (m_display->isFallbackStream(c))
            drawWaitIndicator(rect);
        const double r = a.recording.value();
        if (r != 0 && m_recordingMarker)
            m_recordingMarker->draw(corner, QSize(16, 16), r);
        const double s = a.selection.value();
        if (s != 0) {
            const QColor outer(255, 0, 0, qBound(0, int(s * 196), 255));
            const QColor inner(255, 0, 0, qBound(0, int(s * 128 - 128), 255));
            // The inner lines only show while the curve overshoots.
            if (inner.alpha() > 0) {
                m_renderer->drawRect(QRectF(rect).adjusted(1, 1, -1, -1), inner);
                m_renderer->drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), inner);
            }
            m_renderer->drawRect(rect, outer);
        }
        if (a.renamed || nameChanged(c)) {
            a.renamed = false;
            updateName(c);
        }
        if (overlays && rect.width() > 192 && rect.height() > 128) {
            if (a.nameTexture)
                a.nameTexture->draw(rect.topLeft() + QPoint(15, 5), 1.0);
            if (a.timeTexture)
                a.timeTexture->draw(rect.topRight() + QPoint(-a.timeTexture->size().width() - 5, 5), 1.0);
            if (a.dateTexture)
                a.dateTexture->draw(rect.topRight() + QPoint(-a.dateTexture->size().width() - 5,
                                                             a.dateTexture->size().height() + 5),
                                    1.0);
        }
    }
    m_tick = (m_tick + 1) % 100;
}
