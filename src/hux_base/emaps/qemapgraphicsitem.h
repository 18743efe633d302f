#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtGui/QRadialGradient>
#include <QtWidgets/QAction>
#include <QtWidgets/QGraphicsObject>

#include <memory>

class ActionWithMenuInterface;
struct QEmapLabelPage;
class HuxInterface;
class QMenu;

// One object placed on an e-map: a camera, a layout, a link to another e-map, or any object the
// action manager makes an action for. Picture, caption, tool tip and enabled state follow that
// action, so the object's live state shows on the map. A camera also draws its view cone, a pie of
// adjustable radius and angle of view whose apex is the middle of the icon's right edge.
// The position is the icon's top-left corner; the item rotates about the icon centre.
class QEmapGraphicsItem : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = QGraphicsItem::UserType + 1 };

    QEmapGraphicsItem(HuxInterface* app, const QString& objectId, const QPointF& position, qreal rotation,
        int angleOfView, qreal radius, QGraphicsItem* parent = nullptr);

    QString objectId() const { return m_objectId; }
    bool isCamera() const { return m_isCamera; }
    bool isEmapLink() const { return m_isEmapLink; }
    bool isLayout() const { return m_isLayout; }
    qreal radius() const { return m_radius; }
    int angleOfView() const { return m_angleOfView; }
    int startAngle() const { return m_startAngle; }
    QRectF iconRect() const { return m_iconRect; }
    QRectF labelRect() const { return m_labelRect; }
    QAction* action() const { return m_action; }

    void setRadius(qreal radius);
    void setAngleOfView(int angle);

    // What a double click on the icon does.
    void activate();
    // Adds the action's menu entries to a context menu; false when it offers none.
    bool addMenuActions(QMenu* menu);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

signals:
    void angleOfViewChanged();
    void boundingRectChanged();

public slots:
    void updateItem();
    void adminLoginChanged(bool loggedIn);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    // A move or a turn is a change of the map's stored configuration.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // Tells the e-map scene holding the item that what it stores of the item changed.
    void configurationChanged();
    // The icon square with its shadow and picture, and the label: drawn straight on the painter, or
    // from pictures made once that hold the same drawing.
    QRect pieRect() const;
    // What the cone covers of the pie's square.
    QRectF coneRect() const;
    void paintCone(QPainter* painter);
    void paintIcon(QPainter* painter, const QPointF& shadow);
    void paintCachedIcon(QPainter* painter, const QPointF& shadow, qreal scale);
    void paintLabel(QPainter* painter, const QString& text, bool flipped);
    void paintCachedLabel(QPainter* painter, const QString& text, bool flipped, qreal scale);

    HuxInterface* m_app;
    QPointer<QAction> m_action;
    ActionWithMenuInterface* m_menu = nullptr;
    QString m_objectId;
    QPixmap m_icon;
    QRectF m_boundingRect;
    QRectF m_iconRect;
    QRectF m_labelRect;
    QRadialGradient m_gradient;
    qreal m_radius = 0;
    int m_angleOfView = 0;
    int m_startAngle = 360;
    bool m_isEmapLink = false;
    bool m_isCamera = false;
    bool m_isLayout = false;
    // The last label drawn, in the font it was measured in, and whether it fits its rectangle.
    QString m_labelText;
    QFont m_labelFont;
    bool m_labelFits = false;
    // The icon square with shadow and picture at one device scale, shared by the items that show
    // the same picture (a rotated text or path costs many times a rotated picture).
    QPixmap m_tile;
    qint64 m_tilePicture = 0;
    bool m_tileShadowLeft = false;
    qreal m_tileScale = 0;
    // The label's glyphs cut to their extent, for its text and font at one device scale: the page
    // and the part of it that holds them, and where they go in the unflipped label's coordinates.
    std::shared_ptr<QEmapLabelPage> m_labelPage;
    QRect m_labelPart;
    QRectF m_labelPictureRect;
    QString m_labelPictureText;
    QFont m_labelPictureFont;
    qreal m_labelPictureScale = 0;
};
