#include "video/layers/qvideolayeractions.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "actions/qactionvideobutton.h"
#include "qassert.h"
#include "tasks/qcoretask.h"
#include "layouts/qgridlayoutsettings.h"
#include "video/qvideobutton.h"
#include "video/qvideodisplaygridlayout.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QPointer>
#include <QtCore/QDateTime>
#include <QtCore/QMimeData>
#include <QtCore/QMutexLocker>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

namespace {

// A drag that ends on its own layer this soon after the press is a click on the button.
const qint64 ClickLimit = 250;

QPair<int, int> key(const QPoint& c) { return qMakePair(c.x(), c.y()); }
QPair<int, int> key(int x, int y) { return qMakePair(x, y); }

bool insideGrid(const QPoint& c)
{
    return c.x() >= 0 && c.y() >= 0 && c.x() < QVideoLayerActions::Columns && c.y() < QVideoLayerActions::Rows;
}

} // namespace

QVideoLayerActions::QVideoLayerActions(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
    : m_widget(widget)
    , m_app(app)
    , m_display(display)
    , m_renderer(display ? display->glRenderer() : nullptr)
{
    Q_ASSERTL(m_display);
    if (settings())
        load();
}

QVideoLayerActions::~QVideoLayerActions() = default;

QGridLayoutSettings* QVideoLayerActions::settings() const
{
    auto* adapter = m_display ? dynamic_cast<QVideoDisplayGridLayout*>(m_display->displayLayout()) : nullptr;
    return adapter ? adapter->settings() : nullptr;
}

QList<QVideoLayerActions::Entry> QVideoLayerActions::parsePanel(const QVariant& columnsValue, const QVariant& rowsValue,
                                                                const QVariant& actionsValue,
                                                                const QVariant& stylesValue, QString* error)
{
    const QVariantList columns = columnsValue.toList();
    if (columns.isEmpty())
        return {};
    const QVariantList rows = rowsValue.toList();
    if (!Q_ASSERTL(columns.size() == rows.size())) {
        if (error)
            *error = QStringLiteral("Q_ASSERTL(columns.size() == rows.size())");
        return {};
    }
    const QStringList actions = actionsValue.toStringList();
    if (!Q_ASSERTL(columns.size() == actions.size())) {
        if (error)
            *error = QStringLiteral("Q_ASSERTL(columns.size() == actions.size())");
        return {};
    }
    const QVariantList styles = stylesValue.toList();
    QList<Entry> list;
    for (int i = 0; i < columns.size(); ++i) {
        Entry e;
        e.cell = QPoint(columns[i].toInt(), rows[i].toInt());
        e.action = actions[i];
        e.style = i < styles.size() ? styles[i].toInt() : 0;
        // A stored style the button cannot draw counts as the icon only.
        if (e.style < 0 || e.style > 2)
            e.style = 0;
        // An anchor off the grid could never be shown or reached.
        if (!insideGrid(e.cell))
            continue;
        list << e;
    }
    return list;
}

QPoint QVideoLayerActions::cellAt(const QPointF& p, const QSizeF& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QPoint(-1, -1);
    const double x = Columns * p.x() / size.width();
    const double y = Rows * p.y() / size.height();
    // Far outside the display the cell is simply off the grid.
    auto toCell = [](double v) { return v != v ? -1 : v < -1e6 ? -1000000 : v > 1e6 ? 1000000 : int(v); };
    return QPoint(toCell(x), toCell(y));
}

bool QVideoLayerActions::isAcceptableName(const QString& name) const
{
    if (name.startsWith(QLatin1String("video.")) || name.startsWith(QLatin1String("emap.")))
        return false;
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    return actions && actions->hasFactory(name);
}

bool QVideoLayerActions::isLoggedIn() const
{
    return m_app && m_app->admin() && m_app->admin()->isLoggedIn();
}

qint64 QVideoLayerActions::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void QVideoLayerActions::load()
{
    QGridLayoutSettings* layout = settings();
    if (!layout)
        return;
    m_loaded = true;
    const QList<Entry> entries = parsePanel(layout->param(QStringLiteral("columns")), layout->param(QStringLiteral("rows")),
                                            layout->param(QStringLiteral("actions")),
                                            layout->param(QStringLiteral("buttonStyles")));
    for (const Entry& e : entries) {
        auto* button = new QActionVideoButton(m_app, e.action, this);
        button->setStyle(e.style);
        m_actions.insert(key(e.cell), button);
    }
}

void QVideoLayerActions::save()
{
    // The panel changed (a drop, a move, a style, a removal).
    m_changed = true;
    QGridLayoutSettings* layout = settings();
    if (!layout)
        return;
    QVariantList columns, rows, styles;
    QStringList actions;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        columns << it.key().first;
        rows << it.key().second;
        actions << it.value()->actionName();
        styles << it.value()->style();
    }
    layout->setParam(QStringLiteral("columns"), columns);
    layout->setParam(QStringLiteral("rows"), rows);
    layout->setParam(QStringLiteral("actions"), actions);
    layout->setParam(QStringLiteral("buttonStyles"), styles);
}

