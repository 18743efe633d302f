#pragma once

#include "drawing/qvcaudpareadata.h"
#include "drawing/qvcaudpindicatorimages.h"
#include "interfaces/videodisplayinterface.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>

#include <functional>
#include <map>

class QVcaUdpChannelController;
class VideoRendererGlInterface;

// Shows and edits, on the picture of every area whose channel the analytics can configure, the
// channel's zones and counting lines: selection, dragging of zones and vertices, vertex insertion by
// double click, and a context menu that adds, edits and removes zones, lines and vertices and saves.
// The result goes to the controller (the only writer) on every committed drag and on save. Drawing
// runs on the video thread with the display's mutex held; the GUI-thread handlers take the mutex
// themselves and release it around modal dialogs.
class QVideoLayerVcaUdp : public QObject, public VideoLayerInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoLayerInterface)

public:
    // An area takes an inserted vertex only below these.
    static constexpr int MaxAreaVertices = 39;
    static constexpr int MaxLinePoints = 40;

    // The controller may be null (the plugin has exited): the layer then loads and saves nothing.
    QVideoLayerVcaUdp(QVcaUdpChannelController* controller, HuxInterface* app, QWidget* widget,
        VideoDisplayInterfaceEx* display, QObject* parent = nullptr);
    ~QVideoLayerVcaUdp() override;

    bool handleEvent(QEvent* event) override;
    QList<QAction*> actions(const QPoint& point, int area) override;
    void start(IfTaskScheduler*) override;
    void frame(int area, IfFrame*) override;
    void render() override;
    void resized() override;
    void areasChanged() override;
    void stop() override;

    // The segment under a point: a detour (|a-P| + |b-P| - |a-b|) below one pixel. Insertion index
    // (i + 1) mod n of the first segment found, -1 for none. An open line has no last-to-first segment.
    static int segmentAt(const QPolygonF& polygon, const QPointF& point, bool closed);

    // An area's record from a channel's configuration as read (GUI thread; takes the mutex). The
    // reload's own step; also how a fuzzer hands the layer a peer's zones.
    void applyChannel(int area, const QList<QVcaUdpZone>& zones, const QList<QVcaUdpRule>& rules,
        const QList<QVcaUdpClass>& classes);

    bool isZoneSelected() const { return m_selectedZone != -1 && m_currentArea != -1; }
    bool hasController() const { return !m_controller.isNull(); }
    // Checks (mutex taken).
    int currentArea() const;
    int selectedZone() const;
    int selectedVertex() const;
    bool hasArea(int area) const;
    // Copies of an area's items; empty for an area without a record.
    std::vector<VcaZoneItem> items(int area) const;
    // The zone ids of an area's counting-line and dial entries.
    QList<int> lineArrowIds(int area) const;
    QList<int> dialIds(int area) const;

    // The add dialog's answer; replaceable so that a test answers without a modal run.
    struct AddAnswer
    {
        bool accepted = false;
        QString name;
        QColor colour;
    };
    using AddPrompt = std::function<AddAnswer(const QString& proposedName)>;
    void setAddPrompt(AddPrompt prompt) { m_addPrompt = std::move(prompt); }

public slots:
    void saveConfiguration();
    void updateVcaConfiguration(const QString& videoChannel);
    void addZone();
    void addLine();
    void editZone();
    void removeZone();
    void removeVertex();
    void aspectRatioChanged();
    void currentZoneChanged(const QString& videoChannel, int position);

private:
    bool gateOpen() const;
    bool drawGateOpen() const;
    bool isAreaEditable(int area) const;
    bool hasVcaConfig(int area) const;
    // False only when the area is not one of the layer's (a late display's is taken for one).
    bool mayBeVcaArea(int area) const;
    Q_INVOKABLE void loadArea(int area);
    // Read from the controller without the mutex, taken in under it.
    void reloadArea(int area);
    void updateAreaGeometry(int area);
    int hitTest(int area, const QPointF& point, int* vertex) const;
    QRectF vertexHitRect(const QPointF& point) const;
    void commitZoneGeometry();
    void clearSelection();
    void addItem(bool polygon);
    // Mutex held: the parts of an add or an edit after its dialog.
    void addItemAfter(int area, bool polygon, const AddAnswer& answer);
    bool applyEdit(int area, int position, const QVcaUdpZone& zone, const QList<QVcaUdpRule>& rules);
    VcaZoneItem* selectedItem();
    VideoRendererGlInterface* renderer();

    QPointer<QVcaUdpChannelController> m_controller;
    HuxInterface* m_app = nullptr;
    QPointer<QWidget> m_widget;
    VideoDisplayInterfaceEx* m_display = nullptr;
    VideoRendererGlInterface* m_renderer = nullptr;
    int m_currentArea = -1;
    // A flag rather than (0, 0) as "none": a press at the display's corner is a real point.
    QPointF m_menuPoint;
    bool m_hasMenuPoint = false;
    int m_selectedZone = -1;
    int m_selectedVertex = -1;
    QVcaUdpIndicatorImages m_images;
    bool m_imagesReady = false;
    std::map<int, VcaArea> m_vcaAreas;
    AddPrompt m_addPrompt;
};

// Makes the zone layer of every display with a widget that enables its priority.
class QVideoLayerVcaUdpFactory : public QObject, public VideoLayerFactoryInterface
{
    Q_OBJECT

public:
    static constexpr int LayerPriority = 10000;

    explicit QVideoLayerVcaUdpFactory(QVcaUdpChannelController* controller);
    VideoLayerInterface* create(
        HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override;

private:
    // Gone after the plugin's exit: layers are then made without one.
    QPointer<QVcaUdpChannelController> m_controller;
};
