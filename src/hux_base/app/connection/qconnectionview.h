#pragma once

#include "app/connection/qconnectionaddress.h"
#include "services/qviewwidget.h"

#include <QtCore/QDateTime>
#include <QtCore/QPoint>
#include <QtCore/QTimer>

#include <functional>

class QConnectionListWidget;
class QLabel;
class QMainWindowToolBar;
class QToolButton;
class ViewFactoryInterface;

// The start page of a main window while the workstation is not connected: the logo and window
// buttons on top, the profile tiles in the middle, a large clock below. The top bar stands in for
// the frameless window's title bar.
class QConnectionView : public QViewWidget
{
    Q_OBJECT

public:
    QConnectionView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    // What the clock shows (the current time by default); tests set their own.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    QWidget* topBar() const { return m_top; }
    QWidget* bottomBar() const { return m_bottom; }
    QWidget* background() const { return m_background; }
    QConnectionListWidget* addressList() const { return m_list; }
    QLabel* logo() const { return m_logo; }
    QLabel* warningLabel() const { return m_warning; }
    QLabel* monitorLabel() const { return m_monitor; }
    QToolButton* adminButton() const { return m_adminButton; }
    QMainWindowToolBar* toolBar() const { return m_toolBar; }
    QLabel* timeLabel() const { return m_time; }
    QLabel* dateLabel() const { return m_date; }
    QTimer* clockTimer() { return &m_clock; }
    QConnectionAddress pendingAddress() const { return m_pending; }

public slots:
    void connectAddress(const QConnectionAddress& address);
    void addressAdded(const QConnectionAddress& address);
    void queuedConnect();
    void updateLayout();
    void updateClock();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool onTopBar(const QPoint& pos) const;

    QWidget* m_top = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_monitor = nullptr;
    QToolButton* m_adminButton = nullptr;
    QMainWindowToolBar* m_toolBar = nullptr;
    QWidget* m_bottom = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_date = nullptr;
    QWidget* m_background = nullptr;
    QConnectionListWidget* m_list = nullptr;
    QPoint m_dragOffset;
    QConnectionAddress m_pending;
    QTimer m_clock;
};
