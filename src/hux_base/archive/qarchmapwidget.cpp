#include "archive/qarchmapwidget.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "archive/qarchmapbar.h"
#include "archive/qarchmappreviewwidget.h"
#include "qassert.h"
#include "qbookmarkactionrequest.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qtimestamp.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QDateTime>
#include <QtCore/QEasingCurve>
#include <QtCore/QTimerEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolTip>

#include <limits>

namespace {

constexpr int HeaderHeight = 14;
constexpr qint64 Hour = 3600000;

qint64 valueOf(const QVariantAnimation& animation) { return animation.currentValue().toLongLong(); }
qint64 targetOf(const QVariantAnimation& animation) { return animation.endValue().toLongLong(); }

qint64 saturate(__int128 value)
{
    if (value > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (value < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

void hold(QArchMapAnimation& animation, qint64 value)
{
    animation.stop();
    animation.setStartValue(value);
    animation.setEndValue(value);
    // A stopped animation's value is its start value once the current time is set.
    animation.setCurrentTime(0);
}

QString timeText(qint64 time) { return QDateTime::fromMSecsSinceEpoch(time).toString(Qt::TextDate); }

} // namespace

QArchMapBarWidget::QArchMapBarWidget(HuxInterface* app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_deviceCallback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    m_font = font();
    m_font.setPixelSize(10);
    for (QArchMapAnimation* animation : { &m_start, &m_end }) {
        animation->setDuration(300);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        hold(*animation, 0);
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    if (auto* current = m_app ? dynamic_cast<QObject*>(m_app->current()) : nullptr)
        connect(current, SIGNAL(videoChannelChanged()), this, SLOT(onCurrentVideoChannelChanged()));
    if (WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr) {
        for (const QString& window : windows->windows()) {
            if (auto* state = dynamic_cast<QObject*>(windows->windowState(window)))
                connect(state, SIGNAL(currentViewChanged(QString)), this, SLOT(onCurrentViewChanged()));
        }
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QArchMapBarWidget::showContextMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMouseTracking(true);
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(500);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &QArchMapBarWidget::onDeviceChanged);
    m_viewChangeTimer.setSingleShot(true);
    m_viewChangeTimer.setInterval(500);
    connect(&m_viewChangeTimer, &QTimer::timeout, this, [this] {
        doLayout();
        updateMessage();
    });
    updateTransform();
}

QArchMapBarWidget::~QArchMapBarWidget()
{
    m_deviceCallback->disconnectAll();
    deleteBars();
    delete m_preview;
}

void QArchMapBarWidget::deleteBars()
{
    qDeleteAll(m_bars);
    m_bars.clear();
    m_hovered = -1;
}

void QArchMapBarWidget::setDevices(IfDeviceManager* devices)
{
    Q_ASSERTL(devices);
    if (m_devices && m_devices->notifier())
        m_deviceCallback->disconnect(m_devices->notifier());
    m_devices = devices;
    if (m_devices && m_devices->notifier())
        m_deviceCallback->connect(m_devices->notifier(), this, &QArchMapBarWidget::onDeviceNotify);
}

void QArchMapBarWidget::onDeviceNotify(IfDeviceInfo*, int code)
{
    if (code != 32)
        onDeviceChanged();
}

void QArchMapBarWidget::setArchive(QObject* archive)
{
    Q_ASSERTL(archive);
    m_archive = archive;
}

void QArchMapBarWidget::setObjects(IfObjectManager* objects)
{
    Q_ASSERTL(objects);
    m_objects = objects;
}

void QArchMapBarWidget::setPlayer(int index)
{
    if (index != m_playerIndex) {
        if (m_player)
            disconnect(m_player, nullptr, this, nullptr);
        m_player = nullptr;
        m_playerInterface = nullptr;
        m_playerIndex = -1;
        ArchiveInterface* archive = qobject_cast<ArchiveInterface*>(m_archive);
        if (archive && index >= 0 && index < archive->playerCount()) {
            m_player = archive->playerObject(index);
            m_playerInterface = archive->player(index);
            m_playerIndex = index;
        }
        if (m_player) {
            connect(m_player, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(onMapRangeChanged(qint64, qint64)));
            connect(m_player, SIGNAL(syncingChanged()), this, SLOT(onSyncingChanged()));
            connect(m_player, SIGNAL(stateChanged()), this, SLOT(onStateChanged()));
            connect(m_player, SIGNAL(eventListChanged()), this, SLOT(setEventsForMapBars()));
        }
    }
    if (m_playerInterface) {
        hold(m_start, m_playerInterface->mapBegin());
        hold(m_end, m_playerInterface->mapEnd());
        setCursorTime(m_playerInterface->currentTime());
        onStateChanged();
    } else {
        hold(m_start, 0);
        hold(m_end, 0);
        if (m_cursorTime != 0) {
            m_cursorTime = 0;
            update();
        }
    }
    update();
}

void QArchMapBarWidget::setOrientation(int orientation)
{
    m_orientation = orientation == Qt::Vertical ? Qt::Vertical : Qt::Horizontal;
    updateTransform();
    update();
}

void QArchMapBarWidget::updateTransform()
{
    m_transform.reset();
    if (m_orientation == Qt::Vertical) {
        m_transform.translate(width(), 0);
        m_transform.rotate(90);
    }
    m_rowArea = m_transform.inverted().mapRect(rect());
}

QPoint QArchMapBarWidget::toRow(const QPoint& widgetPos) const { return m_transform.inverted().map(widgetPos); }

void QArchMapBarWidget::setAvailableSize(int size)
{
    m_availableSize = size;
    doLayout();
}

void QArchMapBarWidget::setBookmarksVisible(bool visible)
{
    m_bookmarksVisible = visible;
    for (QArchMapBar* bar : qAsConst(m_bars))
        if (Q_ASSERTL(bar))
            bar->setBookmarksVisible(visible);
}

void QArchMapBarWidget::setEventsVisible(bool visible)
{
    m_eventsVisible = visible;
    for (QArchMapBar* bar : qAsConst(m_bars))
        if (Q_ASSERTL(bar))
            bar->setEventsVisible(visible);
}

QArchMapTimeLine QArchMapBarWidget::timeLine() const
{
    return QArchMapTimeLine { valueOf(m_start), valueOf(m_end), m_rowArea.left(), m_rowArea.width() };
}

int QArchMapBarWidget::timeToX(qint64 time) const { return timeLine().timeToX(time); }

qint64 QArchMapBarWidget::xToTime(int x) const { return timeLine().xToTime(x); }

void QArchMapBarWidget::setMapRange(qint64 start, qint64 end)
{
    if (m_playerInterface)
        m_playerInterface->setMapRange(start, end);
}

void QArchMapBarWidget::onMapRangeChanged(qint64 time1, qint64 time2)
{
    const qint64 a = valueOf(m_start);
    const qint64 b = valueOf(m_end);
    m_start.stop();
    m_end.stop();
    m_start.setStartValue(a <= 0 ? time1 : a);
    m_end.setStartValue(b <= 0 ? time2 : b);
    m_start.setEndValue(time1);
    m_end.setEndValue(time2);
    m_start.start();
    m_end.start();
}

void QArchMapBarWidget::setCursorTime(qint64 time)
{
    if (time == m_cursorTime)
        return;
    const qint64 s = targetOf(m_start);
    const qint64 e = targetOf(m_end);
    const __int128 length = __int128(e) - s;
    if (time > 0 && (time < s || time > e) && length > 0) {
        const qint64 half = saturate(length / 2);
        setMapRange(saturate(__int128(time) - half), saturate(__int128(time) + half));
    }
    if (timeToX(time) != timeToX(m_cursorTime))
        update();
    m_cursorTime = time;
}

QString QArchMapBarWidget::currentChannel() const
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    return current ? current->videoChannel() : QString();
}

void QArchMapBarWidget::onCurrentVideoChannelChanged()
{
    doLayout();
    updateMessage();
}

void QArchMapBarWidget::onCurrentViewChanged() { m_viewChangeTimer.start(); }

void QArchMapBarWidget::onSyncingChanged()
{
    if (!m_playerInterface)
        return;
    setCursorTime(m_playerInterface->currentTime());
    updateMessage();
}

void QArchMapBarWidget::onStateChanged()
{
    if (m_playerInterface) {
        setCursorTime(m_playerInterface->currentTime());
        switch (m_playerInterface->state()) {
        case ArchivePlayerInterface::PlayForw:
        case ArchivePlayerInterface::PlayBack:
        case ArchivePlayerInterface::FastPlayForw:
        case ArchivePlayerInterface::FastPlayBack:
            if (m_cursorTimer)
                killTimer(m_cursorTimer);
            m_cursorTimer = startTimer(100, Qt::CoarseTimer);
            break;
        case ArchivePlayerInterface::Error:
            break;
        default:
            if (m_cursorTimer)
                killTimer(m_cursorTimer);
            m_cursorTimer = 0;
            break;
        }
    } else if (m_cursorTimer) {
        killTimer(m_cursorTimer);
        m_cursorTimer = 0;
    }
    updateMessage();
}

void QArchMapBarWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_cursorTimer && m_cursorTimer)
        cursorTick();
    else
        QWidget::timerEvent(event);
}

void QArchMapBarWidget::cursorTick()
{
    if (!m_playerInterface)
        return;
    setCursorTime(m_playerInterface->currentTime());
    if (m_playerInterface->isSyncing())
        return;
    const QString text = m_cursorTime > 0 ? QTimestamp::toTimeString(m_cursorTime) : QString();
    if (text != m_message) {
        m_message = text;
        emit showMessage(m_message);
    }
}

void QArchMapBarWidget::updateMessage()
{
    if (!m_playerInterface)
        return;
    if (m_playerInterface->state() == ArchivePlayerInterface::Error)
        m_message = tr("Error !");
    else if (m_playerInterface->isSyncing())
        m_message = tr("Waiting for data ...");
    else if (m_cursorTime < 1)
        m_message.clear();
    else
        m_message = QTimestamp::toTimeString(m_cursorTime);
    emit showMessage(m_message);
}

void QArchMapBarWidget::onDeviceChanged()
{
    deleteBars();
    if (m_devices) {
        for (const QString& id : m_devices->enabledDevices()) {
            IfDeviceInfo* raw = nullptr;
            if (!m_devices->device(id, &raw) || !raw)
                continue;
            const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
            // The cameras recorded in this player's archive, as its archive channels.
            const QStringList channels = device->channelObjects(QStringLiteral("video"), m_playerIndex, false);
            if (channels.isEmpty())
                continue;
            const QString text = m_devices->deviceText(id);
            auto* header = new QArchMapBar(m_app, this);
            header->setTitle(text.isEmpty() ? QStringLiteral("?") : text);
            m_bars << header;
            for (const QString& channel : channels) {
                auto* bar = new QArchMapBar(m_app, this);
                bar->setShownChanged([this] { m_viewChangeTimer.start(); });
                bar->attach(m_objects, channel);
                bar->setBookmarksVisible(m_bookmarksVisible);
                bar->setEventsVisible(m_eventsVisible);
                m_bars << bar;
            }
        }
    }
    doLayout();
    updateMessage();
    setEventsForMapBars();
}

void QArchMapBarWidget::setEventsForMapBars()
{
    if (!m_playerInterface)
        return;
    const auto convert = [](const QList<ArchivePlayerEvent>& events) {
        QList<QArchMapEvent> result;
        for (const ArchivePlayerEvent& event : events)
            result << QArchMapEvent { event.startTime, event.endTime, event.color, event.text };
        return result;
    };
    const QList<QArchMapEvent> common = convert(m_playerInterface->events(QString()));
    for (QArchMapBar* bar : qAsConst(m_bars))
        bar->setEvents(common + convert(m_playerInterface->events(bar->channelObject())));
    update();
}

void QArchMapBarWidget::doLayout()
{
    // A hidden widget has its new size before its resize event: the row area follows it here too.
    updateTransform();
    // 1.-2. The shown rows, without headers that head nothing shown.
    QList<QArchMapBar*> listed;
    for (QArchMapBar* bar : qAsConst(m_bars)) {
        bar->setLayoutRect(QRect());
        if (bar->isShown())
            listed << bar;
    }
    const auto isHeader = [](const QArchMapBar* bar) { return !bar->title().isEmpty(); };
    for (int i = listed.size() - 1; i >= 0; --i) {
        if (isHeader(listed.at(i)) && (i == listed.size() - 1 || isHeader(listed.at(i + 1))))
            listed.removeAt(i);
    }
    // 3.-5. Heights.
    int headers = 0;
    for (const QArchMapBar* bar : qAsConst(listed))
        headers += isHeader(bar) ? 1 : 0;
    const int cameras = qMax(1, int(listed.size()) - headers);
    const QString current = currentChannel();
    bool currentListed = false;
    for (const QArchMapBar* bar : qAsConst(listed))
        currentListed = currentListed || (!isHeader(bar) && !current.isEmpty() && bar->channelObject() == current);
    int r = 0;
    if (m_availableSize > 0 && !listed.isEmpty()) {
        const int d = m_availableSize - (currentListed ? 10 : 0);
        r = (d - 15 * headers) / cameras;
        if (r <= 5)
            r = 5;
    }
    int s = m_availableSize - 15 * headers - (cameras - 1) * r;
    if (s <= 10)
        s = 10;
    // 6. Top to bottom, one pixel apart.
    int y = m_rowArea.top();
    int total = 0;
    int selectedCentre = 0;
    bool selectedPlaced = false;
    for (QArchMapBar* bar : qAsConst(listed)) {
        const bool selected = !isHeader(bar) && currentListed && bar->channelObject() == current;
        const int h = isHeader(bar) ? HeaderHeight : selected ? s : r - 1;
        bar->setLayoutRect(QRect(m_rowArea.left(), y, m_rowArea.width(), h));
        bar->setHighlighted(selected && listed.size() > 2);
        if (selected) {
            selectedCentre = y + h / 2;
            selectedPlaced = true;
        }
        y += h + 1;
        total += h + 1;
    }
    // 7.-8.
    if (m_orientation == Qt::Vertical)
        setMinimumWidth(total);
    else
        setMinimumHeight(total);
    update();
    if (selectedPlaced)
        emit ensureVisibleSelectedBarAt(m_transform.map(QPoint(0, selectedCentre)));
}

int QArchMapBarWidget::barAt(const QPoint& widgetPos) const
{
    const QPoint p = toRow(widgetPos);
    for (int i = 0; i < m_bars.size(); ++i) {
        const QRect place = m_bars.at(i)->layoutRect();
        if (!place.isEmpty() && place.adjusted(0, 0, 0, 1).contains(p))
            return i;
    }
    return -1;
}

bool QArchMapBarWidget::event(QEvent* event)
{
    // X11 asks for the context menu at the right button's press, before a drag: the release asks
    // instead (see mouseReleaseEvent). The menu key still asks at once.
    if (event->type() == QEvent::ContextMenu && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void QArchMapBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::lightGray);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qint64 a = valueOf(m_start);
    const qint64 b = valueOf(m_end);
    if (a != b) {
        if (m_orientation == Qt::Vertical)
            painter.setTransform(m_transform);
        const QFont saved = painter.font();
        painter.setFont(m_font);
        for (QArchMapBar* bar : qAsConst(m_bars))
            bar->paint(&painter, a, b, &m_scale);
        painter.setFont(saved);
        if (m_selectionStart != m_selectionEnd) {
            QColor colour = palette().color(foregroundRole());
            colour.setAlpha(120);
            painter.fillRect(QRect(QPoint(m_selectionStart, m_rowArea.top()), QPoint(m_selectionEnd, m_rowArea.bottom()))
                                 .normalized(),
                colour);
        }
        if (m_cursorTime > 0) {
            const int x = timeToX(m_cursorTime);
            const QRectF cursor(x - 1, m_rowArea.top(), 2, m_rowArea.bottom());
            painter.fillRect(cursor, Qt::white);
            painter.setPen(Qt::darkRed);
            painter.drawRect(cursor);
        }
    }
    if (a == 0 && b == 0 && m_playerInterface) {
        // No range yet: the 24 hours that end one hour after the current full hour.
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 h = QDateTime(now.date(), QTime(now.time().hour(), 0), Qt::LocalTime).toMSecsSinceEpoch();
        m_playerInterface->setMapRange(h - 23 * Hour, h + Hour);
    }
}

void QArchMapBarWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = toRow(event->pos());
    if (event->button() == Qt::LeftButton) {
        m_selecting = true;
        m_selectionStart = m_selectionEnd = p.x();
    } else if (event->button() == Qt::RightButton) {
        m_panning = true;
        m_panMoved = false;
        m_lastPanX = p.x();
    } else {
        event->ignore();
    }
}

