#pragma once

#include "interfaces/videodisplayinterface.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <atomic>
#include <functional>
#include <memory>

class HuxInterface;
class QActionVideoButton;
class QCoreTask;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QGridLayoutSettings;
class QMenu;
class QMouseEvent;
class VideoRendererGlInterface;

// A panel of action buttons over the whole display, on a grid of 30 x 20 cells; each button is
// anchored at one cell and 1, 2 or 3 cells wide (its style). The administrator drops action names
// on the display, drags buttons to move them (or off the display to remove them) and restyles or
// removes them from a button's menu; everyone presses them. The panel is kept in four parameters
// of the layout the display shows ("columns", "rows", "actions", "buttonStyles").
class QVideoLayerActions : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    enum { Columns = 30, Rows = 20 };

    struct Entry
    {
        QPoint cell;
        QString action;
        int style = 0;
    };

    QVideoLayerActions(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerActions() override;

    bool handleEvent(QEvent* event) override;
    void start(IfTaskScheduler* videoThread) override;
    // While a button fades, grows or got a new face, a task placed, moved or released buttons, or
    // the drag's dots and target differ from what the last render drew.
    bool wantsRedraw() override;
    void render() override;
    void resized() override;
    void stop() override;

    // The panel stored in the four lists; empty, with the failed check in *error, when their
    // lengths differ. Later entries for a cell replace earlier ones when the panel is built.
    static QList<Entry> parsePanel(const QVariant& columns, const QVariant& rows, const QVariant& actions,
                                   const QVariant& styles, QString* error = nullptr);
    // The cell under p on a display of the given size; (-1, -1) for an empty size.
    static QPoint cellAt(const QPointF& p, const QSizeF& size);
    // Whether a name may be dropped: not a camera or e-map, and the action manager can make it.
    bool isAcceptableName(const QString& name) const;

    // Checks (any thread; they take the display mutex).
    QList<Entry> panel() const;
    bool isDragActive() const { return m_dragActive.load(); }
    QPoint targetCell() const;
    QVector<QPointF> dots() const;
    QActionVideoButton* buttonAnchoredAt(const QPoint& cell) const;
    bool isStarted(QActionVideoButton* button) const;
    // Nested loops, replaceable so the drag, the menu and the question can be driven in checks.
    void setDragRunner(std::function<Qt::DropAction(QDrag*)> run) { m_runDrag = std::move(run); }
    void setMenuRunner(std::function<QAction*(QMenu*)> run) { m_runMenu = std::move(run); }
    void setQuestionRunner(std::function<bool()> run) { m_askRemove = std::move(run); }
    // Milliseconds for the 250 ms click limit.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    using Cell = QPair<int, int>;
    // What a drag over the panel shows.
    struct DragMarks
    {
        bool shown = false;
        bool target = false;
        QPoint cell;
        bool placeable = false;
        bool operator==(const DragMarks& o) const
        {
            return shown == o.shown && target == o.target && cell == o.cell && placeable == o.placeable;
        }
    };
    DragMarks dragMarks() const;

    QGridLayoutSettings* settings() const;
    void load();
    void save();
    QActionVideoButton* buttonAt(const QPoint& c, QPoint* anchor) const;
    QActionVideoButton* coveringButton(const QPoint& c, QPoint* anchor) const;
    bool canPlace(const QPoint& c) const;
    bool press(QMouseEvent* event);
    bool dragEnter(QDragEnterEvent* event);
    bool dragMove(QDragMoveEvent* event);
    bool dragLeave();
    bool drop(QDropEvent* event);
    // False when the layer went during the drag.
    bool dragButton(const QPoint& anchor, QActionVideoButton* button);
    void buttonMenu(const QPoint& anchor, QActionVideoButton* button);
    void remove(const QPoint& anchor, QActionVideoButton* button);
    void updateCells();
    void placeButton(QActionVideoButton* button, const QPoint& anchor);
    void startButton(QActionVideoButton* button);
    // Video thread.
    void placePending();
    void releasePending();
    // GUI thread, queued by the start: the panel read from the layout (invoked by name, so that the
    // hand-over from the video thread is Qt's own).
    Q_INVOKABLE void loadLater();
    void runTask(QCoreTask* task, void (QVideoLayerActions::*method)());
    qint64 now() const;
    bool isLoggedIn() const;

    QWidget* m_widget;
    HuxInterface* m_app;
    VideoDisplayInterfaceEx* m_display;
    VideoRendererGlInterface* m_renderer;
    IfTaskScheduler* m_videoThread = nullptr;
    std::unique_ptr<QCoreTask> m_releaseTask;
    std::unique_ptr<QCoreTask> m_placeTask;
    QMap<Cell, QActionVideoButton*> m_actions;
    QList<QActionVideoButton*> m_started;
    QList<QActionVideoButton*> m_toRelease;
    QList<QActionVideoButton*> m_toPlace;
    bool m_loaded = false;
    bool m_running = false;
    QSizeF m_size;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    std::atomic<bool> m_dragActive { false };
    bool m_dropped = false;
    QPoint m_targetCell;
    QActionVideoButton* m_draggedButton = nullptr;
    QPoint m_dragOrigin;
    qint64 m_pressTime = -1;
    bool m_clickFlag = false;
    QVector<QPointF> m_dots;
    // Since the last render: buttons placed, moved or released by a task, or the panel changed.
    bool m_changed = true;
    DragMarks m_drawnMarks;
    std::function<Qt::DropAction(QDrag*)> m_runDrag;
    std::function<QAction*(QMenu*)> m_runMenu;
    std::function<bool()> m_askRemove;
    std::function<qint64()> m_clock;
};
