#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QPoint>

#include <functional>

class QMainViewPanelItem;
class QMainViewPanelStack;
class QPropertyAnimation;
class QScrollBar;
class QSplitter;
class QToolButton;

// One side panel of a main view (left, right or bottom): panel items stacked in a splitter, a
// dock button and, in administrator mode, an add button. Docked it takes its room from the
// central view; undocked it lies over it, out of sight until the main view slides it in. Its
// state (docked, geometry, items, splitter sizes) persists in its own global group.
class QMainViewPanel : public QViewWidget
{
    Q_OBJECT

public:
    // name: "MainViewPanel.left", "MainViewPanel.right" or "MainViewPanel.bottom".
    QMainViewPanel(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    // Never below the least size at that size (fittedSize); saves the panel.
    void setPanelGeometry(int x, int y, int width, int height);
    // The width (height) the panel takes within the limit: its own once it has settings, else 320 (200),
    // never below its least width at its height (height given: the height it is going to get).
    int panelWidth(int maxWidth);
    int panelWidth(int maxWidth, int height);
    int panelHeight(int maxHeight);
    // The size setPanelGeometry gives for the wanted one.
    QSize fittedSize(const QSize& wanted) const;
    // Along the panel its header and margins: stacked items longer than the panel scroll. Across the
    // grid's minimum, and the stack's scroll bar's room where the items scroll at the panel's size.
    QSize minimumSizeHint() const override;
    void slideIn(const QPoint& target);
    void slideOut(const QPoint& target, bool immediately);
    bool isEmpty() const;
    // Default contents for a panel that has no stored state; size "small", "medium" or "large".
    void setViews(const QStringList& viewTypes, const QString& size, bool withToolBar);
    void setDefaultViews();
    QMainViewPanelItem* newPanelItem(const QString& name);

    bool isPanelHidden() const { return m_hidden; }
    bool isDocked() const { return m_docked; }
    bool isBusy() const { return m_busy; }
    bool hasSettings() const { return m_hasSettings; }
    bool usesToolBar() const { return m_useToolBar; }
    Qt::Orientation orientation() const { return m_orientation; }
    QSplitter* splitter() const { return m_splitter; }
    // Shown while the stacked items are longer than the panel.
    QScrollBar* stackScrollBar() const;
    QToolButton* dockButton() const { return m_dockButton; }
    QList<QMainViewPanelItem*> items() const;

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

    // Slides take this many milliseconds; 0 moves the panel at once (tests).
    static void setAnimationDuration(int msec);
    static int animationDuration();

signals:
    void dockedChanged();

public slots:
    void save();
    void dockPanel(bool docked);
    void onShowFinished();
    void onHideFinished();
    void appendView();
    void removeView(const QString& name);
    void onAdminloginChanged(bool loggedIn);
    void resetPanelGeometry();

private:
    void setupUi();
    void addToolBar();
    bool adminMode() const;
    QMainViewPanelItem* makeItem(const QString& name);
    // The least size of the panel laid out at that size (an invalid size: as if nothing scrolled).
    QSize leastSizeAt(const QSize& size) const;

    QWidget* m_horizontalHeader = nullptr;
    QWidget* m_verticalHeader = nullptr;
    QToolButton* m_horizontalAddButton = nullptr;
    QToolButton* m_horizontalDockButton = nullptr;
    QToolButton* m_verticalDockButton = nullptr;
    QToolButton* m_verticalAddButton = nullptr;
    QToolButton* m_dockButton = nullptr;
    QMainViewPanelStack* m_stack = nullptr;
    QSplitter* m_splitter = nullptr;
    QPropertyAnimation* m_showAnimation = nullptr;
    QPropertyAnimation* m_hideAnimation = nullptr;
    Qt::Orientation m_orientation = Qt::Vertical;
    bool m_hidden = true;
    bool m_docked = false;
    bool m_busy = false;
    bool m_hasSettings = false;
    bool m_useToolBar = false;
};