void QArchMapBarWidget::cancelPreview()
{
    if (m_preview)
        m_preview->cancel();
}

void QArchMapBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = toRow(event->pos());
    if (!((event->modifiers() & Qt::ControlModifier) && m_hovered >= 0))
        m_hovered = barAt(event->pos());
    if (!m_preview)
        m_preview = new QArchMapPreviewWidget(m_app, this);
    if (m_hovered < 0 || m_hovered >= m_bars.size() || m_bars.at(m_hovered)->channelObject().isEmpty())
        m_preview->cancel();
    else
        m_preview->showAt(QCursor::pos(), m_bars.at(m_hovered)->channelObject(), xToTime(p.x()));

    if (m_selecting) {
        m_selectionEnd = p.x();
        QToolTip::showText(event->globalPos(),
            toolTipText(xToTime(m_selectionStart), xToTime(m_selectionEnd), QString(), QString()), this);
        update();
    } else if (m_panning) {
        panTo(p.x());
    } else {
        QString title;
        QString text;
        if (m_hovered >= 0 && m_hovered < m_bars.size()) {
            const QArchMapBar* used = m_bars.at(m_hovered);
            text = used->toolTipAt(p);
            if (!(event->modifiers() & Qt::ControlModifier) && text.isEmpty()) {
                const QPoint lower = event->pos() + QPoint(0, 10);
                const int below = barAt(lower);
                if (below >= 0) {
                    const QString belowText = m_bars.at(below)->toolTipAt(toRow(lower));
                    if (!belowText.isEmpty()) {
                        text = belowText;
                        used = m_bars.at(below);
                    }
                }
            }
            title = used->channelName();
        }
        QToolTip::showText(event->globalPos(), toolTipText(xToTime(p.x()), 0, title, text), this);
    }
}

