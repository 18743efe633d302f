#include "archive/qarchmapbar.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "archive/qarchmaptimescale.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <vector>

namespace {

const QColor NoDataColour(0, 0, 0xc4);

} // namespace

QArchMapBar::QArchMapBar(HuxInterface* app, QWidget* widget)
    : m_app(app)
    , m_widget(widget)
    , m_strip(StripWidth, 1, QImage::Format_RGB888)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    m_strip.fill(NoDataColour);
}

QArchMapBar::~QArchMapBar() { releaseMap(); }

void QArchMapBar::releaseMap()
{
    m_callbacks->disconnectAll();
    m_map.reset();
}

void QArchMapBar::repaint()
{
    if (m_widget)
        m_widget->update();
}

void QArchMapBar::setTitle(const QString& title)
{
    m_title = title;
    repaint();
}

void QArchMapBar::attach(IfObjectManager* objects, const QString& channel)
{
    releaseMap();
    m_channel.reset();
    m_channelObject = channel;
    if (!objects)
        return;
    IfVideoChannel* video = nullptr;
    if (objects->object(channel, &video) && video) {
        m_channel = QIfPtr<IfVideoChannel>::adopt(video);
        m_channelName = m_channel->name();
        // A display that takes the channel after the rows were laid out (one made after a login, a
        // while after the bar) shows its row from then on.
        if (const QIfPtr<IfVideoChannelService> service = m_channel.query<IfVideoChannelService>())
            m_callbacks->connectEmpty(service->activityNotify(), this, &QArchMapBar::onActivity);
    }
    QChannelInfo info(channel);
    info.type = QStringLiteral("map");
    IfArchiveMap* map = nullptr;
    if (!objects->object(info.name(), &map) || !map)
        return;
    m_map = QIfPtr<IfArchiveMap>::adopt(map);
    m_callbacks->connectEmpty(m_map->dataNotifier(), this, &QArchMapBar::refreshMap);
    m_callbacks->connectEmpty(m_map->recordsNotifier(), this, &QArchMapBar::refreshBookmarks);
    refreshMap();
    refreshBookmarks();
}

void QArchMapBar::onActivity()
{
    if (m_shownChanged)
        m_shownChanged();
}

void QArchMapBar::refreshMap()
{
    if (!m_map)
        return;
    m_mapStart = m_map->begin();
    m_mapEnd = m_map->end();
    std::vector<quint32> colours(StripWidth, 0u);
    m_map->getData(colours.data(), StripWidth);
    for (int i = 0; i < StripWidth; ++i)
        m_strip.setPixel(i, 0, colours[size_t(i)] ? colours[size_t(i)] : NoData);
    repaint();
}

void QArchMapBar::refreshBookmarks()
{
    m_bookmarkRects.clear();
    if (m_map)
        m_bookmarks = m_map->records();
    repaint();
}

void QArchMapBar::setLayoutRect(const QRect& rect)
{
    m_rect = rect;
    const int size = qBound(16, rect.height(), 32);
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!icons)
        return;
    m_eventIcon = icons->icon(QStringLiteral("location")).pixmap(size);
    m_bookmarkIcon = icons->icon(QStringLiteral("bookmark_location")).pixmap(size);
    m_privateBookmarkIcon = icons->icon(QStringLiteral("bookmark_location_private")).pixmap(size);
}

void QArchMapBar::setHighlighted(bool on)
{
    m_highlighted = on;
    repaint();
}

void QArchMapBar::setEvents(const QList<QArchMapEvent>& events)
{
    m_events = events;
    m_eventRects.clear();
    repaint();
}

void QArchMapBar::setEventsVisible(bool on)
{
    if (on == m_eventsVisible)
        return;
    m_eventsVisible = on;
    repaint();
}

void QArchMapBar::setBookmarksVisible(bool on)
{
    if (on == m_bookmarksVisible)
        return;
    m_bookmarksVisible = on;
    repaint();
}

bool QArchMapBar::isShown() const
{
    if (!m_title.isEmpty())
        return true;
    if (!m_channel)
        return false;
    const int count = qMin(m_channel->streamCount(), VIDEO_CHANNEL_STREAM_MAX);
    for (int i = 0; i < count; ++i) {
        IfVideoStream* stream = m_channel->stream(i);
        if (stream && (stream->hasRawConsumers() || stream->hasEncConsumers()))
            return true;
    }
    return false;
}

int QArchMapBar::xOf(qint64 time, qint64 start, qint64 end) const
{
    if (end == start)
        return m_rect.left();
    const double x = m_rect.left() + double(time - start) * double(m_rect.right() - m_rect.left()) / double(end - start);
    // Far outside the row a marker only needs to stay outside it.
    return int(qBound(-1.0e6, x, 1.0e6));
}

int QArchMapBar::markerBaseline() const { return m_rect.bottom() - qMin(m_rect.height() / 6, 3); }

void QArchMapBar::paint(QPainter* painter, qint64 start, qint64 end, const QArchMapTimeScale* scale)
{
    if (m_rect.isEmpty())
        return;
    if (!m_title.isEmpty()) {
        painter->setPen(QColor(Qt::lightGray));
        painter->fillRect(m_rect, QColor(32, 32, 32));
        painter->drawText(m_rect, Qt::AlignCenter, m_title);
        return;
    }
    painter->fillRect(m_rect, NoDataColour);
    paintStrip(painter, start, end);
    m_eventRects.clear();
    m_bookmarkRects.clear();
    if (m_highlighted)
        painter->fillRect(m_rect, QColor(255, 255, 255, 96));
    if (scale)
        scale->paintScale(painter, m_rect, start, end, false);
    if (m_bookmarksVisible)
        paintBookmarks(painter, start, end);
    if (m_eventsVisible)
        paintEvents(painter, start, end);
    paintNameBox(painter);
}

