#pragma once

#include "qcontextdata.h"
#include "videodisplayinterface.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class HuxInterface;
class IfTaskScheduler;
class GridLayoutSettingsInterfaceEx;
class QWidget;

// A video display: its renderer, the video thread it renders on and its stack of layers. This one
// keeps the stack and the display-wide switches; it does not draw frames yet.
class QVideoDisplay : public QObject, public VideoDisplayInterfaceEx
{
    Q_OBJECT

public:
    // Takes ownership of the renderer (may be null). Reads keepAspectRatio from the video display
    // factory and follows its changes.
    QVideoDisplay(HuxInterface* app, IfTaskScheduler* thread, VideoRendererInterface* renderer,
                  GridLayoutSettingsInterfaceEx* settings, QWidget* widget, const QContextData& context);
    // GUI thread only: the layers and the renderer go with the display.
    ~QVideoDisplay() override;

    // Refuses (with the assertion warning) a null layer or one that already has a parent; otherwise
    // the display owns it and it goes on top of the stack.
    bool addLayer(VideoLayerInterface* layer);

    IfTaskScheduler* videoThread() const { return m_thread; }
    VideoRendererInterface* renderer() const { return m_renderer; }
    QWidget* widget() const { return m_widget; }
    GridLayoutSettingsInterfaceEx* gridSettings() const { return m_settings; }
    const QContextData& context() const { return m_context; }
    // Bottom first.
    QList<VideoLayerInterface*> layers() const { return m_layers; }
    bool keepAspectRatio() const { return m_keepAspectRatio; }
    int refreshInterval() const { return m_refreshInterval; }

public slots:
    void setKeepAspectRatio(bool keep);

private:
    HuxInterface* m_app;
    IfTaskScheduler* m_thread;
    VideoRendererInterface* m_renderer;
    GridLayoutSettingsInterfaceEx* m_settings;
    QPointer<QWidget> m_widget;
    QContextData m_context;
    QList<VideoLayerInterface*> m_layers;
    bool m_keepAspectRatio = false;
    int m_refreshInterval = 0;
};
