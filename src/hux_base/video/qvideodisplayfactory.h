#pragma once

#include "interfaces/videodisplayinterface.h"

#include <QtCore/QHash>
#include <QtCore/QMultiMap>
#include <QtCore/QObject>

#include <atomic>

class HuxInterface;
class IfSystemWatchdog;
class QCoreTaskScheduler;

// Creates every video display: its renderer, its video thread (one per numbered main window, one
// shared "other") and its layers in priority order. Owns the threads and the factories.
class QVideoDisplayFactory : public QObject, public VideoDisplayFactoryInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoDisplayFactoryInterface)

public:
    explicit QVideoDisplayFactory(QObject* parent = nullptr);
    // Ends and deletes the video threads; their displays must be gone.
    ~QVideoDisplayFactory() override;

    // Reads "videoSettings"/"keepAspectRatio"; emits nothing.
    void init(HuxInterface* app);
    // Leaves the watchdog and drops the renderer and layer factories: no display is made after it.
    void stop();

    void setKeepAspectRatio(bool keep) override;
    bool keepAspectRatio() const override { return m_keepAspectRatio; }
    void setDisableOverlays(bool disable) override;
    bool disableOverlays() const override { return m_disableOverlays.load(); }
    void setRendererFactory(VideoRendererFactoryInterface* factory) override;
    void registerLayerFactory(int priority, VideoLayerFactoryInterface* factory) override;
    VideoDisplayInterfaceEx* createDisplay(HuxInterface* app, GridLayoutSettingsInterfaceEx* settings, QWidget* widget,
                                           const QContextData& context) override;

    VideoRendererFactoryInterface* rendererFactory() const { return m_rendererFactory; }
    // The video threads by key ("window.n1", "other").
    QHash<QString, QCoreTaskScheduler*> threads() const { return m_threads; }

signals:
    void aspectRatioChanged(bool keep);
    void disableOverlaysChanged(bool disable);

private:
    QString threadKey(VideoRendererInterface* renderer, const QContextData& context) const;
    QCoreTaskScheduler* thread(const QString& key);
    IfSystemWatchdog* watchdog() const;

    HuxInterface* m_app = nullptr;
    bool m_keepAspectRatio = false;
    // Overlay layers read it on the video threads.
    std::atomic<bool> m_disableOverlays { false };
    VideoRendererFactoryInterface* m_rendererFactory = nullptr;
    QHash<QString, QCoreTaskScheduler*> m_threads;
    // Ascending priority; among equal priorities the newest first (QMultiMap's insert order).
    QMultiMap<int, VideoLayerFactoryInterface*> m_layerFactories;
    // The watchdog the threads were registered with, so that they leave it even without stop.
    IfSystemWatchdog* m_watchdog = nullptr;
    bool m_stopped = false;
};
