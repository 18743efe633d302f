#pragma once

#include "services/qviewwidget.h"

#include <functional>

class QDragMoveEvent;
class QMainViewPanel;
class QMouseEvent;
class QRubberBand;
class QToolButton;

// The common base of the live, archive and user main views: the window's grid layout view in the
// centre and three side panels (left, right, bottom). The application's mouse signals slide
// undocked panels in at the view's edges and out when the mouse leaves them; in administrator
// mode the panels' inner edges can be dragged.
class QMainViewBase : public QViewWidget
{
    Q_OBJECT

public:
    // archmode: written into the context of every view inside (-1: left to the context).
    QMainViewBase(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, int archmode, QWidget* parent);
    ~QMainViewBase() override;

    // The tab container reaches it by name.
    Q_INVOKABLE void setAutoShowPanels(bool on);
    bool autoShowPanels() const { return m_autoShowPanels; }

    QWidget* centralView() const { return m_central; }
    // Where the central view stands (also without one).
    QRect centralRect() const { return m_centralRect; }
    QMainViewPanel* leftPanel() const { return m_left; }
    QMainViewPanel* rightPanel() const { return m_right; }
    QMainViewPanel* bottomPanel() const { return m_bottom; }
    QToolButton* leftButton() const { return m_leftButton; }
    QToolButton* rightButton() const { return m_rightButton; }
    QToolButton* bottomButton() const { return m_bottomButton; }
    QRubberBand* leftBand() const { return m_leftBand; }
    QRubberBand* rightBand() const { return m_rightBand; }
    QRubberBand* bottomBand() const { return m_bottomBand; }
    bool isResizingLeft() const { return m_resizingLeft; }
    bool isResizingRight() const { return m_resizingRight; }
    bool isResizingBottom() const { return m_resizingBottom; }

    // The cursor position the edge zones and the leave checks read (QCursor::pos by default).
    static void setCursorSource(std::function<QPoint()> source);
    // Runs the leave check `slot` of the view after the delay (a single shot timer by default).
    using Delayed = std::function<void(int msec, QObject* receiver, const char* slot)>;
    static void setDelayedCall(Delayed delayed);

public slots:
    void updateWidgetsGeometry();
    void updateCentralWidgetGeometry();
    void checkIfHideLeftPanel();
    void checkIfHideRightPanel();
    void checkIfHideBottomPanel();
    void checkIfShowLeftPanel();
    void checkIfShowRightPanel();
    void checkIfShowBottomPanel();
    void showLeftPanel();
    void showRightPanel();
    void showBottomPanel();
    void hideLeftPanel(bool immediately);
    void hideLeftPanel();
    void hideRightPanel(bool immediately);
    void hideRightPanel();
    void hideBottomPanel(bool immediately);
    void hideBottomPanel();
    void onMouseMoved(QWidget* widget, QMouseEvent* e);
    void onMouseDragMoved(QWidget* widget, QDragMoveEvent* e);
    void onMousePressed(QWidget* widget, QMouseEvent* e);
    void onMouseReleased(QWidget* widget, QMouseEvent* e);
    void onMouseEvent(QWidget* widget, const QPoint& pos);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QMainViewPanel* m_left = nullptr;
    QMainViewPanel* m_right = nullptr;
    QMainViewPanel* m_bottom = nullptr;

private:
    QMainViewPanel* makePanel(const char* side, const char* group);
    QToolButton* makeButton(const char* objectName, Qt::ArrowType arrow);
    bool adminMode() const;
    int widthLimit() const;
    int heightLimit() const;
    // Step 2 of the layout: the bottom panel between the docked side panels.
    void placeBottomPanel();
    int bottomX() const;
    void updateEdgeCursor(const QPoint& p);
    void resizeEdge(const QPoint& p);
    static QPoint cursorPos();

    QWidget* m_central = nullptr;
    QRect m_centralRect;
    QToolButton* m_leftButton = nullptr;
    QToolButton* m_rightButton = nullptr;
    QToolButton* m_bottomButton = nullptr;
    QRubberBand* m_leftBand = nullptr;
    QRubberBand* m_rightBand = nullptr;
    QRubberBand* m_bottomBand = nullptr;
    int m_edgeZone = 8;
    int m_buttonWidth = 16;
    bool m_autoShowPanels = true;
    bool m_resizingLeft = false;
    bool m_resizingRight = false;
    bool m_resizingBottom = false;
    bool m_mousePressed = false;
};
