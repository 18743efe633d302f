#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/videodisplayinterface.h"

#include <QtCore/QObject>

class IfFrameAllocator;
class QVideoLayerVcaSettings;

// The built-in GUI plugin "Vca": registers the vca message family, the "Vca" view category with the
// live events view, the counters view, the overlay settings page and the scheduler's analytics item
// dialogs, the "VCA overlay" page of the device "hux", the analytics metadata allocators of the
// frame slots VCA and OBJECTS and the overlay layer of every display. It owns the one overlay
// settings object from initialize to exit.
class QHuxPluginVca : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginVca(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QVideoLayerVcaSettings* settings() const { return m_settings; }

    // The overlay's layer priority: below the receipt layers.
    static constexpr int LayerPriority = 35;

private:
    HuxInterface* m_app = nullptr;
    QVideoLayerVcaSettings* m_settings = nullptr;
};

// Makes the overlay layer of every display with a widget.
class QVideoLayerVcaFactory : public QObject, public VideoLayerFactoryInterface
{
    Q_OBJECT

public:
    explicit QVideoLayerVcaFactory(QVideoLayerVcaSettings* settings);
    VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override;

private:
    QVideoLayerVcaSettings* m_settings = nullptr;
};

// Gives the frame allocator an analytics metadata allocator for the slot; an allocator it refuses
// is logged and deleted again.
void registerVcaMetaAllocator(IfFrameAllocator* allocator, int slot);
