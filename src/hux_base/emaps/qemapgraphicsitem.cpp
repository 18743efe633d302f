#include "emaps/qemapgraphicsitem.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/actionwithmenuinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "qcontextdata.h"
#include "emaps/qemapscene.h"
#include "devices/qlinkedviewobject.h"

#include <QtCore/QtMath>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmapCache>
#include <QtWidgets/QAction>
#include <QtWidgets/QGraphicsColorizeEffect>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int IconPictureSize = 64;
constexpr int LabelLength = 32;
constexpr qreal MaxCachedScale = 2;
// The icon square and the two places its shadow may fall, with a clear pixel all round.
const QRectF IconTileRect(-3, -3, 38, 38);

// How many device pixels one unit of the item covers at most, in either direction.
qreal deviceScale(const QPainter* painter)
{
    const QTransform t = painter->deviceTransform();
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

// A clear picture of the given size at the given scale, with the device's resolution so that
// point sizes of fonts come out as on the device.
QImage transparentImage(const QSizeF& size, qreal scale, const QPaintDevice* device)
{
    QImage image(std::max(1, qCeil(size.width() * scale - 1e-6)), std::max(1, qCeil(size.height() * scale - 1e-6)),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0) {
        image.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        image.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    }
    return image;
}

// Whether any pixel of a row's range [from, to) is set (a loop the compiler turns into vector code).
quint32 anySet(const quint32* line, int from, int to)
{
    quint32 any = 0;
    for (int x = from; x < to; ++x)
        any |= line[x];
    return any;
}

// The smallest rectangle inside area holding every pixel that is not fully transparent (a
// transparent premultiplied pixel is all zero bits). Once a row has ink, the later rows are only
// searched pixel by pixel where they have ink outside the extent known so far.
QRect inkBounds(const QImage& image, const QRect& area)
{
    const QRect within = area & image.rect();
    const int from = within.left();
    const int to = within.right() + 1;
    int top = -1, bottom = -1, left = to, right = from - 1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        const bool beyondLeft = anySet(line, from, left) != 0;
        const bool beyondRight = anySet(line, std::max(right + 1, left), to) != 0;
        if (beyondLeft) {
            int x = from;
            while (!line[x])
                ++x;
            left = x;
        }
        if (beyondRight) {
            int x = to - 1;
            while (!line[x])
                --x;
            right = x;
        }
        if (beyondLeft || beyondRight || (right >= left && anySet(line, left, right + 1))) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (top < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A picture made here into its place. Every such picture has a clear pixel round what it shows, so
// its turned edges blend by the smooth scaling alone: the antialiased outline, which costs more
// than the picture itself, would add nothing.
void drawPicture(QPainter* painter, const QRectF& target, const QPixmap& picture)
{
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawPixmap(target, picture, QRectF(picture.rect()));
    painter->setRenderHint(QPainter::Antialiasing, true);
}

// Part of a page made here into its place, as drawPicture does with a whole picture. The page's
// other pictures lie a clear pixel away, and the engine reads no pixel outside the part.
void drawPagePart(QPainter* painter, const QRectF& target, const QImage& page, const QRect& part)
{
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawImage(target, page, QRectF(part));
    painter->setRenderHint(QPainter::Antialiasing, true);
}

// The label pictures are packed side by side into shared pages, rows of them one under the other:
// two thousand separate little pictures cost as much again to free as to draw. A page lives as
// long as an item shows a label on it; a label made again takes a new place.
constexpr int LabelPageWidth = 256;
constexpr int LabelPageHeight = 128;

// Where a picture of the given size goes: on the page being filled, or on a new one (a picture
// wider or higher than a page gets a page of its own size).
std::shared_ptr<QEmapLabelPage> placeOnPage(const QSize& size, QRect* place);

// One picture the labels are drawn in, one after the other, with its painter kept open: starting
// a painter on a picture costs about as much as a short label. Between labels the picture is all
// transparent (each label clears what it inked).
struct LabelScratch
{
    QImage image;
    QPainter painter;
};

LabelScratch& labelScratch(const QSizeF& size, qreal scale, const QPaintDevice* device)
{
    // Never deleted: at exit it would tear its paint engine down after the application is gone.
    static LabelScratch& scratch = *new LabelScratch;
    const QSize pixels(std::max(1, qCeil(size.width() * scale - 1e-6)), std::max(1, qCeil(size.height() * scale - 1e-6)));
    QImage& image = scratch.image;
    if (image.size() != pixels
        || (device && (image.logicalDpiX() != device->logicalDpiX() || image.logicalDpiY() != device->logicalDpiY()))) {
        if (scratch.painter.isActive())
            scratch.painter.end();
        image = transparentImage(size, scale, device);
    }
    if (!scratch.painter.isActive())
        scratch.painter.begin(&image);
    return scratch;
}

int startAngleOf(int angleOfView) { return 360 - angleOfView / 2; }

// Drawings kept already turned: made once for one transformation to the device (its turn and scale,
// and the fraction of a pixel it is shifted by) and then copied to whole device pixels, so that equal
// pictures at equal turns are turned once. They are kept in the application's picture cache, whose
// limit bounds them (the least recently drawn go first).
// Larger drawings (a wide cone near in) are drawn straight: a few of them would fill the cache.
constexpr qint64 MaxTurnedBytes = 256 * 1024;
constexpr double TurnedSteps = 256;

struct TurnedKey
{
    // The icon square by what it is made from (its picture and the side its shadow falls to; the
    // scale follows from the transformation), which stays the same when the square is made again.
    qint64 picture; // the icon's picture, or 0 for a cone
    qint32 angle; // the cone's angle of view, or 0
    qint32 kind; // 0 a cone, 1 a square shadowed to the right, 2 to the left
    double radius; // the cone's radius, or 0
    double m11, m12, m21, m22, dx, dy; // to the device, dx and dy the fractions of a pixel
};
static_assert(sizeof(TurnedKey) == 72, "a key is its bytes");

bool operator==(const TurnedKey& a, const TurnedKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
uint qHash(const TurnedKey& key, uint seed) { return qHashBits(&key, sizeof key, seed); }

// The icon square with its shadow at one device scale.
struct TileKey
{
    qint64 picture;
    qint32 shadowLeft;
    qint32 reserved;
    double scale;
};
static_assert(sizeof(TileKey) == 24, "a key is its bytes");
bool operator==(const TileKey& a, const TileKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
uint qHash(const TileKey& key, uint seed) { return qHashBits(&key, sizeof key, seed); }

// The application's picture cache holds the pictures; this only remembers the cache's handle for
// each key, as a handle is found without the cost of a name (forming and hashing it). A handle
// whose picture the cache has let go finds nothing, and the picture is made again. The handles
// are forgotten, and their pictures let go, all at once when there are many: most name pictures
// the cache no longer holds by then.
constexpr int MaxKeptHandles = 8192;

template <typename Key, typename Make>
QPixmap keptPicture(const Key& key, Make make)
{
    static QHash<Key, QPixmapCache::Key> handles;
    QPixmap picture;
    const auto found = handles.constFind(key);
    if (found != handles.cend() && QPixmapCache::find(*found, &picture))
        return picture;
    picture = make();
    if (found == handles.cend() && handles.size() >= MaxKeptHandles) {
        for (const QPixmapCache::Key& handle : qAsConst(handles))
            QPixmapCache::remove(handle);
        handles.clear();
    }
    handles.insert(key, QPixmapCache::insert(picture));
    return picture;
}

// One picture the turned drawings are made in, one after the other, with its painter kept open
// (starting a painter on a new picture costs about as much as a small turned drawing); each is
// then copied out. Between drawings the picture is all transparent.
struct TurnedScratch
{
    QImage image;
    QPainter painter;
};

QImage drawnTurned(const QSize& size, const QTransform& transform, const std::function<void(QPainter*)>& draw)
{
    // Never deleted: at exit it would tear its paint engine down after the application is gone.
    static TurnedScratch& scratch = *new TurnedScratch;
    QImage& image = scratch.image;
    if (image.width() < size.width() || image.height() < size.height()) {
        if (scratch.painter.isActive())
            scratch.painter.end();
        image = QImage(std::max(image.width(), size.width()), std::max(image.height(), size.height()),
            QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (!scratch.painter.isActive())
        scratch.painter.begin(&image);
    QPainter& painter = scratch.painter;
    painter.save();
    // Nothing is drawn outside the part copied out, so that clearing it leaves the picture clear.
    painter.setClipRect(QRect(QPoint(0, 0), size));
    painter.setTransform(transform);
    draw(&painter);
    painter.restore();
    QImage made(size, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < size.height(); ++row) {
        uchar* from = image.scanLine(row);
        std::memcpy(made.scanLine(row), from, size_t(size.width()) * 4);
        std::memset(from, 0, size_t(size.width()) * 4);
    }
    return made;
}

// Draws what draw() draws in item coordinates inside area from the kept turned picture, making it
// first when there is none. False when the painter's transformation is not one a copy can take
// (a perspective, or more than a shift between the painter's world and its device), or the picture
// would be too large: the caller then draws straight.
template <typename Draw>
bool paintTurned(QPainter* painter, TurnedKey key, const QRectF& area, Draw draw)
{
    const QTransform device = painter->deviceTransform();
    if (device.type() == QTransform::TxProject || !painter->worldTransform().isInvertible())
        return false;
    const QTransform between = painter->worldTransform().inverted() * device;
    if (between.type() > QTransform::TxTranslate)
        return false;
    // The fraction of a pixel in 1/256ths: the same place reached through other sums differs in
    // its last bits, and a 1/512 pixel shift shows in no colour.
    const double shiftX = std::round(device.dx() * TurnedSteps) / TurnedSteps;
    const double shiftY = std::round(device.dy() * TurnedSteps) / TurnedSteps;
    const double wholeX = std::floor(shiftX);
    const double wholeY = std::floor(shiftY);
    key.m11 = device.m11();
    key.m12 = device.m12();
    key.m21 = device.m21();
    key.m22 = device.m22();
    key.dx = shiftX - wholeX;
    key.dy = shiftY - wholeY;
    const QTransform local(key.m11, key.m12, key.m21, key.m22, key.dx, key.dy);
    // A clear pixel all round, for the smooth edges.
    const QRect pixels = local.mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1);
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    if (pixels.isEmpty() || bytes > MaxTurnedBytes)
        return false;

    const QPixmap picture = keptPicture(key, [&] {
        return QPixmap::fromImage(
            drawnTurned(pixels.size(), local * QTransform::fromTranslate(-pixels.x(), -pixels.y()), draw));
    });
    // The picture's corner on the device pixel it was made for, by a shift only. Only the
    // transformation changes, and only it is put back (saving the painter's whole state costs more
    // than the copy).
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(
        QTransform::fromTranslate(wholeX + pixels.x(), wholeY + pixels.y()) * between.inverted());
    painter->drawPixmap(QPointF(0, 0), picture);
    painter->setWorldTransform(world);
    return true;
}

} // namespace

struct QEmapLabelPage
{
    QImage image;
    // The next free place: along the current row, or below it.
    int x = 0;
    int y = 0;
    int rowHeight = 0;
};

namespace {

std::shared_ptr<QEmapLabelPage> placeOnPage(const QSize& size, QRect* place)
{
    // Only the page being filled is known here: it goes with the last item that holds it.
    static std::weak_ptr<QEmapLabelPage> filling;
    auto newPage = [](const QSize& pageSize) {
        auto page = std::make_shared<QEmapLabelPage>();
        // Not cleared: each label writes the whole of its place, ring included, and the engine
        // reads no pixel outside a place.
        page->image = QImage(pageSize, QImage::Format_ARGB32_Premultiplied);
        return page;
    };
    // A clear pixel between neighbours keeps each picture's smooth edge its own.
    const QSize taken = size + QSize(1, 1);
    if (taken.width() > LabelPageWidth || taken.height() > LabelPageHeight) {
        *place = QRect(QPoint(0, 0), size);
        return newPage(size);
    }
    std::shared_ptr<QEmapLabelPage> page = filling.lock();
    if (page && page->x + taken.width() > LabelPageWidth) {
        page->x = 0;
        page->y += page->rowHeight;
        page->rowHeight = 0;
    }
    if (!page || page->y + taken.height() > LabelPageHeight) {
        page = newPage(QSize(LabelPageWidth, LabelPageHeight));
        filling = page;
    }
    *place = QRect(QPoint(page->x, page->y), size);
    page->x += taken.width();
    page->rowHeight = std::max(page->rowHeight, taken.height());
    return page;
}

} // namespace

QEmapGraphicsItem::QEmapGraphicsItem(HuxInterface* app, const QString& objectId, const QPointF& position,
    qreal rotation, int angleOfView, qreal radius, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_app(app)
    , m_objectId(objectId)
    , m_angleOfView(angleOfView)
    , m_startAngle(startAngleOf(angleOfView))
    , m_isEmapLink(objectId.startsWith(QLatin1String("emap.")))
    , m_isCamera(objectId.startsWith(QLatin1String("video.")))
    , m_isLayout(objectId.startsWith(QLatin1String("layout.")))
{
    Q_ASSERTL(m_app);
    setProperty("object", objectId);

    if (ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr)
        m_action = actions->createAction(this, objectId, {});
    if (m_action) {
        updateItem();
        connect(m_action, &QAction::changed, this, &QEmapGraphicsItem::updateItem);
    }
    m_menu = dynamic_cast<ActionWithMenuInterface*>(m_action.data());

    m_iconRect = QRectF(0, 0, 32, 32);
    m_labelRect = QRectF(-100, 36, 232, 18);

    if (m_isCamera) {
        m_gradient.setColorAt(0, QColor(77, 77, 77, 180));
        m_gradient.setColorAt(1, QColor(77, 77, 77, 40));
        setRadius(radius);
    } else {
        m_boundingRect = QRectF(-100, 0, 232, 54);
    }

    setPos(position);
    setRotation(rotation);
    setTransformOriginPoint(m_iconRect.center());

    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    setFlag(ItemIsSelectable);
    setFlag(ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, admin && admin->isLoggedIn());
    if (auto* adminObject = dynamic_cast<QObject*>(admin))
        connect(adminObject, SIGNAL(loginChanged(bool)), this, SLOT(adminLoginChanged(bool)));
}

void QEmapGraphicsItem::setRadius(qreal radius)
{
    m_radius = radius;
    prepareGeometryChange();
    m_boundingRect = QRectF(std::min(30 - radius, qreal(-100)), std::min(16 - radius, qreal(0)),
        std::max(2 * radius, qreal(232)), std::max(2 * radius, qreal(54)));
    m_gradient.setCenter(m_boundingRect.center());
    m_gradient.setFocalPoint(m_boundingRect.center());
    m_gradient.setRadius(radius);
    emit boundingRectChanged();
    configurationChanged();
}

void QEmapGraphicsItem::setAngleOfView(int angle)
{
    m_angleOfView = angle;
    m_startAngle = startAngleOf(angle);
    update();
    emit angleOfViewChanged();
    configurationChanged();
}

QRectF QEmapGraphicsItem::boundingRect() const { return m_boundingRect; }

QVariant QEmapGraphicsItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged || change == ItemRotationHasChanged)
        configurationChanged();
    return QGraphicsObject::itemChange(change, value);
}

void QEmapGraphicsItem::configurationChanged()
{
    if (auto* map = qobject_cast<QEmapScene*>(scene()))
        map->itemConfigurationChanged();
}

void QEmapGraphicsItem::updateItem()
{
    if (!m_action)
        return;
    // A camera keeps its colours when its action is off: its cone and picture still say where it looks.
    if (!m_action->isEnabled() && !m_isCamera) {
        auto* effect = new QGraphicsColorizeEffect;
        effect->setColor(Qt::darkGray);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
    m_icon = m_action->icon().pixmap(IconPictureSize, IconPictureSize, QIcon::Normal, QIcon::Off);
    if (!m_isCamera)
        setToolTip(m_action->toolTip().isEmpty() ? m_action->text() : m_action->toolTip());
    update();
}

void QEmapGraphicsItem::adminLoginChanged(bool loggedIn) { setFlag(ItemIsMovable, loggedIn); }

void QEmapGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Pictures are made at the device's scale up to twice the item's size. Nearer in few items
    // show, and a map's labels at that size would hold much memory: they are drawn straight.
    const qreal scale = deviceScale(painter);
    const bool cached = scale > 0 && scale <= MaxCachedScale;

    // The cone, kept turned like the icon square: its gradient pie drawn straight cost about two
    // and a half turned icon squares (measured).
    if (m_isCamera && m_radius > 0) {
        const TurnedKey cone { 0, m_angleOfView, 0, m_radius, 0, 0, 0, 0, 0, 0 };
        if (!cached || !paintTurned(painter, cone, coneRect(), [this](QPainter* turned) {
                turned->setRenderHint(QPainter::Antialiasing);
                paintCone(turned);
            }))
            paintCone(painter);
    }

    // The shadow falls to the lower right in the scene whether the item points right or left.
    const qreal turn = rotation();
    const QPointF shadow = turn <= 90 || turn >= 270 ? QPointF(2, 2) : QPointF(-2, -2);
    // The selection frame lies between the square and the picture: a selected item is drawn
    // straight, in that order.
    if (cached && !isSelected())
        paintCachedIcon(painter, shadow, scale);
    else
        paintIcon(painter, shadow);

    if (m_action) {
        const QString text = m_action->text().left(LabelLength);
        // Turned upside down, the label is mirrored back so that it reads upright below the icon.
        const bool flipped = turn > 90 && turn < 270;
        if (cached)
            paintCachedLabel(painter, text, flipped, scale);
        else
            paintLabel(painter, text, flipped);
    }
}

QRect QEmapGraphicsItem::pieRect() const
{
    return QRect(int(32 - m_radius), int(16 - m_radius), int(2 * m_radius), int(2 * m_radius));
}

QRectF QEmapGraphicsItem::coneRect() const
{
    // The pie's centre, the ends of its arc and the points of the circle straight out from the
    // centre that lie on the arc: a narrow cone is a small part of its circle's square.
    const QRectF pie(pieRect());
    // A span backwards or of a whole turn and more: the pie's square.
    if (m_angleOfView < 0 || m_angleOfView >= 360)
        return pie.adjusted(-1, -1, 1, 1);
    const QPointF centre = pie.center();
    const qreal rx = pie.width() / 2;
    const qreal ry = pie.height() / 2;
    auto onArc = [&](qreal degrees) {
        const qreal a = qDegreesToRadians(degrees);
        return centre + QPointF(rx * std::cos(a), -ry * std::sin(a));
    };
    const int start = m_startAngle;
    const int end = m_startAngle + m_angleOfView;
    QPointF low = centre, high = centre;
    auto take = [&](const QPointF& p) {
        low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    };
    take(onArc(start));
    take(onArc(end));
    for (int quarter = (start / 90 + 1) * 90; quarter < end; quarter += 90)
        take(onArc(quarter));
    // A pixel spare for the antialiased edges.
    return QRectF(low, high).adjusted(-1, -1, 1, 1);
}

void QEmapGraphicsItem::paintCone(QPainter* painter)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(m_gradient));
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->drawPie(pieRect(), m_startAngle * 16, m_angleOfView * 16);
}

void QEmapGraphicsItem::paintIcon(QPainter* painter, const QPointF& shadow)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(m_iconRect, 2, 2);

    if (isSelected()) {
        painter->setPen(QPen(QColor(255, 77, 77), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->setBackgroundMode(Qt::TransparentMode);
        painter->drawRoundedRect(m_iconRect, 3, 3);
    }

    painter->setOpacity(0.4);
    painter->drawPixmap(m_iconRect.translated(shadow), m_icon, m_icon.rect());
    painter->setOpacity(1);
    painter->drawPixmap(m_iconRect, m_icon, m_icon.rect());
}

void QEmapGraphicsItem::paintCachedIcon(QPainter* painter, const QPointF& shadow, qreal scale)
{
    const bool left = shadow.x() < 0;
    if (m_tile.isNull() || m_tilePicture != m_icon.cacheKey() || m_tileShadowLeft != left
        || !qFuzzyCompare(m_tileScale, scale)) {
        m_tilePicture = m_icon.cacheKey();
        m_tileShadowLeft = left;
        m_tileScale = scale;
        const TileKey key { m_tilePicture, left, 0, scale };
        m_tile = keptPicture(key, [&] {
            QImage image = transparentImage(IconTileRect.size(), scale, painter->device());
            QPainter tile(&image);
            tile.setRenderHint(QPainter::Antialiasing);
            tile.setRenderHint(QPainter::SmoothPixmapTransform);
            tile.scale(image.width() / IconTileRect.width(), image.height() / IconTileRect.height());
            tile.translate(-IconTileRect.topLeft());
            paintIcon(&tile, shadow);
            tile.end();
            return QPixmap::fromImage(std::move(image));
        });
    }
    const TurnedKey tile { m_tilePicture, 0, left ? 2 : 1, 0, 0, 0, 0, 0, 0, 0 };
    if (!paintTurned(painter, tile, IconTileRect, [this](QPainter* turned) {
            turned->setRenderHint(QPainter::SmoothPixmapTransform);
            drawPicture(turned, IconTileRect, m_tile);
        }))
        drawPicture(painter, IconTileRect, m_tile);
}

void QEmapGraphicsItem::paintLabel(QPainter* painter, const QString& text, bool flipped)
{
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->setPen(QPen(QColor(77, 77, 77), 1));
    QRectF label = m_labelRect;
    if (flipped) {
        painter->scale(-1, -1);
        label.translate(-32, -32);
    }
    // Clipping to the label's rectangle costs more than the text itself once the item is turned
    // (the clip becomes a path): it is asked for only when the text does not fit.
    if (text != m_labelText || painter->font() != m_labelFont) {
        m_labelText = text;
        m_labelFont = painter->font();
        const QFontMetricsF metrics(m_labelFont, painter->device());
        // The glyphs' own extent where the centred line puts them, a pixel spare all round for
        // the antialiased edges (the line itself may be higher than the rectangle).
        const QRectF line = metrics.boundingRect(m_labelRect, Qt::AlignCenter, text);
        const QRectF ink = metrics.tightBoundingRect(text).translated(line.left(), line.top() + metrics.ascent());
        m_labelFits = m_labelRect.contains(ink.adjusted(-1, -1, 1, 1));
    }
    painter->drawText(label, m_labelFits ? Qt::AlignCenter | Qt::TextDontClip : Qt::AlignCenter, text);
}

void QEmapGraphicsItem::paintCachedLabel(QPainter* painter, const QString& text, bool flipped, qreal scale)
{
    if (text != m_labelPictureText || painter->font() != m_labelPictureFont
        || !qFuzzyCompare(m_labelPictureScale, scale)) {
        m_labelPictureText = text;
        m_labelPictureFont = painter->font();
        m_labelPictureScale = scale;
        // Drawn into a picture of the label's rectangle, the text is cut at its edges as the
        // clipped drawing cuts it.
        LabelScratch& scratch = labelScratch(m_labelRect.size(), scale, painter->device());
        QImage& image = scratch.image;
        const qreal sx = image.width() / m_labelRect.width();
        const qreal sy = image.height() / m_labelRect.height();
        // Only labels are drawn on the kept painter, and each sets all of its state that a label
        // drawing reads (saving and restoring the whole state costs more than the settings).
        QPainter& label = scratch.painter;
        if (label.renderHints() != painter->renderHints()) {
            label.setRenderHints(label.renderHints(), false);
            label.setRenderHints(painter->renderHints());
        }
        if (label.font() != m_labelPictureFont)
            label.setFont(m_labelPictureFont);
        static const QPen labelPen(QColor(77, 77, 77), 1);
        label.setPen(labelPen);
        label.setTransform(QTransform(sx, 0, 0, sy, -m_labelRect.left() * sx, -m_labelRect.top() * sy));
        QRectF line;
        label.drawText(m_labelRect, Qt::AlignCenter | Qt::TextDontClip, text, &line);
        // Glyphs reach past the ends of the line they are laid out on by a little (a slant, a
        // bearing): only the columns of the line and that margin either side are searched for ink,
        // and cleared after.
        const qreal margin = line.height() / 2 + 2;
        const int left = std::max(0, qFloor((line.left() - m_labelRect.left() - margin) * sx));
        const int right = std::min(image.width(), qCeil((line.right() - m_labelRect.left() + margin) * sx));
        const QRect area(left, 0, std::max(0, right - left), image.height());
        // Kept to the glyphs' extent and a transparent pixel round it, so that a turned picture
        // blends its edges into nothing.
        const QRect ink = inkBounds(image, area);
        m_labelPage.reset();
        if (ink.isEmpty()) {
            m_labelPictureRect = QRectF();
        } else {
            const QRect kept = ink.adjusted(-1, -1, 1, 1);
            m_labelPage = placeOnPage(kept.size(), &m_labelPart);
            // The new place is cleared, then the glyphs' rows are copied in; the ring round them
            // (which may lie past the scratch picture's edges) stays transparent.
            QImage& page = m_labelPage->image;
            for (int row = 0; row < m_labelPart.height(); ++row)
                std::memset(page.scanLine(m_labelPart.y() + row) + size_t(m_labelPart.x()) * 4, 0, size_t(m_labelPart.width()) * 4);
            const QRect inside = kept & image.rect();
            const QPoint to = m_labelPart.topLeft() + (inside.topLeft() - kept.topLeft());
            for (int row = 0; row < inside.height(); ++row) {
                uchar* from = image.scanLine(inside.y() + row) + size_t(inside.x()) * 4;
                std::memcpy(page.scanLine(to.y() + row) + size_t(to.x()) * 4, from, size_t(inside.width()) * 4);
                // Cleared behind it for the next label: no pixel outside the ink is set.
                std::memset(from, 0, size_t(inside.width()) * 4);
            }
            m_labelPictureRect = QRectF(m_labelRect.left() + kept.x() / sx, m_labelRect.top() + kept.y() / sy,
                kept.width() / sx, kept.height() / sy);
        }
    }
    if (!m_labelPage)
        return;
    QRectF target = m_labelPictureRect;
    if (flipped) {
        painter->scale(-1, -1);
        target.translate(-32, -32);
    }
    drawPagePart(painter, target, m_labelPage->image, m_labelPart);
}

void QEmapGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_iconRect.contains(event->pos())) {
        QGraphicsObject::mousePressEvent(event);
        return;
    }
    // The label and the cone are only drawing: a press there lets go of the item.
    setSelected(false);
    event->ignore();
}

void QEmapGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_iconRect.contains(event->pos())) {
        activate();
        event->accept();
        return;
    }
    event->ignore();
}