QList<QVideoLayerActions::Entry> QVideoLayerActions::panel() const
{
    VideoDisplayLocker lock(m_display);
    QList<Entry> list;
    if (!lock)
        return list;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        list << Entry { QPoint(it.key().first, it.key().second), it.value()->actionName(), it.value()->style() };
    return list;
}

QPoint QVideoLayerActions::targetCell() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_targetCell : QPoint(-1, -1);
}

QVector<QPointF> QVideoLayerActions::dots() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_dots : QVector<QPointF>();
}

QActionVideoButton* QVideoLayerActions::buttonAnchoredAt(const QPoint& cell) const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_actions.value(key(cell)) : nullptr;
}

bool QVideoLayerActions::isStarted(QActionVideoButton* button) const
{
    VideoDisplayLocker lock(m_display);
    return lock && m_started.contains(button);
}

QActionVideoButton* QVideoLayerActions::buttonAt(const QPoint& c, QPoint* anchor) const
{
    if (QActionVideoButton* b = m_actions.value(key(c))) {
        *anchor = c;
        return b;
    }
    if (QActionVideoButton* b = m_actions.value(key(c.x() - 1, c.y())); b && b->style() != 0) {
        *anchor = QPoint(c.x() - 1, c.y());
        return b;
    }
    if (QActionVideoButton* b = m_actions.value(key(c.x() - 2, c.y())); b && b->style() == 2) {
        *anchor = QPoint(c.x() - 2, c.y());
        return b;
    }
    return nullptr;
}

bool QVideoLayerActions::canPlace(const QPoint& c) const
{
    // Only anchors on the grid can be reached again (the pointer can leave the display's edge).
    if (!insideGrid(c))
        return false;
    QActionVideoButton* const d = m_draggedButton;
    QPoint anchor;
    if (QActionVideoButton* there = buttonAt(c, &anchor); there && there != d)
        return false;
    if (!d || d->style() == 0)
        return true;
    if (QActionVideoButton* next = m_actions.value(key(c.x() + 1, c.y())); next && next != d)
        return false;
    if (d->style() == 1)
        return true;
    QActionVideoButton* second = m_actions.value(key(c.x() + 2, c.y()));
    return !(second && second != d);
}

bool QVideoLayerActions::handleEvent(QEvent* event)
{
    if (!event)
        return false;
    if (isLoggedIn()) {
        bool taken = false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            taken = press(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::DragEnter:
            taken = dragEnter(static_cast<QDragEnterEvent*>(event));
            break;
        case QEvent::DragMove:
            taken = dragMove(static_cast<QDragMoveEvent*>(event));
            break;
        case QEvent::DragLeave:
            taken = dragLeave();
            break;
        case QEvent::Drop:
            taken = drop(static_cast<QDropEvent*>(event));
            break;
        default:
            break;
        }
        if (taken)
            return true;
    }
    // Only the buttons' events take the mutex (see VideoLayerInterface::eventIsOneOf), within its
    // bound: a late display's buttons take nothing.
    if (!QVideoButton::takesEventType(event->type()))
        return false;
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return false;
    for (QActionVideoButton* b : qAsConst(m_actions))
        if (b->handleEvent(event))
            return true;
    return false;
}