void QArchMapBarWidget::panTo(int x)
{
    if (qAbs(x - m_lastPanX) < 31)
        return;
    const qint64 s = targetOf(m_start);
    const qint64 e = targetOf(m_end);
    const double w = m_rowArea.width();
    const double f = w > 0 ? -double(x - m_lastPanX) / w : 0.0;
    qint64 d = qint64(qBound(-9.0e18, double(__int128(e) - s) * f, 9.0e18));
    if (d == 0)
        d = f > 0 ? 1 : -1;
    setMapRange(saturate(__int128(s) + d), saturate(__int128(e) + d));
    m_lastPanX = x;
    m_panMoved = true;
}

void QArchMapBarWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = toRow(event->pos());
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selectionEnd = p.x();
        if (qAbs(m_selectionEnd - m_selectionStart) <= 5) {
            qint64 seekTime = xToTime(m_selectionStart);
            const int row = barAt(event->pos());
            if (row >= 0 && !m_bars.at(row)->channelObject().isEmpty()) {
                QArchMapBar* bar = m_bars.at(row);
                if (CurrentItemInterface* current = m_app ? m_app->current() : nullptr)
                    current->setVideoChannel(bar->channelObject());
                const qint64 marker = bar->markerTimeNear(m_selectionStart);
                if (marker != 0)
                    seekTime = marker;
            }
            if (m_playerInterface)
                m_playerInterface->seek(seekTime);
        } else {
            const qint64 t1 = xToTime(m_selectionStart);
            const qint64 t2 = xToTime(m_selectionEnd);
            if (qAbs(double(t2) - double(t1)) > 1000.0)
                setMapRange(qMin(t1, t2), qMax(t1, t2));
        }
        m_selectionStart = m_selectionEnd = 0;
        m_selecting = false;
        update();
    } else if (event->button() == Qt::RightButton && m_panning) {
        panTo(p.x());
        m_panning = false;
        m_lastPanX = 0;
        // The bookmark menu follows the release, after a right drag has shown whether it moved.
        emit customContextMenuRequested(event->pos());
    } else {
        event->ignore();
    }
}

