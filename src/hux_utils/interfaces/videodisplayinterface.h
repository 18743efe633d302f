#pragma once

#include "qcontextdata.h"

#include <QtCore/QEvent>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <algorithm>
#include <functional>
#include <initializer_list>

class HuxInterface;
class IfFrame;
class IfNotify;
class IfTaskScheduler;
class IfVideoChannel;
class QAction;
class QEvent;
class VideoRendererGlInterface;
class VideoDisplayLayoutInterface;
class GridLayoutSettingsInterfaceEx;
class QImage;
class QWidget;

// What the GUI services see of the video displays, their renderers, layers and textures.

// A renderer draws a display's frames into its widget.
class VideoRendererInterface
{
public:
    virtual ~VideoRendererInterface() = default;
    // Whether the renderer may run on a video thread of its own (false on OpenGL ES).
    virtual bool supportsOwnThread() const = 0;
};

// A texture of the renderer that overlays paint into (on the display's video thread).
class VideoRendererTextureInterface
{
public:
    virtual ~VideoRendererTextureInterface() = default;
    virtual QSize size() const = 0;
    // Copies an RGBA 8888 image into the texture; false when refused.
    virtual bool update(const QImage& image) = 0;
};

class VideoRendererFactoryInterface
{
public:
    virtual ~VideoRendererFactoryInterface() = default;
    virtual QString name() const = 0;
    // Null when the widget cannot be rendered into.
    virtual VideoRendererInterface* createRenderer(QWidget* widget) = 0;
};

// A layer is a QObject (the display becomes its parent when added). GUI thread: event (from the
// top layer down; true consumes it) and actions, without the display's mutex (a layer takes it
// there with VideoDisplayLocker or VideoDisplayInterfaceEx::whenLocked). Video thread, mutex
// held: start (renderer current), frame per delivered frame, render in every tick that draws
// (bottom first), resized, areasChanged after a rebuild, stop before the renderer is released.
class VideoLayerInterface
{
public:
    // Whether the event is of one of the types a layer acts on. Every event of the view reaches the
    // layers, its paints too, while the video thread holds the display mutex through each tick's
    // draw: a layer asks this before it takes the mutex, or each paint would wait for a tick.
    static bool eventIsOneOf(const QEvent* event, std::initializer_list<QEvent::Type> types)
    {
        return event && std::find(types.begin(), types.end(), event->type()) != types.end();
    }

    virtual ~VideoLayerInterface() = default;
    virtual bool handleEvent(QEvent*) { return false; }
    virtual QList<QAction*> actions(const QPoint&, int) { return {}; }
    virtual void start(IfTaskScheduler*) {}
    virtual void frame(int, IfFrame*) {}
    // Video thread, mutex held, at the start of every tick: whether the layer would draw anything
    // else than it drew last (a running animation, a change made on the GUI thread or by a task).
    // The display leaves a tick undrawn only when no layer wants it and nothing reached the display
    // itself (a frame, an event, a resize, a rebuild, a mode change). A layer that cannot tell
    // answers true and is drawn every tick.
    virtual bool wantsRedraw() { return true; }
    virtual void render() {}
    virtual void resized() {}
    virtual void areasChanged() {}
    virtual void stop() {}
};

// A display as its view and its layers see it; deleting it stops and destroys the display (GUI
// thread only). Per-area operations answer an empty value for an area out of range.
class VideoDisplayInterfaceEx
{
public:
    virtual ~VideoDisplayInterfaceEx() = default;
    virtual bool isGuiThread() const = 0;
    virtual bool isVideoThread() const = 0;
    virtual int layerCount() const = 0;
    virtual VideoLayerInterface* layer(int index) const = 0;
    virtual const qint64* timer() const = 0;
    virtual QMutex* mutex() const = 0;
    virtual int areaCount() const = 0;
    virtual QList<int> videoAreas() const = 0;
    virtual QList<int> visibleAreas() const = 0;
    virtual QRect areaRect(int area) const = 0;
    virtual QRect videoRect(int area) const = 0;
    virtual QString areaName(int area) const = 0;
    virtual bool hasVideoChannel(int area) const = 0;
    // With a reference added (the caller releases it).
    virtual bool videoChannel(int area, IfVideoChannel** video) const = 0;
    virtual int ptzType(int area) const = 0;
    virtual int fisheyeType(int area) const = 0;
    virtual bool isArchive(int area) const = 0;
    virtual bool isFallbackStream(int area) const = 0;
    virtual int streamCount(int area) const = 0;
    virtual QSize gridSize() const = 0;
    virtual QRect areaGridRect(int area) const = 0;
    virtual QRect mapFromGrid(const QRect& gridRect) const = 0;
    virtual double areaOpacity(int area) const = 0;
    virtual int areaAt(const QPoint& pos) const = 0;
    virtual bool isAdminMode() const = 0;
    virtual int inputContext() const = 0;
    virtual QHash<QString, QVariant> params() const = 0;
    // The display's OpenGL renderer (null for another kind) and the layout it shows.
    virtual VideoRendererGlInterface* glRenderer() const = 0;
    virtual VideoDisplayLayoutInterface* displayLayout() const = 0;

