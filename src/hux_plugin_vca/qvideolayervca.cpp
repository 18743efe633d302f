#include "qvideolayervca.h"

#include "interfaces/huxinterface.h"
#include "interfaces/ifframe.h"
#include "interfaces/videorendererglinterface.h"
#include "qassert.h"
#include "qvideolayervcasettings.h"
#include "qvideopainter.h"

#include <QtCore/QMutexLocker>
#include <QtGui/QFont>
#include <QtGui/QPainter>

#include <algorithm>

namespace {

constexpr int kWhole = 10000;

qint32 clampUnit(qint32 v) { return qBound(0, v, kWhole); }

bool hasRect(const QVcaRect& r) { return r.x1 != 0 || r.y1 != 0 || r.x2 != 0 || r.y2 != 0; }

} // namespace

QVideoLayerVca::QVideoLayerVca(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display,
    QVideoLayerVcaSettings* settings)
    : m_app(app)
    , m_widget(widget)
    , m_display(display)
    , m_settings(settings)
    , m_renderer(display ? display->glRenderer() : nullptr)
{
    bool tracking = false;
    // The display's params are fixed at its construction: no mutex.
    if (m_display)
        tracking = m_display->params().value(QStringLiteral("showObjectTracking"), false).toBool();
    if (m_settings) {
        // A new layer starts from what is stored now.
        m_settings->load();
        connect(m_settings, &QVideoLayerVcaSettings::configurationChanged, this,
            &QVideoLayerVca::onVcaConfigurationChanged);
        const int options = m_settings->options();
        auto on = [options, tracking](int bit) { return (options & bit) != 0 || tracking; };
        m_switches.enabled = m_settings->enabled() || tracking;
        m_switches.showBox = on(QVideoLayerVcaSettings::ShowBox);
        m_switches.showRule = on(QVideoLayerVcaSettings::ShowRule);
        m_switches.showClass = on(QVideoLayerVcaSettings::ShowClass);
        m_switches.showTrails = on(QVideoLayerVcaSettings::ShowTrails);
        m_switches.showSpeed = on(QVideoLayerVcaSettings::ShowSpeed);
        m_switches.showNonAlarm = on(QVideoLayerVcaSettings::ShowNonAlarm);
        m_switches.showCounterNames = (options & QVideoLayerVcaSettings::ShowCounterNames) != 0;
        m_switches.fontColor = m_settings->fontColor();
        m_switches.counterColor = m_settings->counterColor();
        m_switches.speedSuffix = m_settings->speedSuffix();
    }
}

QVideoLayerVca::~QVideoLayerVca() = default;

bool QVideoLayerVca::overlaysDisabled() const
{
    VideoDisplayFactoryInterface* video = m_app ? m_app->video() : nullptr;
    return video && video->disableOverlays();
}

bool QVideoLayerVca::isPartial(int area) const
{
    // A tile that shows a cut-out of the picture: the layout's source area of it is not the whole.
    VideoDisplayLayoutInterface* layout = m_display ? m_display->displayLayout() : nullptr;
    return layout && layout->zoom(area) != QRect(0, 0, kWhole, kWhole);
}

void QVideoLayerVca::frame(int area, IfFrame* frame)
{
    if (!m_switches.enabled || area < 0 || size_t(area) >= m_areas.size())
        return;
    AreaState& state = m_areas[size_t(area)];
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    auto query = [meta](int slot) {
        IfVcaMetaMsg* found = nullptr;
        if (!meta || !meta->queryExData(slot, IfVcaMetaMsg::IID, reinterpret_cast<void**>(&found)))
            found = nullptr;
        return QIfPtr<IfVcaMetaMsg>::adopt(found);
    };
    QIfPtr<IfVcaMetaMsg> vca = query(IfFrameMeta::VCA);
    if (vca != state.vcaMeta) {
        state.vcaMeta = vca;
        state.dirty = true;
    }
    if (m_switches.showNonAlarm) {
        QIfPtr<IfVcaMetaMsg> objects = query(IfFrameMeta::OBJECTS);
        if (objects != state.objectsMeta)
            state.objectsMeta = objects;
    }
}

