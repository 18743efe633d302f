#pragma once

#include "interfaces/videodisplayinterface.h"
#include "pos/qposmessages.h"
#include "qposreceiptblock.h"
#include "ifunknown.h"

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QFont>

#include <functional>
#include <memory>
#include <vector>

class IfTaskCancellable;
class IfTaskQueue;
class QDialog;
class QPainter;
class VideoRendererTextureRGBInterface;

// Draws the receipt of one metadata slot (POS1 to POS4) of every area's frames as a shaded text
// block, placed and coloured by the camera's overlay settings. The display calls the drawing
// operations on its video thread under its mutex and actions on the GUI thread. A block is painted
// only when its receipt, settings, texture or the geometry changed, and uploaded only when its
// picture does (new shown lines, colour, transparency or size); otherwise the cached texture is
// drawn again.
class QVideoLayerPos : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    QVideoLayerPos(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display, int metaId);
    ~QVideoLayerPos() override;

    bool handleEvent(QEvent*) override { return false; }
    QList<QAction*> actions(const QPoint& pos, int area) override;
    void start(IfTaskScheduler* videoThread) override;
    void frame(int area, IfFrame* frame) override;
    bool wantsRedraw() override;
    void render() override;
    void resized() override;
    void areasChanged() override;
    void stop() override;

    // Video thread: the area channel's overlay settings into the area's entry; false without a
    // channel or settings, or for an area out of range.
    bool loadSettings(int area);
    // Video thread: these settings for every area that shows the channel.
    bool applySettings(QString channel, QIfPtr<IfPosOverlaySettings> settings);

    // The line height and font of a text size index (0 to 3), and the index of an area height.
    static int lineHeight(int sizeIndex);
    QFont font(int sizeIndex) const { return m_fonts[qBound(0, sizeIndex, 3)]; }
    static int sizeIndex(int areaHeight);
    // Checks (video thread, mutex held).
    QSize minimumSize(int maxLayout) const { return m_minSizes[qBound(0, maxLayout, 2)]; }
    QRectF defaultRect() const { return m_defaultRect; }
    QSize textureSize(int area) const;
    int paints() const { return m_paints; }
    int menuArea() const { return m_menuArea; }

    // How the settings dialog is run (tests answer it without a modal loop); the result of exec().
    using DialogRunner = std::function<int(QDialog*)>;
    static void setDialogRunner(DialogRunner runner);

    // The part of a receipt that a block of that height shows: the newest lines, each cut to at
    // most maxChars characters.
    static QStringList fittingLines(const QStringList& lines, int blockHeight, int sizeIndex, int maxChars);
    // Over the current areas: line bands painted, and blocks painted whole (see QPosReceiptBlock).
    int bandsPainted() const;
    int wholePaints() const;

public slots:
    void changeOverlaySettings();

private:
    struct AreaEntry
    {
        QIfPtr<IfPosMetaMsg> receipt;
        QIfPtr<IfPosOverlaySettings> settings;
        std::unique_ptr<VideoRendererTextureRGBInterface> texture;
        // What the texture shows, with the bands of its lines.
        QPosReceiptBlock block;
        bool dirty = true;
    };
    bool overlaysDisabled() const;
    void queueTask(IfTaskCancellable* task);
    void cancelTasks();

    HuxInterface* m_app = nullptr;
    QWidget* m_widget = nullptr;
    VideoRendererGlInterface* m_renderer = nullptr;
    VideoDisplayInterfaceEx* m_display = nullptr;
    IfTaskQueue* m_queue = nullptr;
    int m_metaId = 0;
    int m_menuArea = -1;
    QSize m_minSizes[3];
    QRectF m_defaultRect;
    std::vector<AreaEntry> m_areas;
    QFont m_fonts[4];
    // Tasks handed to the video thread and not known to have run: cancelled at stop and
    // destruction, so none reaches a layer that is gone.
    std::vector<QIfPtr<IfTaskCancellable>> m_tasks;
    bool m_drawnDisabled = false;
    int m_paints = 0;
};
