#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QStaticText>
#include <QtWidgets/QGraphicsPolygonItem>

#include <memory>

class HuxInterface;
class IfAlarmSystemZone;
class QAction;
class QCoreCallback;
class QMenu;

// One zone of an alarm panel drawn on an e-map as a filled polygon. Colour, transparency and
// blinking follow the zone's arming and alarm state; the label gives its name and states. The
// administrator moves the polygon, drags and removes vertices (while the zone is bound to its
// provider) and inserts vertices by double-clicking an edge.
class QEmapGraphicsZoneItem : public QObject, public QGraphicsPolygonItem
{
    Q_OBJECT

public:
    static constexpr int BlinkInterval = 400;

    QEmapGraphicsZoneItem(HuxInterface* app, const QString& objectId, QGraphicsItem* parent = nullptr);
    ~QEmapGraphicsZoneItem() override;

    QString objectId() const { return m_objectId; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Whether the zone object exists and is bound to its provider.
    bool isAvailable() const;
    bool isBlinking() const { return m_timer.isActive(); }
    int blinkPeriod() const { return m_timer.interval(); }
    QAction* action() const { return m_action; }
    // What the label shows: the name line and the arming line (empty when not drawn).
    QString labelText() const;
    QString armText() const;

    bool addMenuActions(QMenu* menu, const QPointF& scenePoint);
    int vertexAt(const QPointF& point) const;
    bool insertVertex(const QPointF& point);
    void activate();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void colorChanged();
    void polygonChanged();

public slots:
    void adminLoginChanged(bool loggedIn);
    // One blink step; the timer calls it, tests call it in its place.
    void changeColor();
    void delVertex();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void refresh();
    void applyColor(const QColor& color);
    bool isAdmin() const;
    bool isEditable() const { return isAvailable() && isAdmin(); }
    // One label line, laid out once per text and font and kept as a picture of its glyphs for one
    // pen colour, device scale and fraction of a device pixel: a blinking zone is repainted every
    // 400 ms and its label with it.
    struct LabelLine
    {
        QStaticText text;
        QFont font;
        QSizeF size;
        QImage picture;
        QColor colour;
        qreal scale = 0;
        QPointF fraction;
        QPointF offset; // the picture's corner from the line's, in device pixels
    };
    // Centred in the box; cut at its edges when larger.
    static void drawLabel(QPainter* painter, LabelLine& line, const QString& text, const QRectF& box);

    HuxInterface* m_app;
    QString m_objectId;
    QColor m_color;
    IfAlarmSystemZone* m_zone = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QPointer<QAction> m_action;
    QTimer m_timer;
    int m_vertex = -1;
    QColor m_blinkColor;
    bool m_blinkPhase = false;
    QPointF m_pressPosition;
    LabelLine m_nameLabel;
    LabelLine m_armLabel;
};