bool QVideoLayerActions::press(QMouseEvent* event)
{
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return false;
    const QPoint c = cellAt(event->localPos(), m_size);
    QPoint anchor;
    QActionVideoButton* button = buttonAt(c, &anchor);
    if (!button || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return false;
    if (event->button() == Qt::RightButton) {
        lock.unlock();
        buttonMenu(anchor, button);
        return true;
    }
    m_clickFlag = false;
    m_pressTime = now();
    lock.unlock();
    if (!dragButton(anchor, button))
        return true;
    // The click flag is the GUI thread's own (the drop sets it).
    m_display->whenLocked(this, [this] { m_pressTime = -1; });
    return !m_clickFlag;
}

bool QVideoLayerActions::dragButton(const QPoint& anchor, QActionVideoButton* button)
{
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return true;
    m_draggedButton = button;
    m_dragOrigin = anchor;
    auto* data = new QMimeData;
    data->setText(button->actionName());
    auto* drag = new QDrag(m_widget);
    drag->setMimeData(data);
    drag->setPixmap(button->icon().pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off));
    drag->setHotSpot(QPoint(12, 12));
    m_dropped = false;
    lock.unlock();
    // A drop may delete the display with its layers, and the drag with it.
    QPointer<QVideoLayerActions> self(this);
    QPointer<QDrag> guard(drag);
    const Qt::DropAction result
        = m_runDrag ? m_runDrag(drag) : QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction);
    if (!self) {
        delete guard.data();
        return false;
    }
    delete guard.data();
    m_display->whenLocked(this, [this, anchor, button, result] {
        if (result == Qt::IgnoreAction)
            button->button()->setVisible(true);
        else if (!m_dropped && m_actions.value(key(anchor)) == button)
            // Taken by another target (another display's panel): it leaves this one.
            remove(anchor, button);
        m_draggedButton = nullptr;
        m_dragOrigin = QPoint();
    });
    return true;
}

bool QVideoLayerActions::dragEnter(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("text/plain")) || !isAcceptableName(data->text()))
        return false;
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return false;
    m_dragActive = true;
    m_targetCell = cellAt(event->posF(), m_size);
    event->acceptProposedAction();
    return true;
}

bool QVideoLayerActions::dragMove(QDragMoveEvent* event)
{
    VideoDisplayLocker lock(m_display);
    if (!lock || !m_dragActive)
        return false;
    m_targetCell = cellAt(event->posF(), m_size);
    if (m_draggedButton && m_draggedButton->button()->isVisible())
        m_draggedButton->button()->setVisible(false);
    event->acceptProposedAction();
    return true;
}

bool QVideoLayerActions::dragLeave()
{
    // The flag is atomic: the drag's end needs no mutex.
    return m_dragActive.exchange(false);
}

bool QVideoLayerActions::drop(QDropEvent* event)
{
    VideoDisplayLocker lock(m_display);
    if (!lock) {
        m_dragActive = false;
        return false;
    }
    if (!m_dragActive.exchange(false))
        return false;
    if (m_pressTime >= 0 && now() - m_pressTime < ClickLimit) {
        m_clickFlag = true;
        event->setDropAction(Qt::IgnoreAction);
        return true;
    }
    m_targetCell = cellAt(event->posF(), m_size);
    if (!canPlace(m_targetCell)) {
        event->setDropAction(Qt::IgnoreAction);
        return true;
    }
    QActionVideoButton* placed = m_draggedButton;
    if (placed) {
        m_actions.remove(key(m_dragOrigin));
        m_actions.insert(key(m_targetCell), placed);
        placed->button()->setVisible(true);
    } else {
        const QString name = event->mimeData() ? event->mimeData()->text() : QString();
        placed = new QActionVideoButton(m_app, name, this);
        m_actions.insert(key(m_targetCell), placed);
    }
    save();
    m_dropped = true;
    if (!m_toPlace.contains(placed))
        m_toPlace << placed;
    event->acceptProposedAction();
    lock.unlock();
    runTask(m_placeTask.get(), &QVideoLayerActions::placePending);
    return true;
}

