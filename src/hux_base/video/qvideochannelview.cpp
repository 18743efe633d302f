#include "video/qvideochannelview.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "views/qbuiltinviews.h"
#include "qcallback.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qgenericviewfactory.h"
#include "video/qvideochannelviewprocess.h"
#include "video/qvideochannelviewrules.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextOption>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

namespace {

constexpr int MaskCells = QVideoChannelViewRules::MaskCells;
constexpr int MaskBytes = MaskCells * MaskCells;

} // namespace

QVideoChannelView::QVideoChannelView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& parameters, QWidget* parent)
    : QViewWidget(app, viewName, localSettings, globalSettings, parameters, parent)
{
    // No Qt::WA_PaintOnScreen: under X11 such a widget shows nothing on the screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < int(m_streamActions.size()); ++i) {
        m_streamActions[i] = new QAction(tr("Stream%1").arg(i + 1), this);
        m_streamActions[i]->setCheckable(true);
    }
    if (m_globalSettings)
        loadSettings();
    else
        m_streamActions[2]->setChecked(true);
    if (auto* current = dynamic_cast<QObject*>(m_app ? m_app->current() : nullptr))
        connect(current, SIGNAL(videoChannelChanged()), this, SLOT(onCurrentVideoChanged()));
    setVideoChannel(m_context.channelName(viewName));
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const bool selected = current && !m_name.isEmpty() && m_name == current->videoChannel();
    if (selected != m_selected) {
        m_selected = selected;
        composePicture();
    }
}

QVideoChannelView::~QVideoChannelView()
{
    setVideoChannel(QString());
    if (m_globalSettings && m_globalSettings->hasPendingChanges())
        m_globalSettings->save();
}

QAction* QVideoChannelView::streamAction(int index) const
{
    return index >= 0 && index < int(m_streamActions.size()) ? m_streamActions[index] : nullptr;
}

int QVideoChannelView::streamCount() const { return m_channel ? m_channel->streamCount() : 0; }

int QVideoChannelView::limitedStream(int stream) const { return qMax(0, qMin(stream, streamCount() - 1)); }

void QVideoChannelView::checkStreamEntry(int stream, bool on)
{
    if (QAction* action = streamAction(stream))
        action->setChecked(on);
}

void QVideoChannelView::setVideoChannel(const QString& newName)
{
    if (newName == m_name)
        return;
    delete m_connectedCallback;
    m_connectedCallback = nullptr;
    m_name = newName;
    if (m_process) {
        m_process->deactivate();
        m_process->detach();
        m_process->release();
        m_process = nullptr;
    }
    if (m_channel) {
        m_channel->release();
        m_channel = nullptr;
    }
    m_videoPixmap = QPixmap();
    m_picture = QPixmap();
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!m_name.isEmpty() && core && core->objects() && core->objects()->object(m_name, &m_channel)
        && m_channel) {
        m_process = new QVideoChannelViewProcess(this, core, m_name);
        m_process->addRef();
        m_connectedCallback = new QCallback(
            this, SLOT(onVideoConnected()), m_channel->connectionNotify(), m_app->log(), 1000);
        m_process->activate(limitedStream(m_stream), width(), height());
        onVideoConnected();
        onCurrentVideoChanged();
    } else {
        m_channel = nullptr;
    }
    update();
}

void QVideoChannelView::setStream(int stream)
{
    checkStreamEntry(m_stream, false);
    if (m_process)
        m_process->deactivate();
    m_stream = stream;
    setModified();
    // A channel without streams gives -1, which names no stream.
    if (m_process && m_channel)
        m_process->activate(qMin(stream, streamCount() - 1), width(), height());
}

void QVideoChannelView::onCurrentVideoChanged()
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const bool selected = current && m_name == current->videoChannel();
    if (selected == m_selected)
        return;
    m_selected = selected;
    composePicture();
}

void QVideoChannelView::onVideoConnected()
{
    if (!m_channel || !m_channel->isConnected())
        return;
    setStream(m_stream);
    checkStreamEntry(m_stream, true);
}

void QVideoChannelView::setMask(const QByteArray& mask)
{
    m_mask = mask;
    if (m_mask.isEmpty() || QVideoChannelViewRules::allZero(m_mask))
        m_mask.clear();
    composePicture();
}

void QVideoChannelView::setOverlayRect(const QRect& rect)
{
    if (rect == m_overlayRect)
        return;
    m_overlayRect = rect;
    composePicture();
}

bool QVideoChannelView::save(GlobalSettingsInterface* settings)
{
    if (!settings || !settings->lockForWrite())
        return false;
    settings->setValue(QStringLiteral("stream"), m_stream);
    return settings->commit();
}