bool QVideoLayerVca::wantsRedraw()
{
    if (overlaysDisabled() != m_drawnDisabled)
        return true;
    for (const AreaState& state : m_areas)
        if (state.dirty && state.vcaMeta)
            return true;
    return false;
}

QString QVideoLayerVca::labelText(const QVcaObjectItem& item, const Switches& s)
{
    QString text;
    text.reserve(64);
    if (item.metaType == 0) {
        if (s.showRule)
            text += item.ruleName;
        if (s.showClass && !item.className.isEmpty()) {
            if (!text.isEmpty())
                text += QLatin1String(" - ");
            text += item.className;
        }
        if (s.showSpeed && item.speed > 0) {
            if (!text.isEmpty())
                text += QLatin1String(" - ");
            text += QString::number(item.speed) + s.speedSuffix;
        }
    } else if (item.metaType == 1) {
        if (s.showCounterNames)
            text += item.ruleName;
        if (!text.isEmpty())
            text += QLatin1String(": ");
        text += QString::number(item.speed);
    }
    return text;
}

QSize QVideoLayerVca::labelSize(int w, int h)
{
    return QSize(qMin(qRound(w * 0.75), 360), qMin(h / 25, 20));
}

QRectF QVideoLayerVca::boxRect(const QVcaRect& r, const QRect& area)
{
    const double w = area.width();
    const double h = area.height();
    const qint32 x1 = clampUnit(r.x1), y1 = clampUnit(r.y1), x2 = clampUnit(r.x2), y2 = clampUnit(r.y2);
    if (x2 <= x1 || y2 <= y1)
        return QRectF();
    return QRectF(x1 / double(kWhole) * w + area.left(), y1 / double(kWhole) * h + area.top(),
        (x2 - x1) / double(kWhole) * w, (y2 - y1) / double(kWhole) * h);
}

int QVideoLayerVca::trailPoints(const QByteArray& data) { return qMin(data.size() / 4, MaxTrailPoints); }

QColor QVideoLayerVca::labelColour(const QVcaObjectItem& item, const Switches& s)
{
    if (item.color != 0)
        return QColor::fromRgba(quint32(item.color));
    return item.metaType == 1 ? s.counterColor : s.fontColor;
}

void QVideoLayerVca::paintLabel(QPainter& painter, const QSize& size, const QString& text, const QColor& colour)
{
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(qMax(1, int(size.height() * 0.4)));
    font.setWeight(75);
    painter.setFont(font);
    painter.setPen(colour);
    painter.setBackgroundMode(Qt::OpaqueMode);
    // A dark text gets a light background, a light one a dark background.
    painter.setBackground(colour.lightness() < 128 ? QColor(255, 255, 255, 128) : QColor(0, 0, 0, 128));
    painter.drawText(0, int(size.height() * 0.8), text);
}

void QVideoLayerVca::rebuildLabels(int area, AreaState& state)
{
    ++m_rebuilds;
    const QList<QVcaObjectItem>& items = state.vcaMeta->data().data.items;
    const int n = qMin(items.size(), MaxLabels);
    if (int(state.labels.size()) > n)
        state.labels.resize(size_t(n));
    const QRect rect = m_display->areaRect(area);
    const int w = rect.width();
    const int h = rect.height();
    const QSize size = labelSize(w, h);
    if (size.width() < 1 || size.height() < 1 || n < 1 || !m_renderer)
        return;
    int slot = 0;
    for (int i = 0; i < n; ++i) {
        const QVcaObjectItem& item = items.at(i);
        if (i >= int(state.labels.size())) {
            std::shared_ptr<VideoRendererTextureRGBInterface> texture(
                m_renderer->createTextureRGB(size.width(), size.height()));
            if (!texture)
                break;
            state.labels.push_back(Label { texture, QPoint(0, 0), QString(), QColor(), false });
        }
        Label& label = state.labels[size_t(i)];
        const QString text = labelText(item, m_switches);
        const QColor colour = labelColour(item, m_switches);
        if (!label.painted || label.text != text || label.colour != colour) {
            QVideoPainter painter(label.texture.get());
            paintLabel(painter, label.texture->size(), text, colour);
            label.text = text;
            label.colour = colour;
            label.painted = true;
            ++m_labelPaints;
        }
        if (hasRect(item.rect)) {
            const int x = int(clampUnit(item.rect.x1) / double(kWhole) * w + rect.left());
            const double top = clampUnit(item.rect.y1) / double(kWhole) * h + rect.top();
            const int y = item.metaType == 1 ? int(top) : int(top - size.height() - 1);
            label.position = QPoint(x, y);
        } else {
            // Six places stacked up from the bottom-left corner; the seventh takes the first again.
            const int margin = qMin(size.height(), 10);
            label.position = QPoint(rect.left() + margin, rect.top() + h - (slot + 1) * size.height() - margin);
            slot = (slot + 1) % 6;
        }
    }
}

