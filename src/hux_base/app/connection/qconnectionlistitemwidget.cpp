#include "app/connection/qconnectionlistitemwidget.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

namespace {
// Qt::AlignCenter | Qt::TextWordWrap.
constexpr int TextFlags = Qt::AlignCenter | Qt::TextWordWrap;
// Presses and releases further apart than this are drags, not clicks.
constexpr int ClickDistance = 10;
} // namespace

QConnectionListItemWidget::QConnectionListItemWidget(
    HuxInterface* app, QWidget* list, const QConnectionAddress& address, int delayMs)
    : QWidget(list)
    , m_app(app)
    , m_list(list)
    , m_address(address)
{
    Q_ASSERTL(m_app);
    m_deleteIcon = icon("delete", 32);
    m_configIcon = icon("config", 32);
    preparePicture();
    init(delayMs);
}

QConnectionListItemWidget::QConnectionListItemWidget(HuxInterface* app, QWidget* list, int delayMs)
    : QWidget(list)
    , m_app(app)
    , m_list(list)
    , m_isAddTile(true)
{
    Q_ASSERTL(m_app);
    m_picture = icon("item_add", 96);
    init(delayMs);
}

void QConnectionListItemWidget::init(int delayMs)
{
    setObjectName(QStringLiteral("connectAddressBookItemWidget"));
    setMinimumSize(5, 5);
    m_alphaAnimation = new QPropertyAnimation(this, "alpha", this);
    m_alphaAnimation->setDuration(600);
    m_alphaAnimation->setStartValue(0.0);
    m_alphaAnimation->setEndValue(1.0);
    m_buttonAlphaAnimation = new QPropertyAnimation(this, "buttonAlpha", this);
    m_buttonAlphaAnimation->setDuration(300);
    m_buttonAlphaAnimation->setStartValue(0.0);
    m_buttonAlphaAnimation->setEndValue(1.0);
    QTimer::singleShot(delayMs, this, &QConnectionListItemWidget::showItem);
}

QPixmap QConnectionListItemWidget::icon(const char* name, int size) const
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!icons)
        return QPixmap();
    return icons->icon(QString::fromLatin1(name)).pixmap(QSize(size, size), QIcon::Normal, QIcon::On);
}

void QConnectionListItemWidget::preparePicture()
{
    if (!m_address.imagePath().isEmpty())
        m_picture.load(m_address.imagePath());
    // Laid out in a tile of the nominal 300 x 150.
    if (m_address.description().isEmpty()) {
        m_pictureRect = QRect(20, 20, 260, 110);
    } else if (m_picture.isNull()) {
        m_textRect = QRect(20, 20, 260, 110);
    } else {
        m_pictureRect = QRect(20, 20, 110, 110);
        m_textRect = QRect(140, 20, 150, 110);
    }
    if (m_picture.isNull())
        return;
    QSize size = m_picture.size();
    if (size.width() > m_pictureRect.width() || size.height() > m_pictureRect.height())
        size.scale(m_pictureRect.size(), Qt::KeepAspectRatio);
    // size keeps the aspect ratio already; a second fit would round it down once more.
    m_picture = m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint centre = m_pictureRect.center();
    m_pictureRect = QRect(QPoint(), m_picture.size());
    m_pictureRect.moveCenter(centre);
}

void QConnectionListItemWidget::setAlpha(double alpha)
{
    if (qFuzzyCompare(alpha + 1.0, m_alpha + 1.0))
        return;
    m_alpha = alpha;
    update();
}

void QConnectionListItemWidget::setButtonAlpha(double alpha)
{
    if (qFuzzyCompare(alpha + 1.0, m_buttonAlpha + 1.0))
        return;
    m_buttonAlpha = alpha;
    update();
}

QRect QConnectionListItemWidget::deleteButtonRect() const
{
    return m_isAddTile ? QRect() : QRect(rect().right() - 32, rect().bottom() - 32, 24, 24);
}