void QVideoChannelView::load(GlobalSettingsInterface* settings)
{
    if (!settings)
        return;
    m_stream = settings->value(QStringLiteral("stream"), 2).toInt();
    settings->setValid();
    for (QAction* action : m_streamActions)
        action->setChecked(false);
    checkStreamEntry(m_stream, true);
}

QString QVideoChannelView::statisticsText(
    int stream, int width, int height, int codec, int fps, qint64 bytesPerSecond)
{
    return QVideoChannelViewRules::statisticsText(stream, width, height, codec, fps, bytesPerSecond);
}

QRect QVideoChannelView::overlayPixelRect(const QRect& overlay, const QSize& picture)
{
    return QVideoChannelViewRules::overlayPixelRect(overlay, picture);
}

QRect QVideoChannelView::movedOverlay(const QRect& start, const QPoint& distance, const QSize& picture)
{
    return QVideoChannelViewRules::movedOverlay(start, distance, picture);
}

QPoint QVideoChannelView::maskCellAt(const QPoint& pos, const QSize& widget)
{
    return QVideoChannelViewRules::maskCellAt(pos, widget);
}

QByteArray QVideoChannelView::maskWithCells(const QByteArray& mask, const QRect& cells, char value)
{
    return QVideoChannelViewRules::maskWithCells(mask, cells, value);
}

QRect QVideoChannelView::overlayPixels() const { return overlayPixelRect(m_overlayRect, m_picture.size()); }

void QVideoChannelView::composePicture()
{
    m_picture = m_videoPixmap;
    if (!m_picture.isNull()) {
        QPainter painter(&m_picture);
        const int w = m_picture.width();
        const int h = m_picture.height();
        if (m_mask.size() == MaskBytes) {
            QImage cells(MaskCells, MaskCells, QImage::Format_ARGB32);
            cells.fill(Qt::transparent);
            for (int i = 0; i < MaskBytes; ++i) {
                if (m_mask.at(i) != 0)
                    cells.setPixelColor(i % MaskCells, i / MaskCells, QColor(85, 51, 51, 221));
            }
            painter.drawImage(m_picture.rect(), cells);
        }
        if (m_showInfo && m_process) {
            int width = 0;
            int height = 0;
            int codec = 0;
            int fps = 0;
            qint64 bytesPerSecond = 0;
            m_process->statistics(&width, &height, &codec, &fps, &bytesPerSecond);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(QRect(10, h - 20, w - 1, h - 1)),
                statisticsText(m_stream, width, height, codec, fps, bytesPerSecond), QTextOption());
        }
        if (m_showSelected && m_selected) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(
                QPen(QBrush(QColor(255, 0, 0, 255)), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawRect(m_picture.rect());
        }
        if (!m_overlayRect.isEmpty())
            painter.fillRect(overlayPixels(), QColor(255, 51, 51, 221));
    }
    update();
}

bool QVideoChannelView::event(QEvent* event)
{
    if (event->type() != QEvent::MaxUser || !m_process)
        return QViewWidget::event(event);
    const QImage image = m_process->takeReadyImage();
    if (!image.isNull()) {
        m_videoPixmap = QPixmap::fromImage(image).scaled(
            width(), height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_process->returnImage(image);
        composePicture();
    }
    return true;
}

void QVideoChannelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawPixmap(rect(), m_picture);
}

void QVideoChannelView::resizeEvent(QResizeEvent* event)
{
    QViewWidget::resizeEvent(event);
    if (m_process)
        m_process->setPreferredSize(width(), height());
}

void QVideoChannelView::showEvent(QShowEvent* event)
{
    QViewWidget::showEvent(event);
    if (m_process && m_channel) {
        m_process->deactivate();
        m_process->activate(qMin(m_stream, streamCount() - 1), width(), height());
    }
}

void QVideoChannelView::hideEvent(QHideEvent* event)
{
    QViewWidget::hideEvent(event);
    if (m_process)
        m_process->deactivate();
}

QList<QAction*> QVideoChannelView::menuActions() const
{
    QList<QAction*> actions;
    const int count = qMin(streamCount(), int(m_streamActions.size()));
    for (int i = 0; i < count; ++i)
        actions << m_streamActions[i];
    return actions;
}

void QVideoChannelView::streamChosen(QAction* chosen)
{
    const int index = chosen
        ? int(std::find(m_streamActions.begin(), m_streamActions.end(), chosen) - m_streamActions.begin())
        : -1;
    if (index >= 0 && index < int(m_streamActions.size()) && index != m_stream)
        setStream(index);
    if (QAction* action = streamAction(m_stream)) {
        if (!action->isChecked())
            action->setChecked(true);
    }
}

