#pragma once

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class HuxInterface;

// What the presence and the inactivity windows share: a frameless tool window on top that is dragged
// anywhere on its surface, keeps inside its screen, and keeps its place under "posX" and "posY" of a
// local settings group named after it.
class QUserPresenceWindow : public QWidget
{
    Q_OBJECT

public:
    QUserPresenceWindow(HuxInterface* app, const QString& settingsGroup, QWidget* parent);
    ~QUserPresenceWindow() override;

    QPoint dragOffset() const { return m_dragOffset; }

protected:
    // The stored place unless both are 0, then into the screen.
    void restorePosition();
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    HuxInterface* m_app = nullptr;

private:
    QString m_settingsGroup;
    QPoint m_dragOffset;
};

// "hh:mm:ss" of tenths of a second.
QString formatTenths(int tenths);
