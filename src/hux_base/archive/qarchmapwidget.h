#pragma once

#include "archive/qarchmapscalewidget.h"
#include "archive/qarchmaptimescale.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QTransform>
#include <QtWidgets/QWidget>

#include <memory>

class ArchivePlayerInterface;
class HuxInterface;
class IfDeviceInfo;
class IfDeviceManager;
class IfObjectManager;
class QArchMapBar;
class QArchMapPreviewWidget;
class QCoreCallback;
class QScrollArea;

// The rows of the archive time bar for one archive player: a header per device and a row per
// camera of that player's archive, the playback cursor, and the mouse: click seeks, left drag
// zooms to the dragged range, right drag and the wheel shift and zoom, hovering shows the preview
// and tool tips, the context menu manages bookmarks. Horizontal, or turned so that time runs
// downwards and rows stack from the right edge.
class QArchMapBarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QArchMapBarWidget(HuxInterface* app, QWidget* parent = nullptr);
    ~QArchMapBarWidget() override;

    void setDevices(IfDeviceManager* devices);
    // The archive service's QObject (its ArchiveInterface gives the players).
    void setArchive(QObject* archive);
    void setObjects(IfObjectManager* objects);
    // Out of range: no player.
    void setPlayer(int index);
    int playerIndex() const { return m_playerIndex; }
    // Qt::Horizontal or Qt::Vertical.
    void setOrientation(int orientation);
    int orientation() const { return m_orientation; }
    // The height (horizontal) or width (vertical) the rows share.
    void setAvailableSize(int size);
    int availableSize() const { return m_availableSize; }
    void setBookmarksVisible(bool visible);
    bool bookmarksVisible() const { return m_bookmarksVisible; }
    void setEventsVisible(bool visible);
    bool eventsVisible() const { return m_eventsVisible; }
    void setCursorTime(qint64 time);
    qint64 cursorTime() const { return m_cursorTime; }
    void updateMessage();
    QString message() const { return m_message; }

    // The row under a widget point, -1 for none.
    int barAt(const QPoint& widgetPos) const;
    // The drawn range over the row area's width; both saturate.
    int timeToX(qint64 time) const;
    qint64 xToTime(int x) const;

    const QList<QArchMapBar*>& bars() const { return m_bars; }
    QArchMapAnimation* startAnimation() { return &m_start; }
    QArchMapAnimation* endAnimation() { return &m_end; }
    QArchMapPreviewWidget* preview() const { return m_preview; }
    QRect rowArea() const { return m_rowArea; }
    QTransform rowTransform() const { return m_transform; }
    int hoveredBar() const { return m_hovered; }
    QPoint selection() const { return QPoint(m_selectionStart, m_selectionEnd); }

    // The cursor poll (100 ms while playing); a tick is public so that tests drive it.
    bool isCursorTimerActive() const { return m_cursorTimer != 0; }
    void cursorTick();
    // The delayed rebuild after a show and the delayed layout after a view change (500 ms each).
    QTimer* rebuildTimer() { return &m_rebuildTimer; }
    QTimer* viewChangeTimer() { return &m_viewChangeTimer; }
    // The tool tip text of a time range, a camera title and a marker text (titles and texts escaped).
    static QString toolTipText(qint64 time1, qint64 time2, const QString& title, const QString& text);

signals:
    void showMessage(const QString& message);
    void ensureVisibleSelectedBarAt(const QPoint& point);

public slots:
    void setMapRange(qint64 start, qint64 end);
    void onMapRangeChanged(qint64 time1, qint64 time2);
    void onCurrentVideoChannelChanged();
    void onCurrentViewChanged();
    void onSyncingChanged();
    void onDeviceChanged();
    void onStateChanged();
    void setEventsForMapBars();
    void doLayout();
    void showContextMenu(const QPoint& pos);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void onDeviceNotify(IfDeviceInfo* device, int code);
    void deleteBars();
    void updateTransform();
    QPoint toRow(const QPoint& widgetPos) const;
    QArchMapTimeLine timeLine() const;
    QString currentChannel() const;
    void panTo(int x);
    void cancelPreview();

    HuxInterface* m_app = nullptr;
    QFont m_font;
    QPointer<QObject> m_player;
    ArchivePlayerInterface* m_playerInterface = nullptr;
    QObject* m_archive = nullptr;
    QList<QArchMapBar*> m_bars;
    QTransform m_transform;
    int m_orientation = Qt::Horizontal;
    QArchMapAnimation m_start;
    QArchMapAnimation m_end;
    IfDeviceManager* m_devices = nullptr;
    IfObjectManager* m_objects = nullptr;
    std::unique_ptr<QCoreCallback> m_deviceCallback;
    QArchMapPreviewWidget* m_preview = nullptr;
    QArchMapTimeScale m_scale;
    bool m_panMoved = false;
    bool m_panning = false;
    int m_cursorTimer = 0;
    int m_playerIndex = -1;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    bool m_selecting = false;
    int m_lastPanX = 0;
    qint64 m_cursorTime = 0;
    QRect m_rowArea;
    QString m_message;
    int m_availableSize = 0;
    int m_hovered = -1;
    bool m_bookmarksVisible = true;
    bool m_eventsVisible = true;
    QTimer m_rebuildTimer;
    QTimer m_viewChangeTimer;
};

// The time bar container of the archive player view: a frameless scroll area with the rows, the
// time ruler in a 35-pixel strip below.
class QArchMapFullWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QArchMapFullWidget(QWidget* parent = nullptr);

    void setup(HuxInterface* app, IfDeviceManager* devices, IfObjectManager* objects, QObject* archive, int playerIndex);
    void setOrientation(int orientation);
    int orientation() const { return m_orientation; }
    bool bookmarksVisible() const;
    bool eventsVisible() const;
    QArchMapBarWidget* barWidget() const { return m_bar; }
    QArchMapScaleWidget* scaleWidget() const { return m_scaleWidget; }
    QScrollArea* scrollArea() const { return m_scroll; }

signals:
    void showMessage(const QString& message);

public slots:
    void onShowMessage(const QString& message);
    void onEnsureVisibleSelectedBarAt(const QPoint& point);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void passAvailableSize();

    QScrollArea* m_scroll = nullptr;
    QArchMapBarWidget* m_bar = nullptr;
    QArchMapScaleWidget* m_scaleWidget = nullptr;
    int m_orientation = Qt::Horizontal;
};