void QEmapGraphicsItem::activate()
{
    if (!Q_ASSERTL(m_action))
        return;
    if (!(m_isCamera || m_isLayout || m_menu)) {
        m_action->trigger();
        return;
    }

    EmapManagerInterface* emaps = m_app->emaps();
    QContextData parameters;
    parameters.insert(QStringLiteral("view"), QStringLiteral("emap"));
    const QString monitor = emaps ? emaps->actionMonitorId() : QString();
    if (!monitor.isEmpty())
        parameters.insert(QStringLiteral("window"), monitor);

    QString target;
    if (emaps && emaps->isActionMonitorChannelInfo())
        target = QStringLiteral("ShowChannelInfo.") + m_objectId;
    else
        target = QCoreUtils::linkedViewObject(m_app->core(), m_objectId);
    if (target.isEmpty())
        return;

    ActionManagerInterface* actions = m_app->actions();
    QAction* shown = actions ? actions->createAction(nullptr, target, parameters) : nullptr;
    if (!shown)
        return;
    shown->trigger();
    shown->deleteLater();
}

bool QEmapGraphicsItem::addMenuActions(QMenu* menu)
{
    if (!m_menu || !menu)
        return false;
    const QList<QAction*> entries = m_menu->menuActions();
    if (entries.isEmpty())
        return false;
    menu->addActions(entries);
    return true;
}