QRect QConnectionListItemWidget::editButtonRect() const
{
    return m_isAddTile ? QRect() : QRect(rect().right() - 64, rect().bottom() - 32, 24, 24);
}

QRect QConnectionListItemWidget::addTextRect() const
{
    return rect().adjusted(5, 5, -5, -5).adjusted(120, 5, -15, -5);
}

void QConnectionListItemWidget::showItem()
{
    m_alphaAnimation->setDirection(QAbstractAnimation::Forward);
    m_alphaAnimation->start();
}

void QConnectionListItemWidget::enterEvent(QEvent* event)
{
    m_buttonAlphaAnimation->setDirection(QAbstractAnimation::Forward);
    if (m_buttonAlphaAnimation->state() != QAbstractAnimation::Running)
        m_buttonAlphaAnimation->start();
    QWidget::enterEvent(event);
}

void QConnectionListItemWidget::leaveEvent(QEvent* event)
{
    m_buttonAlphaAnimation->setDirection(QAbstractAnimation::Backward);
    if (m_buttonAlphaAnimation->state() != QAbstractAnimation::Running)
        m_buttonAlphaAnimation->start();
    QWidget::leaveEvent(event);
}

void QConnectionListItemWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->pos();
    if (event->button() != Qt::LeftButton)
        return;
    // The buttons vanish while the mouse button is held: a drag starts from a plain tile.
    if (m_buttonAlpha != 0.0) {
        m_buttonAlpha = 0.0;
        update();
    }
    QWidget::mousePressEvent(event);
}

void QConnectionListItemWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos())
        || (event->pos() - m_pressPos).manhattanLength() >= ClickDistance) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The button areas answer also while the buttons are faded out.
    if (editButtonRect().contains(event->pos())) {
        emit configTriggered(m_address);
        return;
    }
    if (deleteButtonRect().contains(event->pos())) {
        emit deleteTriggered(m_address);
        return;
    }
    if (m_buttonAlpha != 1.0) {
        m_buttonAlpha = 1.0;
        update();
    }
    if (m_isAddTile)
        emit addItemTriggered();
    else
        emit connectTriggered(m_address);
}

void QConnectionListItemWidget::mouseDoubleClickEvent(QMouseEvent*) { }

void QConnectionListItemWidget::contextMenuEvent(QContextMenuEvent* event)
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    QMenu menu(this);
    QAction* edit
        = menu.addAction(icons ? icons->icon(QStringLiteral("config")) : QIcon(), tr("Edit properties ..."));
    QAction* remove
        = menu.addAction(icons ? icons->icon(QStringLiteral("delete")) : QIcon(), tr("Delete profile"));
    QAction* chosen = QModalLoops::execMenu(&menu, event->globalPos());
    if (!chosen || !m_app || !m_app->admin() || !m_app->admin()->checkAccess(parentWidget()))
        return;
    if (chosen == edit)
        emit configTriggered(m_address);
    else if (chosen == remove)
        emit deleteTriggered(m_address);
}

void QConnectionListItemWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_isAddTile) {
        painter.setOpacity(qMin(m_buttonAlpha + 0.2, 1.0));
        painter.drawPixmap(QRect(20, 30, 96, 96), m_picture);
        // Only the picture fades: the text is read before the pointer comes, in the style's colour.
        painter.setOpacity(1.0);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(addTextRect(), TextFlags, tr("Add new profile ..."));
        return;
    }
    painter.setOpacity(qMin(m_buttonAlpha + 0.8, 1.0));
    if (!m_picture.isNull())
        painter.drawPixmap(m_pictureRect, m_picture);
    if (!m_address.description().isEmpty())
        painter.drawText(m_textRect, TextFlags, m_address.description());
    painter.setOpacity(m_buttonAlpha);
    painter.drawPixmap(deleteButtonRect(), m_deleteIcon);
    painter.drawPixmap(editButtonRect(), m_configIcon);
}