void QArchMapBarWidget::wheelEvent(QWheelEvent* event)
{
    const qint64 s = targetOf(m_start);
    const qint64 e = targetOf(m_end);
    const int delta = event->pixelDelta().isNull() ? event->angleDelta().y() : event->pixelDelta().y();
    const qint64 c = saturate((__int128(e) - s) * delta / 1200);
    const __int128 length = (__int128(e) - c) - (__int128(s) + c);
    if (c == 0 || length <= 1000) {
        event->ignore();
        return;
    }
    // The time under the pointer stays under it: the range grows or shrinks around that point,
    // each side in proportion to its share.
    const __int128 old = __int128(e) - s;
    const int x = toRow(event->position().toPoint()).x() - m_rowArea.left();
    const int width = m_rowArea.width();
    const __int128 before = width > 0 ? old * qBound(0, x, width) / width : old / 2;
    const __int128 at = __int128(s) + before;
    const __int128 start = at - __int128((long double)before * (long double)length / (long double)old);
    setMapRange(saturate(start), saturate(start + length));
    event->accept();
}

QString QArchMapBarWidget::toolTipText(qint64 time1, qint64 time2, const QString& title, const QString& text)
{
    QString html = QStringLiteral("<table cellspacing=1 cellpadding=5>");
    if (time1 != 0 || time2 != 0) {
        html += QStringLiteral("<tr><td><p style='white-space: pre'>");
        if (time1 != 0)
            html += timeText(time1);
        if (time1 != 0 && time2 != 0)
            html += QStringLiteral(" - ");
        if (time2 != 0)
            html += timeText(time2);
        html += QStringLiteral("</p></td></tr>");
    }
    // Camera titles and marker texts come from servers and users: shown as text, never as markup.
    if (!title.isEmpty())
        html += QStringLiteral("<tr><td><p style='white-space: pre'><img src='icons:video.png' width='12' height='12'><b> ")
            + title.toHtmlEscaped() + QStringLiteral(" </b></p></td></tr>");
    if (!text.isEmpty())
        html += QStringLiteral("<tr><td bgcolor=lightgray align=center><p style='white-space: pre'> ") + text.toHtmlEscaped()
            + QStringLiteral(" </br> </p></td></tr>");
    html += QStringLiteral("</table></p>");
    return html;
}