    // The video thread holds the mutex through each tick's draw and present, which a slow or frozen
    // X server or driver may stretch without end: off that thread (on the GUI thread) the mutex is
    // waited for a bounded time only. False when it did not come (the display is late): nothing it
    // guards may be touched then. On the video thread it locks. Unlocked through mutex().
    virtual bool lockFromGui() const
    {
        mutex()->lock();
        return true;
    }
    // GUI thread: work on what the mutex guards (a change a layer follows), done under the mutex at
    // once when it comes within the bound and no earlier work waits; else kept in order and done on
    // the GUI thread once the display's thread has let the mutex go. Work whose owner went is dropped.
    virtual void whenLocked(QObject* owner, std::function<void()> work)
    {
        Q_UNUSED(owner)
        QMutexLocker lock(mutex());
        work();
    }
};

// The display's mutex as GUI-thread code takes it (see VideoDisplayInterfaceEx::lockFromGui): test
// the locker before touching anything the mutex guards.
class VideoDisplayLocker
{
public:
    explicit VideoDisplayLocker(const VideoDisplayInterfaceEx* display)
        : m_display(display)
    {
        relock();
    }
    ~VideoDisplayLocker() { unlock(); }
    VideoDisplayLocker(const VideoDisplayLocker&) = delete;
    VideoDisplayLocker& operator=(const VideoDisplayLocker&) = delete;

    bool isLocked() const { return m_locked; }
    explicit operator bool() const { return m_locked; }
    void unlock()
    {
        if (m_locked)
            m_display->mutex()->unlock();
        m_locked = false;
    }
    // False when the mutex did not come within the bound.
    bool relock()
    {
        if (!m_locked && m_display)
            m_locked = m_display->lockFromGui();
        return m_locked;
    }

private:
    const VideoDisplayInterfaceEx* m_display;
    bool m_locked = false;
};

// What a display reads of the grid layout it shows; signals come from signalSource():
// gridChanged(), viewChanged(int,QString), streamChanged(int,int), contextChanged(int).
class VideoDisplayLayoutInterface
{
public:
    virtual ~VideoDisplayLayoutInterface() = default;
    virtual void gridData(QSize& gridSize, QList<QRect>& rects) const = 0;
    virtual QString view(int area) const = 0;
    virtual int stream(int area) const = 0;
    virtual QHash<QString, QVariant> context(int area) const = 0;
    // The area's digital zoom in 1/10000 of the picture; the whole picture by default.
    virtual QRect zoom(int) const { return QRect(0, 0, 10000, 10000); }
    // GUI thread. The layout keeps the zoom inside the picture (an empty one is the whole picture)
    // and emits zoomChanged(int,QRect) when it changed. A layout without zoom ignores it.
    virtual void setZoom(int, const QRect&) {}
    virtual bool isZoom(int) const { return false; }
    // A fisheye area's virtual view (ratios 0..1) and whether it shows the panorama; a change of
    // the view kind emits fisheyeViewChanged(int,bool).
    virtual double fisheyePan(int) const { return 0; }
    virtual double fisheyeTilt(int) const { return 0; }
    virtual double fisheyeZoom(int) const { return 0; }
    virtual void setFisheyePan(int, double) {}
    virtual void setFisheyeTilt(int, double) {}
    virtual void setFisheyeZoom(int, double) {}
    virtual bool isFisheyePanoramaView(int) const { return false; }
    // Named values kept in the layout's own settings: layout-wide parameters and per-area values
    // (GUI thread for the setters). A layout without such settings keeps nothing.
    virtual QVariant param(const QString&) const { return QVariant(); }
    virtual void setParam(const QString&, const QVariant&) {}
    virtual QVariant value(int, const QString&) const { return QVariant(); }
    virtual void setValue(int, const QString&, const QVariant&) {}
    virtual QObject* signalSource() = 0;
};

class VideoLayerFactoryInterface
{
public:
    virtual ~VideoLayerFactoryInterface() = default;
    // May answer null (the display refuses it).
    virtual VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) = 0;
};

// Each instance constructs its layer class from (app, widget, display); no layer without a widget.
template <class Layer>
class QVideoLayerFactoryDefault : public VideoLayerFactoryInterface
{
public:
    VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override
    {
        return widget ? new Layer(app, widget, display) : nullptr;
    }
};

class VideoDisplayFactoryInterface
{
public:
    virtual ~VideoDisplayFactoryInterface() = default;
    virtual void setKeepAspectRatio(bool keep) = 0;
    virtual bool keepAspectRatio() const = 0;
    virtual void setDisableOverlays(bool disable) = 0;
    virtual bool disableOverlays() const = 0;
    // Takes ownership; deletes the previous factory.
    virtual void setRendererFactory(VideoRendererFactoryInterface* factory) = 0;
    // Takes ownership; a null factory is ignored. Equal priorities: the newest first.
    virtual void registerLayerFactory(int priority, VideoLayerFactoryInterface* factory) = 0;
    // Null without a renderer factory. The caller owns the display.
    virtual VideoDisplayInterfaceEx* createDisplay(HuxInterface* app, GridLayoutSettingsInterfaceEx* settings,
                                                   QWidget* widget, const QContextData& context) = 0;
};

#define VideoDisplayFactoryInterface_iid "com.vesko.Hux.VideoDisplayFactoryInterface/1.0"
Q_DECLARE_INTERFACE(VideoDisplayFactoryInterface, VideoDisplayFactoryInterface_iid)
#define VideoLayerInterface_iid "com.vesko.Hux.VideoLayerInterface/1.0"
Q_DECLARE_INTERFACE(VideoLayerInterface, VideoLayerInterface_iid)
