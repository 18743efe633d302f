#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QByteArray>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QPixmap>
#include <QtWidgets/QTabWidget>

#include <array>

class IfVideoChannel;
class QAction;
class QCallback;
class QCoreCallback;
class QVideoChannelViewProcess;
class ViewFactoryInterface;
struct QBuiltInViewRow;

// One stream of one camera as a plain scaled picture in an ordinary widget (no OpenGL display), for
// configuration pages: an optional 16 x 16 cell mask edited with the mouse, an optional overlay
// rectangle dragged with the mouse, an optional statistics line and a red frame while its channel is
// the GUI's current camera. The view name is the channel's object name.
class QVideoChannelView : public QViewWidget
{
    Q_OBJECT
    Q_PROPERTY(bool showSelected READ showSelected WRITE setShowSelected)
    Q_PROPERTY(bool showInfo READ showInfo WRITE setShowInfo)
    Q_PROPERTY(int stream READ stream WRITE setStream)
    Q_PROPERTY(QByteArray mask READ mask WRITE setMask)
    Q_PROPERTY(bool maskEnabled READ maskEnabled WRITE setMaskEnabled)
    Q_PROPERTY(bool overlayRectEdit READ overlayRectEdit WRITE setOverlayRectEdit)
    Q_PROPERTY(QRect overlayRect READ overlayRect WRITE setOverlayRect)
    Q_PROPERTY(QString videoChannel READ videoChannel WRITE setVideoChannel)

public:
    QVideoChannelView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& parameters, QWidget* parent);
    ~QVideoChannelView() override;

    bool showSelected() const { return m_showSelected; }
    void setShowSelected(bool on) { m_showSelected = on; }
    bool showInfo() const { return m_showInfo; }
    void setShowInfo(bool on) { m_showInfo = on; }
    int stream() const { return m_stream; }
    QByteArray mask() const { return m_mask; }
    void setMask(const QByteArray& mask);
    bool maskEnabled() const { return m_maskEnabled; }
    void setMaskEnabled(bool on) { m_maskEnabled = on; }
    bool overlayRectEdit() const { return m_overlayRectEdit; }
    void setOverlayRectEdit(bool on) { m_overlayRectEdit = on; }
    QRect overlayRect() const { return m_overlayRect; }
    void setOverlayRect(const QRect& rect);
    QString videoChannel() const { return m_name; }
    void setVideoChannel(const QString& name);

    bool isSelected() const { return m_selected; }
    // What paintEvent shows (null: black).
    QPixmap picture() const { return m_picture; }
    QVideoChannelViewProcess* process() const { return m_process; }
    // The three stream entries of the context menu.
    QAction* streamAction(int index) const;
    // The entries the context menu offers: one per stream of the channel, at most three.
    QList<QAction*> menuActions() const;
    // What the context menu does with the chosen entry (null: nothing chosen).
    void streamChosen(QAction* chosen);

    // The drawing and editing rules on their own (the mouse handlers and the fuzz target use them).
    // The overlay's pixel rectangle in a picture of that size, kept within one pixel around it.
    static QRect overlayPixelRect(const QRect& overlay, const QSize& picture);
    // The overlay moved by a pointer distance in a picture of that size, then moved back inside
    // 0 to 10000 (never resized).
    static QRect movedOverlay(const QRect& start, const QPoint& distance, const QSize& picture);
    // The mask cell under a widget position (may lie outside 0 to 15).
    static QPoint maskCellAt(const QPoint& pos, const QSize& widget);
    // The mask (256 bytes, or none) with the cells between the corners set to value, clipped to the
    // grid; empty when no cell is set.
    static QByteArray maskWithCells(const QByteArray& mask, const QRect& cells, char value);

    // The statistics line for a stream index and the stream's figures.
    static QString statisticsText(
        int stream, int width, int height, int codec, int fps, qint64 bytesPerSecond);

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    // Gives the "video" and "VideoStream" rows their makers.
    static void addMakers(QVector<QBuiltInViewRow>& rows);

public slots:
    void setStream(int stream);
    void onCurrentVideoChanged();
    void onVideoConnected();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int streamCount() const;
    int limitedStream(int stream) const;
    void checkStreamEntry(int stream, bool on);
    void composePicture();
    QPoint cellAt(const QPoint& pos) const;
    QRect overlayPixels() const;
    void updateMaskSelection(const QMouseEvent* event);
    void moveOverlay(const QPoint& pos);

    bool m_showInfo = false;
    int m_stream = 2;
    bool m_maskEnabled = false;
    bool m_selected = false;
    bool m_showSelected = true;
    QString m_name;
    QByteArray m_mask;
    IfVideoChannel* m_channel = nullptr;
    QVideoChannelViewProcess* m_process = nullptr;
    QCallback* m_connectedCallback = nullptr;
    std::array<QAction*, 3> m_streamActions {};
    QPixmap m_videoPixmap;
    QPixmap m_picture;
    QRect m_overlayRect;
    bool m_overlayRectEdit = false;
    bool m_maskDragging = false;
    bool m_overlayDragging = false;
    QPoint m_pressPos;
    // The mask selection in cells, and the overlay rectangle at the press, kept apart so that a press
    // that starts both (a mask and an overlay under the cursor) keeps each straight.
    QRect m_maskRect;
    QRect m_overlayStart;
    QByteArray m_savedMask;
};

// One tab of QVideoChannelView per stream of a channel ("Stream 1", "Stream 2" ...), each with its
// statistics line. Made by the name "VideoStream." and the channel's object name; the tabs follow
// the channel's stream count and vanish while the channel is not connected.
class QVideoChannelStreamView : public QTabWidget
{
    Q_OBJECT

public:
    QVideoChannelStreamView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& parameters, QWidget* parent);
    ~QVideoChannelStreamView() override;

    QString channelName() const { return m_name; }

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

public slots:
    void refreshTabs();

private:
    void deleteTabs();

    HuxInterface* m_app = nullptr;
    QContextData m_params;
    QString m_name;
    IfVideoChannel* m_channel = nullptr;
    QCoreCallback* m_stateCallback = nullptr;
    std::array<QWidget*, 4> m_tabViews {};
};
