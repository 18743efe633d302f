#pragma once

#include "interfaces/settingsinterface.h"

#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtGui/QPolygonF>
#include <QtWidgets/QGraphicsScene>

class HuxInterface;
class QEmapGraphicsItem;
class QEmapGraphicsZoneItem;

// One e-map: a background picture with the objects and alarm zones placed on it. The scene keeps
// its items in its settings group (one list per property, topmost item first) and its picture as a
// global data file of the engine's settings; the administrator drops new items on it.
class QEmapScene : public QGraphicsScene, public PersistentObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(PersistentObjectInterface)

public:
    // Stored values beyond these are refused at load: they come from the server's copy of the
    // settings, and a huge radius or vertex count would make every repaint and hit test unbounded.
    static constexpr qreal MaxRadius = 10000;
    static constexpr qreal MaxCoordinate = 1e6;
    static constexpr int MaxPolygonVertices = 1000;
    // Backgrounds larger than this in either direction are not decoded.
    static constexpr int MaxBackgroundSide = 16384;

    // The scene owns the settings group and loads from it at once.
    QEmapScene(HuxInterface* app, GlobalSettingsInterface* settings, const QString& emapId, QObject* parent = nullptr);
    ~QEmapScene() override;

    QString emapId() const { return m_emapId; }
    // The e-map id with "." made "_", then "_background.jpg" (the bytes are PNG all the same).
    QString backgroundName() const { return m_backgroundName; }
    QPixmap background() const { return m_background; }
    GlobalSettingsInterface* settings() const { return m_settings; }

    using QGraphicsScene::addItem;
    // An object item (none for an empty id or a "zone." id); notify marks the group modified.
    QEmapGraphicsItem* addItem(const QString& objectId, const QPointF& position, qreal rotation, int angleOfView,
        qreal radius, bool notify);
    QEmapGraphicsItem* addObjectItem(const QString& objectId, const QPointF& position, qreal rotation,
        int angleOfView, qreal radius, bool notify);
    // A zone (none for an empty id or fewer than 3 points).
    QEmapGraphicsZoneItem* addZoneItem(const QString& objectId, const QPolygonF& polygon, const QColor& color,
        bool notify);
    // Removes the topmost item of the object; false when there is none.
    bool removeObject(const QString& objectId);
    void deleteItem(QGraphicsItem* item);
    // Every item, the topmost first. The scene keeps no index, and without one QGraphicsScene's
    // items() is in no stacking order whatever order it is asked for.
    QList<QGraphicsItem*> itemsTopmostFirst() const;
    // The objects of all items, topmost first.
    QStringList objectIds() const;
    QGraphicsItem* findItem(const QString& objectId) const;
    // The item whose icon or zone (or a zone vertex) is under the scene point.
    QGraphicsItem* findItemAt(const QPointF& point) const;
    void selectOnly(QGraphicsItem* item);
    QGraphicsItem* selectedItem() const;

    // Reads a picture file, stores it as PNG and shows it; false when it cannot be read or stored.
    bool setBackground(const QString& path);
    void loadBackground();
    void updateSceneRect();

    // Decodes picture bytes with the size checked before the pixels are: a null image for bytes that
    // do not decode or that declare more than MaxBackgroundSide in either direction.
    static QImage decodeBackground(const QByteArray& bytes);

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

signals:
    void backgroundChanged();

public slots:
    void itemConfigurationChanged();

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    bool isAdmin() const;
    bool acceptsDrag(QGraphicsSceneDragDropEvent* event) const;
    void markModified();
    void warn(const QString& text) const;
    void removeAllItems();

    HuxInterface* m_app;
    GlobalSettingsInterface* m_settings;
    QString m_emapId;
    QString m_backgroundName;
    QPixmap m_background;
};