void QVideoLayerActions::buttonMenu(const QPoint& anchor, QActionVideoButton* button)
{
    QMenu menu(m_widget);
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return;
    const int style = button->style();
    const bool nextFree = !m_actions.contains(key(anchor.x() + 1, anchor.y()));
    const bool secondFree = nextFree && !m_actions.contains(key(anchor.x() + 2, anchor.y()));
    QAction* styles[3] = {};
    styles[0] = menu.addAction(tr("Icon only"));
    if (nextFree)
        styles[1] = menu.addAction(tr("Text only"));
    if (secondFree)
        styles[2] = menu.addAction(tr("Icon and text"));
    for (int s = 0; s < 3; ++s)
        if (styles[s]) {
            styles[s]->setCheckable(true);
            styles[s]->setChecked(s == style);
        }
    menu.addSeparator();
    const QIcon close = m_app && m_app->icons() ? m_app->icons()->icon(QStringLiteral("close")) : QIcon();
    QAction* removeAction = menu.addAction(close, tr("Remove this action"));
    lock.unlock();
    QAction* chosen = m_runMenu ? m_runMenu(&menu) : QModalLoops::execMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (chosen == removeAction) {
        bool confirmed;
        if (m_askRemove) {
            confirmed = m_askRemove();
        } else {
            QMessageBox box(QMessageBox::Question, tr("Remove action"), tr("Do you really want to delete this action?"),
                            QMessageBox::Ok | QMessageBox::Cancel, nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
            QHuxUtils::placeOnScreenOf(&box, nullptr);
            confirmed = QModalLoops::execDialog(&box) == QMessageBox::Ok;
        }
        // The panel may have changed while the question was open.
        if (confirmed)
            m_display->whenLocked(this, [this, anchor, button] {
                if (m_actions.value(key(anchor)) == button)
                    remove(anchor, button);
            });
        return;
    }
    for (int s = 0; s < 3; ++s)
        if (chosen == styles[s]) {
            m_display->whenLocked(this, [this, anchor, button, s] {
                if (m_actions.value(key(anchor)) != button)
                    return;
                button->setStyle(s);
                save();
            });
            return;
        }
}

void QVideoLayerActions::remove(const QPoint& anchor, QActionVideoButton* button)
{
    // Called with the mutex held (recursive): taken again at once.
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return;
    const Cell index = key(anchor);
    Q_VERIFY(m_actions.remove(index));
    m_toPlace.removeAll(button);
    // Every removed button waits for its own release; none is dropped by a later removal.
    if (!m_toRelease.contains(button))
        m_toRelease << button;
    save();
    lock.unlock();
    runTask(m_releaseTask.get(), &QVideoLayerActions::releasePending);
}

void QVideoLayerActions::runTask(QCoreTask* task, void (QVideoLayerActions::*method)())
{
    if (task)
        task->invoke();
    else if (!m_videoThread)
        // Driven by hand (checks): the caller's thread stands for the video thread.
        (this->*method)();
}

void QVideoLayerActions::startButton(QActionVideoButton* button)
{
    button->init(m_videoThread, m_display->timer(), m_renderer);
    m_started << button;
}

void QVideoLayerActions::placeButton(QActionVideoButton* button, const QPoint& anchor)
{
    button->setGeometry(QPoint(int(anchor.x() * m_cellWidth), int(anchor.y() * m_cellHeight)),
                        QSize(int(m_cellWidth), int(m_cellHeight)));
}

void QVideoLayerActions::placePending()
{
    QMutexLocker lock(m_display->mutex());
    if (!m_running)
        return;
    const QList<QActionVideoButton*> pending = m_toPlace;
    m_toPlace.clear();
    for (QActionVideoButton* button : pending) {
        const Cell cell = m_actions.key(button, Cell(-1, -1));
        if (cell.first < 0)
            continue;
        if (!m_started.contains(button))
            startButton(button);
        placeButton(button, QPoint(cell.first, cell.second));
        button->button()->setVisible(true);
        m_changed = true;
    }
}

void QVideoLayerActions::releasePending()
{
    QMutexLocker lock(m_display->mutex());
    for (QActionVideoButton* button : qAsConst(m_toRelease)) {
        button->release();
        m_started.removeAll(button);
        m_changed = true;
    }
    m_toRelease.clear();
}

void QVideoLayerActions::updateCells()
{
    if (m_renderer)
        m_size = QSizeF(m_renderer->size());
    else
        m_size = m_widget ? QSizeF(m_widget->size()) : QSizeF();
    m_cellWidth = m_size.width() / Columns;
    m_cellHeight = m_size.height() / Rows;
    m_dots.clear();
    if (m_cellWidth <= 0 || m_cellHeight <= 0)
        return;
    for (int i = 1; i < Rows; ++i)
        for (int j = 1; j < Columns; ++j)
            m_dots << QPointF(j * m_cellWidth, i * m_cellHeight);
}

void QVideoLayerActions::start(IfTaskScheduler* videoThread)
{
    QMutexLocker lock(m_display->mutex());
    m_videoThread = videoThread;
    if (videoThread) {
        m_releaseTask = std::make_unique<QCoreTask>(videoThread);
        m_releaseTask->set(this, &QVideoLayerActions::releasePending);
        m_placeTask = std::make_unique<QCoreTask>(videoThread);
        m_placeTask->set(this, &QVideoLayerActions::placePending);
    }
    m_running = true;
    updateCells();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        startButton(it.value());
        placeButton(it.value(), QPoint(it.key().first, it.key().second));
        it.value()->button()->setVisible(true);
    }
    // A display made by the factory gets its layout after its layers: the panel is read from the
    // GUI thread once the layout is there.
    if (!m_loaded && settings())
        QMetaObject::invokeMethod(this, "loadLater", Qt::QueuedConnection);
}