void QVideoChannelView::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->addActions(menuActions());
    QAction* chosen = QModalLoops::execMenu(menu, event->globalPos());
    streamChosen(chosen);
    delete menu;
}

QPoint QVideoChannelView::cellAt(const QPoint& pos) const { return maskCellAt(pos, size()); }

void QVideoChannelView::updateMaskSelection(const QMouseEvent* event)
{
    m_maskRect.setBottomRight(cellAt(event->pos()));
    m_mask = m_savedMask;
    m_mask = maskWithCells(m_mask, m_maskRect, event->modifiers() == Qt::ControlModifier ? 0 : 1);
    composePicture();
}

void QVideoChannelView::moveOverlay(const QPoint& pos)
{
    m_overlayRect
        = movedOverlay(m_overlayStart, pos - m_pressPos, m_picture.isNull() ? QSize() : m_picture.size());
    composePicture();
}

void QVideoChannelView::mousePressEvent(QMouseEvent* event)
{
    // Any button makes this the current camera; the service's signal comes back as the selection.
    if (CurrentItemInterface* current = m_app ? m_app->current() : nullptr)
        current->setVideoChannel(m_name);
    if (m_maskEnabled) {
        m_maskDragging = true;
        m_savedMask = m_mask;
        const QPoint cell = cellAt(event->pos());
        m_maskRect = QRect(cell, cell);
        updateMaskSelection(event);
    }
    if (!m_overlayRect.isEmpty() && overlayPixels().contains(event->pos())) {
        m_overlayDragging = true;
        m_overlayStart = m_overlayRect;
        m_pressPos = event->pos();
    }
}

void QVideoChannelView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_maskDragging)
        updateMaskSelection(event);
    if (m_overlayDragging)
        moveOverlay(event->pos());
}

void QVideoChannelView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_maskDragging) {
        updateMaskSelection(event);
        m_maskDragging = false;
        m_maskRect = QRect();
        m_savedMask.clear();
    }
    if (m_overlayDragging) {
        moveOverlay(event->pos());
        m_overlayDragging = false;
        m_overlayStart = QRect();
        m_pressPos = QPoint(0, 0);
    }
}

ViewFactoryInterface* QVideoChannelView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QVideoChannelView>(root, flags);
}

void QVideoChannelView::addMakers(QVector<QBuiltInViewRow>& rows)
{
    for (QBuiltInViewRow& row : rows) {
        if (QLatin1String(row.name) == QLatin1String("video"))
            row.maker = QVideoChannelView::factory;
        if (QLatin1String(row.name) == QLatin1String("VideoStream"))
            row.maker = QVideoChannelStreamView::factory;
    }
}

QVideoChannelStreamView::QVideoChannelStreamView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& parameters, QWidget* parent)
    : QTabWidget(parent)
    , m_app(app)
    , m_params(parameters)
    , m_name(viewName.section(QLatin1Char('.'), 1))
{
    // The tab views keep no state of this view's.
    delete localSettings;
    delete globalSettings;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects() && core->objects()->object(m_name, &m_channel) && m_channel) {
        m_stateCallback = new QCoreCallback(m_app->guiThread());
        m_stateCallback->connectEmpty(
            m_channel->connectionNotify(), this, &QVideoChannelStreamView::refreshTabs);
        refreshTabs();
    } else {
        m_channel = nullptr;
    }
}

QVideoChannelStreamView::~QVideoChannelStreamView()
{
    delete m_stateCallback;
    m_stateCallback = nullptr;
    deleteTabs();
    if (m_channel)
        m_channel->release();
}

void QVideoChannelStreamView::deleteTabs()
{
    for (QWidget*& view : m_tabViews) {
        delete view;
        view = nullptr;
    }
}

void QVideoChannelStreamView::refreshTabs()
{
    if (!m_channel || !m_channel->isConnected()) {
        deleteTabs();
        return;
    }
    int n = m_channel->streamCount();
    if (n == count())
        return;
    deleteTabs();
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    n = qMin(n, int(m_tabViews.size()));
    for (int i = 0; views && i < n; ++i) {
        QWidget* view = views->createView(this, m_name, nullptr, nullptr, m_params);
        if (!view)
            continue;
        view->setProperty("showInfo", true);
        view->setProperty("showSelected", false);
        view->setProperty("stream", i);
        addTab(view, tr("Stream %1").arg(i + 1));
        m_tabViews[i] = view;
    }
}

ViewFactoryInterface* QVideoChannelStreamView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QVideoChannelStreamView>(root, flags);
}