void QArchMapBar::paintStrip(QPainter* painter, qint64 start, qint64 end)
{
    if (m_mapEnd <= m_mapStart)
        return;
    // The strip's span in row pixels, in floating point: a long span far off the row is only cut.
    auto at = [&](qint64 t) {
        if (end == start)
            return double(m_rect.left());
        return m_rect.left() + double(t - start) * double(m_rect.right() - m_rect.left()) / double(end - start);
    };
    const double x1 = at(m_mapStart);
    const double x2 = at(m_mapEnd);
    if (x2 <= x1)
        return;
    const double from = std::max(x1, double(m_rect.left()));
    const double to = std::min(x2, double(m_rect.right() + 1));
    if (to <= from)
        return;
    const double perPixel = StripWidth / (x2 - x1);
    const QRectF source((from - x1) * perPixel, 0, (to - from) * perPixel, 1);
    painter->drawImage(QRectF(from, m_rect.top(), to - from, m_rect.height()), m_strip, source);
}

void QArchMapBar::paintBookmarks(QPainter* painter, qint64 start, qint64 end)
{
    const qreal ratio = m_widget ? m_widget->devicePixelRatioF() : 1.0;
    for (const QArchiveMapRecord& bookmark : m_bookmarks) {
        if (bookmark.time < start || bookmark.time > end) {
            m_bookmarkRects << QRect();
            continue;
        }
        const QPixmap& icon = bookmark.text2.isEmpty() ? m_bookmarkIcon : m_privateBookmarkIcon;
        const QSize size = (QSizeF(icon.size()) / ratio).toSize();
        const int x = xOf(bookmark.time, start, end);
        const QRect place(x - size.width() / 2, markerBaseline() - size.height() + 1, size.width(), size.height());
        painter->drawPixmap(place, icon);
        m_bookmarkRects << place;
    }
}

void QArchMapBar::paintEvents(QPainter* painter, qint64 start, qint64 end)
{
    const qreal ratio = m_widget ? m_widget->devicePixelRatioF() : 1.0;
    const int y = markerBaseline();
    for (const QArchMapEvent& event : m_events) {
        if (!(event.start < end && event.end > start)) {
            m_eventRects << QRect();
            continue;
        }
        const int x1 = xOf(std::max(event.start, start), start, end);
        const int x2 = xOf(std::min(end, event.end), start, end);
        if (x1 < x2) {
            painter->setPen(event.colour);
            painter->drawLine(x1, y - 1, x1, y + 1);
            painter->drawLine(x1, y, x2, y);
            painter->drawLine(x2, y - 1, x2, y + 1);
        }
        const QSize size = (QSizeF(m_eventIcon.size()) / ratio).toSize();
        const QRect place(x1 - size.width() / 2, y - size.height() + 1, size.width(), size.height());
        painter->drawPixmap(place, m_eventIcon);
        m_eventRects << place;
    }
}

void QArchMapBar::paintNameBox(QPainter* painter)
{
    if (m_rect.height() < 9 || !m_showName)
        return;
    const int width = qMin(m_rect.width() / 4, 150);
    if (width <= 50)
        return;
    const QRect box(m_rect.left(), m_rect.top() - 1, width, m_rect.height() + 2);
    painter->fillRect(box, Qt::black);
    painter->setPen(QColor(Qt::lightGray));
    painter->drawText(QRect(m_rect.left() + 5, m_rect.top(), width - 5, m_rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
        m_channelName);
}

QString QArchMapBar::toolTipAt(const QPoint& point) const
{
    for (int i = 0; i < m_eventRects.size() && i < m_events.size(); ++i) {
        if (m_eventRects.at(i).contains(point))
            return m_events.at(i).text;
    }
    for (int i = 0; i < m_bookmarkRects.size() && i < m_bookmarks.size(); ++i) {
        if (m_bookmarkRects.at(i).contains(point))
            return m_bookmarks.at(i).text1;
    }
    return QString();
}

qint64 QArchMapBar::markerTimeNear(int x) const
{
    if (m_eventsVisible) {
        for (int i = 0; i < m_eventRects.size() && i < m_events.size(); ++i) {
            const QRect& place = m_eventRects.at(i);
            if (!place.isNull() && qAbs(place.center().x() - x) <= 7)
                return m_events.at(i).start;
        }
    }
    if (m_bookmarksVisible) {
        for (int i = 0; i < m_bookmarkRects.size() && i < m_bookmarks.size(); ++i) {
            const QRect& place = m_bookmarkRects.at(i);
            if (!place.isNull() && qAbs(place.center().x() - x) <= 7)
                return m_bookmarks.at(i).time;
        }
    }
    return 0;
}

QArchiveMapRecord QArchMapBar::bookmarkAt(const QPoint& point) const
{
    for (int i = 0; i < m_bookmarkRects.size() && i < m_bookmarks.size(); ++i) {
        if (m_bookmarkRects.at(i).contains(point))
            return m_bookmarks.at(i);
    }
    return QArchiveMapRecord();
}
