#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/videodisplayinterface.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class IfFrameAllocator;

// The point-of-sale GUI plugin: registers the pos message family, the "Pos" view category with the
// overlay settings dialog, one receipt layer per metadata slot and the slots' message allocators.
class QHuxPluginPos : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginPos(const QString& serverObjectName, QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* hux) override;
    void exit() override;

    QString serverObjectName() const { return m_serverObjectName; }

    // The layer identifier of an overlay index: between the text layer and PTZ.
    static int layerPriority(int overlayIndex) { return 39 - overlayIndex; }

private:
    HuxInterface* m_app = nullptr;
    QString m_serverObjectName;
};

// Makes the receipt layer of one overlay index for every display with a widget.
class QVideoLayerPosFactory : public VideoLayerFactoryInterface
{
public:
    explicit QVideoLayerPosFactory(int overlayIndex)
        : m_overlayIndex(overlayIndex)
    {
    }
    VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override;
    int overlayIndex() const { return m_overlayIndex; }

private:
    int m_overlayIndex = 0;
};

// Gives the frame allocator a receipt message allocator for the slot unless it has one; an
// allocator it refuses is deleted again.
void registerPosMetaAllocator(IfFrameAllocator* allocator, int metaId);
