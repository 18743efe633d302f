#include "actions/qactionvideobutton.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "tasks/qcoretask.h"
#include "qvideopainter.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtWidgets/QAction>

QActionVideoButton::QActionVideoButton(HuxInterface* app, const QString& actionName, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_actionName(actionName)
    , m_iconImage(64, 64, QImage::Format_RGBA8888)
{
    m_iconImage.fill(Qt::transparent);
    if (m_app && m_app->actions())
        m_action = m_app->actions()->createAction(this, actionName, QContextData());
    m_button.setOpacities(1.0, 1.0, 0.9);
    if (!m_action)
        return;
    m_button.toolTip = m_action->text();
    connect(m_action, &QAction::changed, this, &QActionVideoButton::onChanged);
    m_icon = m_action->icon();
    onChanged();
}

QActionVideoButton::~QActionVideoButton()
{
    Q_ASSERTL(m_task == nullptr);
}

void QActionVideoButton::onChanged()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!Q_ASSERTL(m_action))
            return;
        m_text = m_action->text();
        m_icon = m_action->icon();
        m_button.toolTip = m_action->toolTip();
        m_iconImage.fill(Qt::transparent);
        QPainter painter(&m_iconImage);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        m_icon.paint(&painter, QRect(9, 9, 46, 46), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    if (m_task)
        m_task->invoke();
}

QIcon QActionVideoButton::icon() const
{
    QMutexLocker lock(&m_mutex);
    return m_icon;
}

int QActionVideoButton::style() const
{
    QMutexLocker lock(&m_mutex);
    return m_style;
}

void QActionVideoButton::init(IfTaskScheduler* videoThread, const qint64* timer, VideoRendererGlInterface* renderer)
{
    m_started = true;
    m_renderer = renderer;
    m_timer = timer;
    m_button.init(this, 0, QSize(64, 64), timer, renderer);
    if (videoThread) {
        m_task = std::make_unique<QCoreTask>(videoThread);
        m_task->set(this, &QActionVideoButton::redraw);
    }
    redraw();
}

void QActionVideoButton::redraw()
{
    int style;
    QImage icon;
    QString text;
    {
        QMutexLocker lock(&m_mutex);
        style = m_style;
        icon = m_iconImage;
        text = m_text;
    }
    if (m_sizeDirty.exchange(false)) {
        m_textureSize = QSize(64 * (style + 1), 64);
        m_button.releaseTexture();
        m_button.init(this, 0, m_textureSize, m_timer, m_renderer);
        setGeometry(m_pos, m_cellSize);
    }
    if (!m_button.texture())
        return;
    {
        QVideoPainter painter(m_button.texture());
        const QRect r(QPoint(0, 0), m_textureSize);
        painter.fill(Qt::transparent);
        QFont font;
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(Qt::NoPen);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const int shades[3] = { 8, 16, 32 };
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(QColor(0, 0, 0, shades[i]));
            painter.drawRoundedRect(r.adjusted(i + 1, i + 1, -(i + 1), -(i + 1)), 12 - i, 12 - i, Qt::AbsoluteSize);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(r.adjusted(4, 4, -4, -4), 9, 9, Qt::AbsoluteSize);
        painter.setPen(Qt::black);
        if (style == 0 || style == 2)
            painter.drawImage(QRect(0, 0, 64, 64), icon);
        if (style == 1)
            painter.drawText(r.adjusted(0, 0, -9, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
        else if (style == 2)
            painter.drawText(QRect(QPoint(64, 0), QPoint(r.right() - 9, r.bottom())),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    }
    m_faceChanged = true;
    m_button.updateTargets();
}

void QActionVideoButton::setStyle(int style)
{
    {
        QMutexLocker lock(&m_mutex);
        if (style == m_style)
            return;
        m_style = style;
        m_sizeDirty = true;
        if (!m_started)
            return;
    }
    if (m_task)
        m_task->invoke();
}

void QActionVideoButton::setGeometry(const QPoint& pos, const QSize& cellSize)
{
    m_pos = pos;
    m_cellSize = cellSize;
    const int style = this->style();
    m_button.setGeometry(pos, QSize(cellSize.width() * (style + 1), cellSize.height()));
}

bool QActionVideoButton::handleEvent(QEvent* event)
{
    return m_button.event(event);
}

void QActionVideoButton::runLater(bool toggle)
{
    QPointer<QAction> action = m_action;
    QTimer::singleShot(m_triggerDelay, this, [action, toggle] {
        if (!action)
            return;
        if (toggle)
            action->toggle();
        else
            action->trigger();
    });
}

void QActionVideoButton::buttonPressed(QVideoButton*)
{
    if (m_action)
        runLater(m_action->isCheckable());
}

void QActionVideoButton::buttonReleased(QVideoButton*)
{
    if (m_action && m_action->isCheckable())
        runLater(true);
}

void QActionVideoButton::release()
{
    m_task.reset();
    m_button.releaseTexture();
}
