#include "layouts/qgriddata.h"

#include "qassert.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QDebug>
#include <QtGui/QPainter>
#include <QtXml/QDomElement>

namespace {

constexpr int IconSize = 32;

int intAttribute(const QDomElement& element, const char* name)
{
    bool ok = false;
    const int value = element.attribute(QLatin1String(name)).toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

QGridData::QGridData(QObject* parent)
    : QObject(parent)
    , m_size(1, 1)
{
    m_rects.append(QRect(0, 0, 1, 1));
    renderIcon();
}

QGridData::QGridData(const QDomElement& element, QObject* parent)
    : QObject(parent)
{
    if (element.tagName() == QLatin1String("layout")) {
        const int width = intAttribute(element, "w");
        const int height = intAttribute(element, "h");
        // A negative side, or one the grid types file could not mean (each cell is an area), stops
        // the reading: the grid becomes 1x1 below.
        if (width >= 0 && height >= 0 && qint64(width) * height <= qint64(MaxStoredSide) * MaxStoredSide) {
            m_size = QSize(width, height);
            for (int i = 0; i < width * height; ++i)
                m_rects.append(QRect());
            for (QDomElement r = element.firstChildElement(QStringLiteral("rect")); !r.isNull();
                 r = r.nextSiblingElement(QStringLiteral("rect"))) {
                const int x = intAttribute(r, "x");
                const int y = intAttribute(r, "y");
                const int w = intAttribute(r, "w");
                const int h = intAttribute(r, "h");
                if (w <= 0 || h <= 0 || x < 0 || y < 0 || qint64(x) + w > width || qint64(y) + h > height)
                    continue;
                m_rects[y * width + x] = QRect(x, y, w, h);
            }
        }
    }
    normalizeRects();
    renderIcon();
}

void QGridData::copyFrom(GridDataInterface* other)
{
    if (!other || other == this)
        return;
    m_size = other->size();
    m_rects = other->rects();
    normalizeRects();
    renderIcon();
}

bool QGridData::checkRect(int area, const QRect& rect)
{
    if (area < 0 || area >= m_rects.size())
        return false;
    if (!rect.isValid() && !rect.isNull())
        return false;
    const QRect grid(QPoint(0, 0), m_size);
    if (rect.isNull())
        return true;
    if ((rect & grid) != rect)
        return false;
    for (int j = 0; j < m_rects.size(); ++j) {
        if (j == area)
            continue;
        const QRect common = m_rects.at(j) & rect;
        // Every other area the new rectangle touches must lie wholly inside it.
        if (!common.isEmpty() && common != m_rects.at(j))
            return false;
    }
    return true;
}

bool QGridData::setRect(int item, const QRect& rect)
{
    Q_ASSERTL(item >=0 && item < m_rects.size());
    const int area = item;
    if (!checkRect(area, rect))
        return false;
    const QRect old = m_rects.at(area);
    m_rects[area] = rect;
    for (int j = 0; j < m_rects.size(); ++j) {
        if (j != area && m_rects.at(j) != rect && m_rects.at(j).intersects(rect))
            m_rects[j] = QRect();
    }
    const int width = m_size.width();
    for (int i = 0; i < old.width(); ++i) {
        for (int j = 0; j < old.height(); ++j) {
            const QRect cell(old.x() + i, old.y() + j, 1, 1);
            const int index = cell.y() * width + cell.x();
            if (!cell.intersects(rect) && index >= 0 && index < m_rects.size())
                m_rects[index] = cell;
        }
    }
    normalizeRects();
    renderIcon();
    return true;
}

void QGridData::loadGridData(GlobalSettingsInterface* settings)
{
    if (settings) {
        const QSize size = settings->value(QStringLiteral("gridDataSize")).toSize();
        // A stored size is shared server data: one of billions of cells would allocate as many areas.
        const bool sane = size.width() >= 1 && size.height() >= 1 && size.width() <= MaxStoredSide &&
                          size.height() <= MaxStoredSide;
        if (!size.isEmpty() && sane) {
            const QVariantList list = settings->value(QStringLiteral("gridData")).toList();
            if (!list.isEmpty()) {
                const int count = size.width() * size.height();
                // One entry per cell; the rest of a longer list means nothing and is not kept.
                if (list.size() > count)
                    qWarning("Grid data: %d stored areas for a %dx%d grid, the last %d dropped", list.size(),
                             size.width(), size.height(), list.size() - count);
                QList<QRect> rects;
                rects.reserve(count);
                for (int i = 0; i < list.size() && i < count; ++i)
                    rects.append(list.at(i).toRect());
                const QString why = storedRectsFault(size, rects);
                if (why.isEmpty()) {
                    m_rects = rects;
                    m_size = size;
                } else {
                    qWarning().noquote() << "Grid data: the stored areas are refused," << why;
                }
            }
        }
    }
    normalizeRects();
    renderIcon();
}

QString QGridData::storedRectsFault(const QSize& size, const QList<QRect>& rects)
{
    const QRect grid(QPoint(0, 0), size);
    for (int i = 0; i < rects.size(); ++i) {
        const QRect& r = rects.at(i);
        if (r.isNull())
            continue;
        // The rule of checkRect: a shown area is a valid rectangle wholly inside the grid.
        if (!r.isValid() || (r & grid) != r)
            return QStringLiteral("area %1 lies outside the grid").arg(i);
        for (int j = 0; j < i; ++j) {
            if (!rects.at(j).isNull() && rects.at(j).intersects(r))
                return QStringLiteral("areas %1 and %2 overlap").arg(j).arg(i);
        }
    }
    return QString();
}

void QGridData::saveGridData(GlobalSettingsInterface* settings)
{
    if (!settings)
        return;
    QVariantList list;
    list.reserve(m_rects.size());
    for (const QRect& r : qAsConst(m_rects))
        list.append(r);
    settings->setValue(QStringLiteral("gridData"), list);
    settings->setValue(QStringLiteral("gridDataSize"), m_size);
}

void QGridData::normalizeRects()
{
    if (m_size.isEmpty())
        m_size = QSize(1, 1);
    if (m_rects.isEmpty())
        m_rects.append(QRect(0, 0, 1, 1));
    const QRect grid(QPoint(0, 0), m_size);
    const int count = m_size.width() * m_size.height();
    // Exactly one entry per cell: an entry past the grid would be an area no cell can hold.
    while (m_rects.size() > count)
        m_rects.removeLast();
    for (int i = 0; i < count; ++i) {
        if (i >= m_rects.size())
            m_rects.append(QRect());
        else if (!m_rects.at(i).isNull())
            m_rects[i] = m_rects.at(i).normalized() & grid;
    }
}

void QGridData::renderIcon()
{
    QImage image(IconSize + 1, IconSize + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(QColor(Qt::darkGray));
        const qreal sx = qreal(IconSize) / m_size.width();
        const qreal sy = qreal(IconSize) / m_size.height();
        for (const QRect& r : qAsConst(m_rects)) {
            // An area not in use leaves no mark (a zero-sized outline would still paint a dot).
            if (r.isNull())
                continue;
            painter.drawRect(QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy));
        }
    }
    m_icon = image.scaled(IconSize, IconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