void QVideoLayerVca::drawBoxes(const QList<QVcaObjectItem>& items, const QRect& area, bool nonAlarm)
{
    int drawn = 0;
    for (const QVcaObjectItem& item : items) {
        if (drawn >= MaxBoxes)
            break;
        if (!nonAlarm && item.metaType != 0)
            continue;
        ++drawn;
        QColor colour;
        if (nonAlarm)
            colour = QColor(255, 255, 0, 64);
        else {
            colour = item.color != 0 ? QColor::fromRgb(QRgb(quint32(item.color) & 0xffffffu)) : m_switches.fontColor;
            colour.setAlpha(128);
        }
        if (nonAlarm || m_switches.showBox) {
            const QRectF box = boxRect(item.rect, area);
            if (box.width() > 0 && box.height() > 0) {
                m_renderer->drawRect(box, colour);
                m_renderer->drawRect(QRectF(box.x() + 1, box.y() + 1, box.width() - 2, box.height() - 2), colour);
            }
        }
        if (!nonAlarm && m_switches.showTrails) {
            const int points = trailPoints(item.data);
            if (points > 0)
                m_renderer->drawPolylineScaled(
                    reinterpret_cast<const qint16*>(item.data.constData()), points, colour, area);
        }
    }
}

void QVideoLayerVca::render()
{
    m_drawnDisabled = overlaysDisabled();
    if (m_drawnDisabled || !m_switches.enabled || !m_display || !m_renderer)
        return;
    for (size_t j = 0; j < m_areas.size(); ++j) {
        AreaState& state = m_areas[j];
        const QRect rect = m_display->areaRect(int(j));
        if (m_switches.showNonAlarm && state.objectsMeta)
            drawBoxes(state.objectsMeta->data().data.items, rect, true);
        if (!state.vcaMeta)
            continue;
        if (state.dirty) {
            rebuildLabels(int(j), state);
            state.dirty = false;
        }
        if (isPartial(int(j)))
            continue;
        for (const Label& label : state.labels)
            label.texture->draw(label.position, 1.0);
        drawBoxes(state.vcaMeta->data().data.items, rect, false);
    }
}

void QVideoLayerVca::resized()
{
    // New sizes need new textures.
    for (AreaState& state : m_areas) {
        state.labels.clear();
        state.dirty = true;
    }
}

void QVideoLayerVca::resetAreas()
{
    m_areas.clear();
    m_areas.resize(size_t(m_display ? qMax(0, m_display->areaCount()) : 0));
    for (AreaState& state : m_areas)
        state.dirty = true;
}

void QVideoLayerVca::areasChanged() { resetAreas(); }

void QVideoLayerVca::stop() { m_areas.clear(); }

void QVideoLayerVca::onVcaConfigurationChanged()
{
    if (!m_display)
        return;
    m_display->whenLocked(this, [this] {
        for (AreaState& state : m_areas)
            state.dirty = true;
    });
}

int QVideoLayerVca::labelCount(int area) const
{
    return area >= 0 && size_t(area) < m_areas.size() ? int(m_areas[size_t(area)].labels.size()) : 0;
}

QPoint QVideoLayerVca::labelPosition(int area, int label) const
{
    if (area < 0 || size_t(area) >= m_areas.size() || label < 0 || size_t(label) >= m_areas[size_t(area)].labels.size())
        return QPoint(-1, -1);
    return m_areas[size_t(area)].labels[size_t(label)].position;
}
