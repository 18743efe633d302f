#pragma once

#include "qcontextdata.h"

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>

class HuxInterface;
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

// A layer is a QObject (the display becomes its parent when added).
class VideoLayerInterface
{
public:
    virtual ~VideoLayerInterface() = default;
};

// A display as handed to its creator; deleting it destroys the display (GUI thread only).
class VideoDisplayInterfaceEx
{
public:
    virtual ~VideoDisplayInterfaceEx() = default;
};

class VideoLayerFactoryInterface
{
public:
    virtual ~VideoLayerFactoryInterface() = default;
    // May answer null (the display refuses it).
    virtual VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) = 0;
};

// Each instance constructs its layer class from (app, widget, display).
template <class Layer>
class QVideoLayerFactoryDefault : public VideoLayerFactoryInterface
{
public:
    VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override
    {
        return new Layer(app, widget, display);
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
