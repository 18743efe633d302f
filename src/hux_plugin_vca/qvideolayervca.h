#pragma once

#include "ifunknown.h"
#include "interfaces/videodisplayinterface.h"
#include "vca/qvcamessages.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtGui/QColor>

#include <memory>
#include <vector>

class QPainter;
class QVideoLayerVcaSettings;
class VideoRendererGlInterface;
class VideoRendererTextureRGBInterface;

// Draws over every area of a display what the analytics attached to its frames: a box, a trail and
// a label for each object that raised a rule, the labels of counters, and optionally the boxes of
// every tracked object. The display calls the drawing operations on its video thread with its mutex
// held. Labels are textures, rebuilt only when an area's metadata object changes (or after a
// resize, a rebuild of the areas or a configuration change); every tick draws the prepared
// textures and the outlines.
class QVideoLayerVca : public QObject, public VideoLayerInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoLayerInterface)

public:
    // What a layer copied of the settings when it was made.
    struct Switches
    {
        bool enabled = false;
        bool showBox = false;
        bool showRule = false;
        bool showClass = false;
        bool showSpeed = false;
        bool showTrails = false;
        bool showNonAlarm = false;
        bool showCounterNames = false;
        QColor fontColor;
        QColor counterColor;
        QString speedSuffix;
    };

    // Peers' metadata is outside input: an area draws at most this many labels, boxes and trail
    // points, whatever the frame holds.
    static constexpr int MaxLabels = 64;
    static constexpr int MaxBoxes = 1000;
    static constexpr int MaxTrailPoints = 1024;

    QVideoLayerVca(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display,
        QVideoLayerVcaSettings* settings);
    ~QVideoLayerVca() override;

    void frame(int area, IfFrame* frame) override;
    bool wantsRedraw() override;
    void render() override;
    void resized() override;
    void areasChanged() override;
    void stop() override;

    const Switches& switches() const { return m_switches; }

    // The label of one item: an object's rule, class and speed, a counter's name and value.
    static QString labelText(const QVcaObjectItem& item, const Switches& switches);
    // Label size of an area of w x h pixels: 3/4 of the width up to 360, 1/25 of the height up to 20.
    static QSize labelSize(int w, int h);
    // The item's box in display pixels (coordinates clamped to the picture), empty when x2 <= x1 or
    // y2 <= y1.
    static QRectF boxRect(const QVcaRect& rect, const QRect& area);
    // The number of whole points of a trail that is drawn (0 below two points' worth of bytes is
    // not special: fewer than 4 bytes give none).
    static int trailPoints(const QByteArray& data);
    // Paints a label's text into an image (the texture's picture) as the layer does.
    static void paintLabel(QPainter& painter, const QSize& size, const QString& text, const QColor& colour);
    // The text colour of an item's label.
    static QColor labelColour(const QVcaObjectItem& item, const Switches& switches);

    // Checks (video thread, mutex held).
    int labelCount(int area) const;
    QPoint labelPosition(int area, int label) const;
    int rebuilds() const { return m_rebuilds; }
    int labelPaints() const { return m_labelPaints; }

public slots:
    void onVcaConfigurationChanged();

private:
    struct Label
    {
        std::shared_ptr<VideoRendererTextureRGBInterface> texture;
        QPoint position;
        // What the texture shows: the same text in the same colour is not painted again.
        QString text;
        QColor colour;
        bool painted = false;
    };
    struct AreaState
    {
        std::vector<Label> labels;
        QIfPtr<IfVcaMetaMsg> vcaMeta;
        QIfPtr<IfVcaMetaMsg> objectsMeta;
        bool dirty = false;
    };
    bool overlaysDisabled() const;
    bool isPartial(int area) const;
    void rebuildLabels(int area, AreaState& state);
    void drawBoxes(const QList<QVcaObjectItem>& items, const QRect& area, bool nonAlarm);
    void resetAreas();

    HuxInterface* m_app = nullptr;
    QWidget* m_widget = nullptr;
    VideoDisplayInterfaceEx* m_display = nullptr;
    QVideoLayerVcaSettings* m_settings = nullptr;
    VideoRendererGlInterface* m_renderer = nullptr;
    Switches m_switches;
    std::vector<AreaState> m_areas;
    bool m_drawnDisabled = false;
    int m_rebuilds = 0;
    int m_labelPaints = 0;
};
