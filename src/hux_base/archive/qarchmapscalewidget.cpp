#include "archive/qarchmapscalewidget.h"

#include "interfaces/archiveinterface.h"
#include "qassert.h"

#include <QtCore/QEasingCurve>
#include <QtGui/QPainter>

#include <limits>

namespace {

qint64 clamp64(__int128 value)
{
    if (value > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (value < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

qint64 valueOf(const QVariantAnimation& animation) { return animation.currentValue().toLongLong(); }

} // namespace

QArchMapAnimation::QArchMapAnimation(QObject* parent)
    : QVariantAnimation(parent)
{
}

QVariant QArchMapAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    if (from.type() == QVariant::LongLong && to.type() == QVariant::LongLong) {
        const qint64 a = from.toLongLong();
        const qint64 b = to.toLongLong();
        const __int128 span = static_cast<__int128>(b) - a;
        return QVariant(clamp64(a + static_cast<__int128>(static_cast<long double>(span) * progress)));
    }
    return QVariantAnimation::interpolated(from, to, progress);
}

int QArchMapTimeLine::timeToX(qint64 time) const
{
    const __int128 range = static_cast<__int128>(end) - start;
    if (range <= 0)
        return left;
    const __int128 x = left + static_cast<__int128>(width) * (static_cast<__int128>(time) - start) / range;
    if (x > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (x < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

qint64 QArchMapTimeLine::xToTime(int x) const
{
    if (width <= 0)
        return start;
    const __int128 range = static_cast<__int128>(end) - start;
    return clamp64(start + (static_cast<__int128>(x) - left) * range / width);
}

QArchMapScaleWidget::QArchMapScaleWidget(QWidget* parent)
    : QWidget(parent)
{
    for (QArchMapAnimation* animation : { &m_start, &m_end }) {
        animation->setDuration(400);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(qint64(0));
        animation->setEndValue(qint64(0));
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
}

void QArchMapScaleWidget::setArchive(QObject* archive)
{
    Q_ASSERTL(archive);
    m_archive = archive;
}

void QArchMapScaleWidget::setPlayer(int index)
{
    if (index != m_playerIndex) {
        if (m_player)
            disconnect(m_player, SIGNAL(mapRangeChanged(qint64, qint64)), this,
                SLOT(onMapRangeChanged(qint64, qint64)));
        m_player = nullptr;
        m_playerIndex = -1;
        ArchiveInterface* archive = qobject_cast<ArchiveInterface*>(m_archive);
        if (archive && index >= 0 && index < archive->playerCount()) {
            m_player = archive->playerObject(index);
            m_playerIndex = index;
        }
        if (m_player)
            connect(m_player, SIGNAL(mapRangeChanged(qint64, qint64)), this,
                SLOT(onMapRangeChanged(qint64, qint64)));
    }
    ArchivePlayerInterface* player = qobject_cast<ArchivePlayerInterface*>(m_player);
    const qint64 start = player ? player->mapBegin() : 0;
    const qint64 end = player ? player->mapEnd() : 0;
    m_start.stop();
    m_end.stop();
    m_start.setStartValue(start);
    m_start.setEndValue(start);
    m_end.setStartValue(end);
    m_end.setEndValue(end);
    // A stopped animation's value is its start value once the current time is set.
    m_start.setCurrentTime(0);
    m_end.setCurrentTime(0);
    update();
}

void QArchMapScaleWidget::onMapRangeChanged(qint64 time1, qint64 time2)
{
    const qint64 a = valueOf(m_start);
    const qint64 b = valueOf(m_end);
    m_start.stop();
    m_end.stop();
    m_start.setStartValue(a);
    m_end.setStartValue(b);
    m_start.setEndValue(time1);
    m_end.setEndValue(time2);
    m_start.start();
    m_end.start();
}

void QArchMapScaleWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::lightGray);
    painter.fillRect(rect(), Qt::black);
    m_scale.paintScale(&painter, rect(), valueOf(m_start), valueOf(m_end), true);
}
