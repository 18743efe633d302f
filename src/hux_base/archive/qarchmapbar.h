#pragma once

#include "interfaces/ifarchivemap.h"
#include "ifunknown.h"

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <functional>
#include <memory>

class HuxInterface;
class IfObjectManager;
class IfVideoChannel;
class QArchMapTimeScale;
class QCoreCallback;
class QPainter;
class QPoint;
class QWidget;

// An event marker of a bar row, as the time bar hands it over.
struct QArchMapEvent
{
    qint64 start = 0;
    qint64 end = 0;
    QColor colour;
    QString text;
};

// One row of the archive time bar: a device header (a row with a title) or one camera channel,
// whose recorded time is a 1500-pixel strip sampled from the channel's archive map on every change
// and stretched over the visible range when painted, with bookmark and event markers on it.
class QArchMapBar
{
public:
    static constexpr int StripWidth = 1500;
    // What the strip shows where nothing is recorded.
    static constexpr QRgb NoData = 0xff0000c4;

    QArchMapBar(HuxInterface* app, QWidget* widget);
    ~QArchMapBar();
    QArchMapBar(const QArchMapBar&) = delete;
    QArchMapBar& operator=(const QArchMapBar&) = delete;

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    // Binds the row to a channel object and to its archive map ("map" in place of the channel's type).
    void attach(IfObjectManager* objects, const QString& channel);
    // Told, on the GUI thread, whenever a display takes the channel's pictures or stops taking them:
    // whether the row is shown (isShown) may have changed.
    void setShownChanged(std::function<void()> changed) { m_shownChanged = std::move(changed); }
    void refreshMap();
    void refreshBookmarks();

    void setLayoutRect(const QRect& rect);
    QRect layoutRect() const { return m_rect; }
    void setHighlighted(bool on);
    void setShowName(bool on) { m_showName = on; }
    void setEvents(const QList<QArchMapEvent>& events);
    void setEventsVisible(bool on);
    void setBookmarksVisible(bool on);
    bool isShown() const;

    void paint(QPainter* painter, qint64 start, qint64 end, const QArchMapTimeScale* scale);

    QString toolTipAt(const QPoint& point) const;
    qint64 markerTimeNear(int x) const;
    QArchiveMapRecord bookmarkAt(const QPoint& point) const;

    QString channelName() const { return m_channelName; }
    QString channelObject() const { return m_channelObject; }
    const QImage& strip() const { return m_strip; }
    qint64 mapStart() const { return m_mapStart; }
    qint64 mapEnd() const { return m_mapEnd; }
    QList<QArchiveMapRecord> bookmarks() const { return m_bookmarks; }
    QList<QRect> eventRects() const { return m_eventRects; }
    QList<QRect> bookmarkRects() const { return m_bookmarkRects; }

private:
    void repaint();
    void releaseMap();
    void onActivity();
    int xOf(qint64 time, qint64 start, qint64 end) const;
    void paintStrip(QPainter* painter, qint64 start, qint64 end);
    void paintBookmarks(QPainter* painter, qint64 start, qint64 end);
    void paintEvents(QPainter* painter, qint64 start, qint64 end);
    void paintNameBox(QPainter* painter);
    int markerBaseline() const;

    HuxInterface* m_app = nullptr;
    QRect m_rect;
    bool m_highlighted = false;
    bool m_showName = true;
    QString m_title;
    QWidget* m_widget = nullptr;
    QImage m_strip;
    qint64 m_mapStart = 0;
    qint64 m_mapEnd = 0;
    QPixmap m_eventIcon;
    QPixmap m_bookmarkIcon;
    QPixmap m_privateBookmarkIcon;
    QString m_channelName;
    QString m_channelObject;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QIfPtr<IfArchiveMap> m_map;
    QIfPtr<IfVideoChannel> m_channel;
    std::function<void()> m_shownChanged;
    QList<QArchMapEvent> m_events;
    QList<QRect> m_eventRects;
    bool m_eventsVisible = true;
    bool m_bookmarksVisible = true;
    QList<QArchiveMapRecord> m_bookmarks;
    QList<QRect> m_bookmarkRects;
};
