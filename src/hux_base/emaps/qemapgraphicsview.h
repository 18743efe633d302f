#pragma once

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QGraphicsView>

class HuxInterface;
class QEmapScene;
class QMenu;
class SettingsInterface;

// Shows one e-map scene: wheel zoom in fixed steps, optional scroll bars, the zoom and scroll
// position kept per e-map view, centring on a given object, and the context menu (the item's own
// actions for everyone, editing commands for the administrator).
class QEmapGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    static constexpr int MinDepth = 0;
    static constexpr int MaxDepth = 5;
    static constexpr int StartDepth = 2;
    static constexpr int LoadDelay = 10;
    static constexpr int SaveDelay = 1000;

    explicit QEmapGraphicsView(QWidget* parent = nullptr);
    ~QEmapGraphicsView() override;

    // The view owns the view-state group (which may be null); the scene belongs to the e-map manager.
    void setup(HuxInterface* app, SettingsInterface* settings, QEmapScene* scene);

    QEmapScene* emapScene() const { return m_scene; }
    int depth() const { return m_depth; }
    bool showScrollBars() const { return m_showScrollBars; }
    QString selectedElement() const { return m_selectedElement; }
    QTimer* loadTimer() { return &m_loadTimer; }
    QTimer* saveTimer() { return &m_saveTimer; }
    // The context menu for a view position (null when it would be empty); the caller owns it.
    QMenu* createContextMenu(const QPoint& position);

public slots:
    void zoomIn();
    void zoomOut();
    void setShowScrollBars(bool show);
    void switchShowScrollBars();
    void setSelectedElement(const QString& objectId);
    void loadScrollBarsSettings();
    void saveScrollBarsSettings();
    void chooseBackgroundPath();
    void removeSelectedItem();
    void editCurrentElement();
    void setActionMonitor();
    void showLayoutOnMonitor();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyScrollBarPolicy();
    void writeDepth();

    HuxInterface* m_app = nullptr;
    QPointer<QEmapScene> m_scene;
    SettingsInterface* m_settings = nullptr;
    int m_depth = StartDepth;
    QTimer m_loadTimer;
    QTimer m_saveTimer;
    bool m_showScrollBars = false;
    bool m_scrollBarsConnected = false;
    QString m_selectedElement;
};
