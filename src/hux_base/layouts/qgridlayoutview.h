#pragma once

#include "qcontextdata.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QVector>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QCoreCallback;
class QGridLayoutPanel;
class QGridLayoutSettings;
class QGridLayoutSurface;
class QGridLayoutToolBar;
class QPainter;
class QPushButton;
class QTimer;
class QVideoDisplay;
class QVideoDisplayGridLayout;
class ViewFactoryInterface;
class WindowStateInterface;

// Hosts the view of one grid area that is not a camera (an e-map, a registered view), with an
// optional close button at its top-right corner.
class QGridLayoutViewProxy : public QWidget
{
    Q_OBJECT

public:
    QGridLayoutViewProxy(HuxInterface* app, QWidget* parent, int area, bool withoutCloseButton);

    void setView(QWidget* view);
    QWidget* view() const { return m_view; }
    // The area's rectangle, its top edge one pixel lower.
    void setAreaRect(const QRect& rect);
    void showCloseButton();
    void hideCloseButton();
    QPushButton* closeButton() const { return m_closeButton; }
    int area() const { return m_area; }

signals:
    void closed(int area);

public slots:
    void onClose();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* m_view = nullptr;
    QPushButton* m_closeButton = nullptr;
    int m_area = -1;
};

// The content of a main window: the window's current layout, drawn by the video display from its
// video thread. The view presents the display's published frame and nothing else; areas that are
// not cameras get a hosted view over them. Layout groups cycle on a timer. Where OpenGL draws in
// system memory the view paints the display's pictures as images, so the window reaches the screen
// without a second OpenGL scene; otherwise an OpenGL child under the hosted views shows them.
class QGridLayoutView : public QWidget
{
    Q_OBJECT

public:
    enum class Surface { Auto, Image, OpenGL };
    // Which way views made from now on show their pictures (Auto: by the machine's OpenGL).
    static void setSurface(Surface surface);
    // The OpenGL child that shows the pictures; null when the view paints them itself.
    QWidget* surface() const;

    QGridLayoutView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QGridLayoutView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    QString currentId() const { return m_currentId; }
    QGridLayoutSettings* settingsObject() const { return m_settings; }
    QVideoDisplay* display() const { return m_display; }
    bool isEditMode() const { return m_editMode; }
    int groupPosition() const { return m_position; }
    QList<QPair<QString, int>> groupEntries() const { return m_group; }
    QTimer* groupTimer() const { return m_groupTimer; }
    QList<QRect> areaRects() const { return m_rects; }
    QVector<QGridLayoutViewProxy*> proxies() const { return m_items; }
    WindowStateInterface* windowState() const { return m_state; }
    QGridLayoutToolBar* toolBar() const { return m_toolBar; }
    QGridLayoutPanel* panel() const { return m_panel; }
    // Answers the removal question; the default asks the operator in a message box.
    void setConfirm(std::function<bool()> confirm) { m_confirm = std::move(confirm); }
    // The display's thread is late (QVideoDisplay::isLate): its camera tiles say so, in lateText().
    bool showsLateDisplay() const { return m_showsLate; }
    static QString lateText();
    // How often the view looks whether its display is late (250 ms; tests inject their own).
    static void setLateCheckMsec(int msec);

public slots:
    void setGridLayoutSettings(const QString& id);
    void setEditMode(bool on);
    void removeView(int area);
    void updateGrid();
    void previousLayout();
    void nextLayout();
    void createDisplay();
    void destroyDisplay();

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int areaAt(const QPoint& pos) const;
    QRect areaRect(int area) const;
    void setSettings(QGridLayoutSettings* settings);
    friend class QGridLayoutSurface;
    // The surface's context was made: a display made before it has no renderer.
    void surfaceInitialized();
    // The shown display, no longer followed by the view.
    QVideoDisplay* takeDisplay();
    // The shown display's end on a switch, a hide or a new surface: followed without waiting for its
    // thread.
    void endDisplayLater();
    void followLateness();
    // Every camera tile of the layout shown, where the display would draw it.
    QList<QRect> cameraTiles() const;
    void paintLateTiles(QPainter& painter) const;
    void startGroup();
    void showGroupEntry();
    bool createAreaView(int area, const QString& name);
    void removeAreaView(int area);
    void positionAreaViews();
    bool isEmapLayout() const;
    void refreshAreas();
    // The area views leave the screen and the input at once; each is deleted once every menu and
    // dialog of its own has ended (QModalLoops::deleteAfterLoops).
    void deleteProxies();
    void retireProxy(QGridLayoutViewProxy* proxy);
    bool isAdmin() const;
    void hoverArea(const QPoint& pos);
    // The archive player of the area's "archnum" context value; player 0 outside their range.
    ArchivePlayerInterface* archivePlayer(int area) const;
    // A drop of a view name: from this process, one line, a registered view that may be hosted.
    bool isHostableViewDrop(const QDropEvent* event) const;

    HuxInterface* m_app = nullptr;
    bool m_editMode = false;
    bool m_showCameraToolbar = true;
    bool m_showContextMenu = true;
    int m_position = 0;
    QString m_currentId;
    QString m_previousId;
    QString m_beforePreviousId;
    QContextData m_context;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QList<QRect> m_rects;
    QVector<QGridLayoutViewProxy*> m_items;
    // Area views that left the grid and wait for their loops to end.
    QList<QPointer<QGridLayoutViewProxy>> m_leaving;
    QList<QPair<QString, int>> m_group;
    QTimer* m_groupTimer = nullptr;
    QGridLayoutSettings* m_settings = nullptr;
    // Kept by the display too: one whose end is followed later still reads it.
    std::shared_ptr<QVideoDisplayGridLayout> m_layout;
    QVideoDisplay* m_display = nullptr;
    WindowStateInterface* m_state = nullptr;
    QGridLayoutSurface* m_surface = nullptr;
    std::function<bool()> m_confirm;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
    QGridLayoutPanel* m_panel = nullptr;
    QGridLayoutToolBar* m_toolBar = nullptr;
    QTimer* m_lateTimer = nullptr;
    bool m_showsLate = false;
};
