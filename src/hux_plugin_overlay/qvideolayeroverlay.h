#pragma once

#include "interfaces/videodisplayinterface.h"

#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

class QOverlayImageStore;
class VideoRendererTextureRGBInterface;

// Draws each cell's overlay picture over its video, stretched to the cell, and offers the
// administrator "Set overlay image" and "Delete overlay image" in the cell's menu. A cell's texture
// is rebuilt only when the cell became dirty (areas or geometry changed, its picture set or
// deleted here), never larger than the cell, or when a picture the store was decoding arrived; the
// store keeps the pictures of the cells' cameras (retain/release) and no others.
class QVideoLayerOverlay : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    QVideoLayerOverlay(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display,
        QSharedPointer<QOverlayImageStore> store);
    ~QVideoLayerOverlay() override;

    QList<QAction*> actions(const QPoint& pos, int area) override;
    bool wantsRedraw() override;
    void render() override;
    void resized() override;
    void areasChanged() override;
    void stop() override;

    // Video thread, mutex held: the size of an area's texture (empty without one).
    QSize textureSize(int area) const;

public slots:
    void changeOverlayImage(int area);
    void deleteOverlayImage(int area);

private:
    struct AreaEntry
    {
        std::unique_ptr<VideoRendererTextureRGBInterface> texture;
        bool dirty = true;
        QString key; // the picture the store keeps for this cell
        bool waiting = false; // its picture was still being decoded
    };
    QString keyOf(int area) const;
    void markDirty(int area);
    void releaseAll();
    bool overlaysDisabled() const;

    HuxInterface* m_app = nullptr;
    QWidget* m_widget = nullptr;
    VideoDisplayInterfaceEx* m_display = nullptr;
    QSharedPointer<QOverlayImageStore> m_store;
    std::vector<AreaEntry> m_areas;
    // The cells' keys before their areas changed, released once the new cells hold theirs, so that
    // a layout change does not drop and decode again the pictures it keeps.
    QStringList m_toRelease;
    // The switch as the last render saw it: turning it back on draws again.
    bool m_drawnDisabled = false;
};

// Gives every display its overlay layer; holds a share of the store for the layers it makes.
class QVideoLayerOverlayFactory : public QObject, public VideoLayerFactoryInterface
{
    Q_OBJECT

public:
    explicit QVideoLayerOverlayFactory(QSharedPointer<QOverlayImageStore> store, QObject* parent = nullptr);
    VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override;

private:
    QSharedPointer<QOverlayImageStore> m_store;
};
