#include "quserpresencewindow.h"

#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "qhuxutils.h"

#include <QtGui/QMouseEvent>

#include <memory>

QUserPresenceWindow::QUserPresenceWindow(HuxInterface* app, const QString& settingsGroup, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_app(app)
    , m_settingsGroup(settingsGroup)
{
}

QUserPresenceWindow::~QUserPresenceWindow()
{
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    std::unique_ptr<LocalSettingsInterface> group(
        settings ? settings->localSettings(m_settingsGroup) : nullptr);
    if (group) {
        group->setValue(QStringLiteral("posX"), pos().x());
        group->setValue(QStringLiteral("posY"), pos().y());
    }
}

void QUserPresenceWindow::restorePosition()
{
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    std::unique_ptr<LocalSettingsInterface> group(
        settings ? settings->localSettings(m_settingsGroup) : nullptr);
    if (group) {
        const int x = group->value(QStringLiteral("posX"), 0).toInt();
        const int y = group->value(QStringLiteral("posY"), 0).toInt();
        if (x != 0 || y != 0)
            move(x, y);
    }
    QHuxUtils::fitToScreen(this);
}

void QUserPresenceWindow::mousePressEvent(QMouseEvent* event)
{
    m_dragOffset = event->globalPos() - pos();
    QWidget::mousePressEvent(event);
}

void QUserPresenceWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragOffset.isNull())
        move(event->globalPos() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void QUserPresenceWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset = QPoint();
    QHuxUtils::fitToScreen(this);
    QWidget::mouseReleaseEvent(event);
}

void QUserPresenceWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

QString formatTenths(int tenths)
{
    const int s = tenths / 10;
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(s / 3600) + QLatin1Char(':') + two((s / 60) % 60) + QLatin1Char(':') + two(s % 60);
}