void QVideoLayerActions::loadLater()
{
    m_display->whenLocked(this, [this] {
        if (m_loaded || !m_running)
            return;
        load();
        for (QActionVideoButton* button : qAsConst(m_actions))
            if (!m_toPlace.contains(button))
                m_toPlace << button;
        runTask(m_placeTask.get(), &QVideoLayerActions::placePending);
    });
}

void QVideoLayerActions::resized()
{
    QMutexLocker lock(m_display->mutex());
    updateCells();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        if (m_started.contains(it.value()))
            placeButton(it.value(), QPoint(it.key().first, it.key().second));
}

QVideoLayerActions::DragMarks QVideoLayerActions::dragMarks() const
{
    DragMarks marks;
    if (!m_renderer || !m_dragActive.load() || !isLoggedIn())
        return marks;
    marks.shown = true;
    // A button just pressed may still turn out a click: its target shows only after the limit.
    marks.target = !(m_draggedButton && m_pressTime >= 0 && now() - m_pressTime < ClickLimit);
    if (marks.target) {
        marks.cell = m_targetCell;
        marks.placeable = canPlace(m_targetCell);
    }
    return marks;
}

bool QVideoLayerActions::wantsRedraw()
{
    QMutexLocker lock(m_display->mutex());
    if (m_changed || !(dragMarks() == m_drawnMarks))
        return true;
    // The buttons the render draws: on the panel and started.
    for (QActionVideoButton* b : qAsConst(m_actions))
        if (m_started.contains(b) && (b->isFaceChanged() || b->button()->isAnimating()))
            return true;
    return false;
}

void QVideoLayerActions::render()
{
    QMutexLocker lock(m_display->mutex());
    m_changed = false;
    m_drawnMarks = dragMarks();
    if (m_drawnMarks.shown) {
        if (m_dots.isEmpty())
            updateCells();
        Q_ASSERTL(!m_dots.isEmpty());
        m_renderer->setPoints(m_dots);
        m_renderer->drawPoints(Qt::black);
        if (m_drawnMarks.target) {
            const int n = m_draggedButton ? m_draggedButton->style() + 1 : 1;
            const QRectF target(m_targetCell.x() * m_cellWidth, m_targetCell.y() * m_cellHeight, m_cellWidth * n,
                                m_cellHeight);
            m_renderer->fillRect(target, m_drawnMarks.placeable ? QColor(0, 0, 0, 196) : QColor(255, 0, 0, 60));
        }
    }
    for (QActionVideoButton* b : qAsConst(m_actions))
        if (m_started.contains(b)) {
            b->button()->render();
            b->setFaceShown();
        }
}

void QVideoLayerActions::stop()
{
    QMutexLocker lock(m_display->mutex());
    for (QActionVideoButton* b : qAsConst(m_actions))
        b->release();
    for (QActionVideoButton* b : qAsConst(m_toRelease))
        b->release();
    m_toRelease.clear();
    m_toPlace.clear();
    m_started.clear();
    m_releaseTask.reset();
    m_placeTask.reset();
    m_running = false;
    m_videoThread = nullptr;
}
