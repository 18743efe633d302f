#pragma once

#include "qitemcontext.h"

#include <QtCore/QPoint>
#include <QtWidgets/QFrame>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QAction;
class QHBoxLayout;
class QLabel;
class QMainViewToolBar;
class QMouseEvent;
class QPropertyAnimation;
class QTabBar;
class QToolAreaView;
class QToolButton;

// The strip above the main views: logo, "ADMIN" label, monitor name, two user tool areas, the tab
// bar with its configuration button, the mode tool bars, the application tool bar and the window
// buttons. Docked it always stays in sight; undocked it slides out above the top edge and back in,
// as the tab container asks. Dragging it moves the main window.
class QMainViewHeader : public QFrame
{
    Q_OBJECT

public:
    static constexpr int Height = 48;

    QMainViewHeader(HuxInterface* app, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    ~QMainViewHeader() override;

    // The slide's duration (300 ms); tests make it 0 so that a slide ends at once.
    static void setAnimationDuration(int msec);

    QTabBar* tabBar() const { return m_tabs; }
    QToolButton* editButton() const { return m_tabConfig; }
    QMainViewToolBar* toolBar() const { return m_toolBar; }
    QLabel* adminLabel() const { return m_adminLabel; }
    // Null when only one window is in use.
    QLabel* monitorLabel() const { return m_monitor; }
    QList<QAction*> modeActions() const { return m_actions; }
    bool isDocked() const { return m_docked; }
    bool isHeaderHidden() const { return m_hidden; }
    void setHeaderGeometry(int x, int y, int width, int height);
    void showHeader();
    void hideHeader();

signals:
    void dockedChanged();

public slots:
    void setDocked(bool docked);
    void updateLoginState();
    void onShowFinished();
    void onHideFinished();
    void onScreenChanged();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QToolAreaView* makeToolArea(const QString& group);
    void applyDocked();
    bool connectScreen();

    HuxInterface* m_app = nullptr;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
    QObject* m_admin = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_adminLabel = nullptr;
    QLabel* m_monitor = nullptr;
    QTabBar* m_tabs = nullptr;
    QToolButton* m_tabConfig = nullptr;
    QToolAreaView* m_area1 = nullptr;
    QToolAreaView* m_area2 = nullptr;
    QList<QAction*> m_actions;
    QMainViewToolBar* m_toolBar = nullptr;
    QPropertyAnimation* m_showAnimation = nullptr;
    QPropertyAnimation* m_hideAnimation = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_docked = true;
    bool m_hidden = false;
    QItemContext m_context;
    bool m_screenChanged = false;
    bool m_screenConnected = false;
};