void QArchMapBarWidget::showContextMenu(const QPoint& pos)
{
    if (m_panMoved || !m_bookmarksVisible)
        return;
    const int row = barAt(pos);
    if (row < 0)
        return;
    const QPoint p = toRow(pos);
    QArchMapBar* bar = m_bars.at(row);
    const QArchiveMapRecord bookmark = bar->bookmarkAt(p);
    const QString channel = bar->channelObject();
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    QMenu menu;
    QBookmarkActionRequest request;
    QList<QBookmarkActionRequest::Kind> kinds;
    if (bookmark.time == 0) {
        request.time = xToTime(p.x());
        kinds << QBookmarkActionRequest::Add;
    } else {
        request.time = bookmark.time;
        request.description = bookmark.text1;
        request.isPrivate = !bookmark.text2.isEmpty();
        kinds << QBookmarkActionRequest::Edit << QBookmarkActionRequest::Remove;
    }
    for (QBookmarkActionRequest::Kind kind : qAsConst(kinds)) {
        const QString name = QBookmarkActionRequest::actionName(kind, channel);
        if (QAction* action = actions ? actions->createAction(&menu, name, request.toContext(kind)) : nullptr)
            menu.addAction(action);
    }
    if (menu.actions().isEmpty())
        return;
    QModalLoops::execMenu(&menu, mapToGlobal(pos));
}

void QArchMapBarWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTransform();
    doLayout();
}

void QArchMapBarWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_rebuildTimer.start();
}

void QArchMapBarWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_rebuildTimer.stop();
    cancelPreview();
    deleteBars();
    doLayout();
}

void QArchMapBarWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    cancelPreview();
    m_hovered = -1;
}

QArchMapFullWidget::QArchMapFullWidget(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
{
}

void QArchMapFullWidget::setup(HuxInterface* app, IfDeviceManager* devices, IfObjectManager* objects, QObject* archive,
    int playerIndex)
{
    m_bar = new QArchMapBarWidget(app);
    m_scaleWidget = new QArchMapScaleWidget(this);
    m_scroll->setWidget(m_bar);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameStyle(0);
    m_scroll->setLineWidth(0);
    m_bar->show();
    connect(m_bar, &QArchMapBarWidget::showMessage, this, &QArchMapFullWidget::onShowMessage);
    connect(m_bar, &QArchMapBarWidget::ensureVisibleSelectedBarAt, this, &QArchMapFullWidget::onEnsureVisibleSelectedBarAt);
    m_bar->setDevices(devices);
    m_bar->setArchive(archive);
    m_scaleWidget->setArchive(archive);
    m_bar->setObjects(objects);
    m_bar->setPlayer(playerIndex);
    m_scaleWidget->setPlayer(playerIndex);
    m_bar->onDeviceChanged();
    m_scaleWidget->show();
    resizeEvent(nullptr);
}

void QArchMapFullWidget::setOrientation(int orientation)
{
    m_orientation = orientation == Qt::Vertical ? Qt::Vertical : Qt::Horizontal;
    if (m_bar)
        m_bar->setOrientation(m_orientation);
    passAvailableSize();
}

void QArchMapFullWidget::passAvailableSize()
{
    if (!m_bar)
        return;
    const int size = m_orientation == Qt::Vertical ? m_scroll->width() : m_scroll->height();
    m_bar->setAvailableSize(size - 1);
}

bool QArchMapFullWidget::bookmarksVisible() const { return m_bar && m_bar->bookmarksVisible(); }

bool QArchMapFullWidget::eventsVisible() const { return m_bar && m_bar->eventsVisible(); }

void QArchMapFullWidget::onShowMessage(const QString& message) { emit showMessage(message); }

void QArchMapFullWidget::onEnsureVisibleSelectedBarAt(const QPoint& point) { m_scroll->ensureVisible(point.x(), point.y(), 5, 5); }

void QArchMapFullWidget::resizeEvent(QResizeEvent* event)
{
    if (event)
        QWidget::resizeEvent(event);
    m_scroll->setGeometry(0, 0, width(), qMax(0, height() - 35));
    if (m_scaleWidget)
        m_scaleWidget->setGeometry(0, qMax(0, height() - 35), width(), 35);
    passAvailableSize();
}
