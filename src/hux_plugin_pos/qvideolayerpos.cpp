#include "qvideolayerpos.h"
#include "dialogs/qmodalloops.h"

#include "ifapp.h"
#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/videorendererglinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qposoverlaysettingsdialog.h"
#include "tasks/qcorefunction.h"

#include <QtCore/QMutexLocker>
#include <QtWidgets/QAction>
#include <QtWidgets/QDialog>

#include <cmath>

namespace {

struct TextSize
{
    int lineHeight;
    int pixelSize;
};
constexpr TextSize textSizes[4] = { { 12, 8 }, { 16, 12 }, { 22, 16 }, { 28, 22 } };
constexpr double layoutFactors[3] = { 0.7, 0.38, 0.32 };
const QRectF defaultRects[4] = { QRectF(0.6, 0.1, 0.4, 0.8), QRectF(0.0, 0.1, 0.4, 0.8),
    QRectF(0.3, 0.0, 0.4, 0.4), QRectF(0.3, 0.6, 0.4, 0.4) };

QVideoLayerPos::DialogRunner& dialogRunner()
{
    static QVideoLayerPos::DialogRunner runner;
    return runner;
}

} // namespace

QVideoLayerPos::QVideoLayerPos(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display, int metaId)
    : m_app(app)
    , m_widget(widget)
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_display(display)
    , m_metaId(metaId)
{
    Q_ASSERTL(m_metaId >= IfFrameMeta::POS1 && m_metaId <= IfFrameMeta::POS4);
    for (int i = 0; i < 4; ++i) {
        m_fonts[i] = QFont(QStringLiteral("Consolas"));
        m_fonts[i].setPixelSize(textSizes[i].pixelSize);
    }
}

QVideoLayerPos::~QVideoLayerPos() { cancelTasks(); }

void QVideoLayerPos::setDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }

int QVideoLayerPos::lineHeight(int sizeIndex) { return textSizes[qBound(0, sizeIndex, 3)].lineHeight; }

int QVideoLayerPos::sizeIndex(int areaHeight)
{
    return areaHeight > 900 ? 3 : areaHeight > 600 ? 2 : areaHeight > 300 ? 1 : 0;
}

bool QVideoLayerPos::overlaysDisabled() const
{
    VideoDisplayFactoryInterface* video = m_app ? m_app->video() : nullptr;
    return video && video->disableOverlays();
}

QList<QAction*> QVideoLayerPos::actions(const QPoint&, int area)
{
    // The meta kind is fixed and the areas are the display's published copy: no mutex.
    if (!m_display)
        return {};
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (!admin || !admin->isLoggedIn() || m_metaId != IfFrameMeta::POS1 || !m_display->hasVideoChannel(area))
        return {};
    m_menuArea = area;
    IconManagerInterface* icons = m_app->icons();
    auto* action = new QAction(icons ? icons->icon(QStringLiteral("pos")) : QIcon(), tr("POS video text overlay"), nullptr);
    Q_VERIFY(connect(action, SIGNAL(triggered()), this, SLOT(changeOverlaySettings())));
    return { action };
}

void QVideoLayerPos::changeOverlaySettings()
{
    // The dialog runs without the mutex; its result reaches the video thread's queue under it (a late
    // display's once it is back).
    if (!m_display)
        return;
    const int area = m_menuArea;
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (area != -1 && m_display->hasVideoChannel(area) && views) {
        const QString channel = m_display->areaName(area);
        QContextData params = m_display->params();
        params.insert(QStringLiteral("videoChannel"), channel);
        QWidget* view = views->createView(m_widget, QStringLiteral("PosOverlaySettingsDialog"), nullptr, nullptr, params);
        if (auto* dialog = qobject_cast<QDialog*>(view)) {
            const int result = dialogRunner() ? dialogRunner()(dialog) : QModalLoops::execDialog(dialog);
            auto* settingsDialog = qobject_cast<QPosOverlaySettingsDialog*>(dialog);
            // The channel's store answers later; the video thread takes the stored copy now, so the
            // next paint shows it.
            const QIfPtr<IfPosOverlaySettings> stored
                = result == QDialog::Accepted && settingsDialog ? settingsDialog->storedSettings() : QIfPtr<IfPosOverlaySettings>();
            if (result == QDialog::Accepted)
                m_display->whenLocked(this, [this, channel, stored, area] {
                    if (!m_queue)
                        return;
                    if (stored)
                        queueTask(new QCoreFunctionTask2<QVideoLayerPos, QString, QIfPtr<IfPosOverlaySettings>>(
                            this, &QVideoLayerPos::applySettings, channel, stored));
                    else
                        queueTask(new QCoreFunctionTask1<QVideoLayerPos, int>(this, &QVideoLayerPos::loadSettings, area));
                });
        }
        if (view)
            view->deleteLater();
    }
    m_menuArea = -1;
}

void QVideoLayerPos::queueTask(IfTaskCancellable* task)
{
    QIfPtr<IfTaskCancellable> held(task);
    m_tasks.push_back(held);
    if (!m_queue->invoke(task))
        task->cancel();
}

void QVideoLayerPos::cancelTasks()
{
    for (const QIfPtr<IfTaskCancellable>& task : m_tasks)
        task->cancel();
    m_tasks.clear();
}

void QVideoLayerPos::start(IfTaskScheduler* videoThread)
{
    m_queue = videoThread;
    m_defaultRect = defaultRects[qBound(0, m_metaId, 3)];
}

void QVideoLayerPos::frame(int area, IfFrame* frame)
{
    if (area < 0 || size_t(area) >= m_areas.size())
        return;
    AreaEntry& entry = m_areas[size_t(area)];
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    IfPosMetaMsg* receipt = nullptr;
    if (!meta || !meta->queryExData(m_metaId, IfPosMetaMsg::IID, reinterpret_cast<void**>(&receipt)))
        receipt = nullptr;
    QIfPtr<IfPosMetaMsg> held = QIfPtr<IfPosMetaMsg>::adopt(receipt);
    if (held != entry.receipt) {
        entry.receipt = held;
        entry.dirty = true;
    }
}

bool QVideoLayerPos::wantsRedraw()
{
    if (overlaysDisabled() != m_drawnDisabled)
        return true;
    for (const AreaEntry& entry : m_areas)
        if (entry.dirty && entry.receipt && entry.settings)
            return true;
    return false;
}

QStringList QVideoLayerPos::fittingLines(const QStringList& lines, int blockHeight, int sizeIndex, int maxChars)
{
    const int capacity = qMax(0, blockHeight / lineHeight(sizeIndex));
    const int first = qMax(0, lines.size() - capacity);
    QStringList shown;
    shown.reserve(lines.size() - first);
    for (int i = first; i < lines.size(); ++i)
        shown << (lines[i].size() > maxChars ? lines[i].left(qMax(0, maxChars)) : lines[i]);
    return shown;
}

void QVideoLayerPos::render()
{
    m_drawnDisabled = overlaysDisabled();
    if (m_drawnDisabled || !m_display || !m_renderer)
        return;
    const int slot = qBound(0, m_metaId, 3);
    const QList<int> drawn = m_display->visibleAreas();
    for (int area : drawn) {
        if (area < 0 || size_t(area) >= m_areas.size())
            continue;
        AreaEntry& entry = m_areas[size_t(area)];
        if (!entry.receipt || !entry.settings)
            continue;
        const QRect rect = m_display->areaRect(area);
        const int W = rect.width();
        const int H = rect.height();
        const QPosOverlayData& settings = entry.settings->data();
        const QSize minimum = m_minSizes[qBound(0, settings.maxLayout, 2)];
        if (!(W > minimum.width() && H > minimum.height()))
            continue;
        const QPosOverlayRect& placed = settings.rects[slot];
        const QRectF r = placed.x == 0 && placed.y == 0 && placed.width == 0 && placed.height == 0
            ? m_defaultRect
            : QRectF(placed.x / 100.0, placed.y / 100.0, placed.width / 100.0, placed.height / 100.0);
        // Stored settings are outside input: a block is never larger than its area.
        const int w = int(qBound(-1.0, std::trunc(W * r.width()), double(W)));
        const int h = int(qBound(-1.0, std::trunc(H * r.height()), double(H)));
        if (w <= 0 || h <= 0)
            continue;
        if (!entry.texture || entry.texture->size() != QSize(w, h)) {
            entry.texture.reset(m_renderer->createTextureRGB(w, h));
            entry.block.clear();
            entry.dirty = true;
            if (!entry.texture)
                continue;
        }
        if (entry.dirty) {
            const int index = sizeIndex(H);
            const QStringList lines = fittingLines(entry.receipt->data().lines, h, index, w);
            const QPosOverlayColor& c = placed.color;
            QPosReceiptBlock::Style style;
            style.size = QSize(w, h);
            style.font = m_fonts[index];
            style.lineHeight = lineHeight(index);
            style.colour = QColor(qBound(0, c.r, 255), qBound(0, c.g, 255), qBound(0, c.b, 255));
            style.transparency = settings.transparency;
            // A new receipt that shows the same lines in the same style keeps the texture.
            if (entry.block.changes(style, lines)) {
                Q_VERIFY(entry.texture->update(entry.block.paint(style, lines)));
                ++m_paints;
            }
            entry.dirty = false;
        }
        const double x = qBound(-1e6, std::trunc(W * r.x()), 1e6);
        const double y = qBound(-1e6, std::trunc(H * r.y()), 1e6);
        entry.texture->draw(QPoint(rect.left() + int(x), rect.top() + int(y)), 1.0);
    }
}

void QVideoLayerPos::resized()
{
    for (AreaEntry& entry : m_areas)
        entry.dirty = true;
    // The display's size: the extent of its areas.
    QRect extent;
    const int count = m_display ? m_display->areaCount() : 0;
    for (int i = 0; i < count; ++i)
        extent |= m_display->areaRect(i);
    for (int i = 0; i < 3; ++i)
        m_minSizes[i] = QSize(qRound(extent.width() * layoutFactors[i]), qRound(extent.height() * layoutFactors[i]));
}

void QVideoLayerPos::areasChanged()
{
    m_areas.clear();
    m_areas.resize(size_t(m_display ? qMax(0, m_display->areaCount()) : 0));
    for (size_t i = 0; i < m_areas.size(); ++i)
        loadSettings(int(i));
}

bool QVideoLayerPos::loadSettings(int area)
{
    if (area < 0 || size_t(area) >= m_areas.size() || !m_display)
        return false;
    IfVideoChannel* channel = nullptr;
    if (!m_display->videoChannel(area, &channel) || !channel)
        return false;
    const QIfPtr<IfVideoChannel> held = QIfPtr<IfVideoChannel>::adopt(channel);
    AreaEntry& entry = m_areas[size_t(area)];
    IfPosOverlaySettings* settings = nullptr;
    if (!channel->data(&settings))
        settings = nullptr;
    QIfPtr<IfPosOverlaySettings> loaded = QIfPtr<IfPosOverlaySettings>::adopt(settings);
    // New settings show at the next paint.
    if (loaded != entry.settings)
        entry.dirty = true;
    entry.settings = loaded;
    return bool(loaded);
}

bool QVideoLayerPos::applySettings(QString channel, QIfPtr<IfPosOverlaySettings> settings)
{
    if (!m_display || !settings)
        return false;
    bool applied = false;
    for (size_t i = 0; i < m_areas.size(); ++i) {
        if (m_display->areaName(int(i)) != channel)
            continue;
        m_areas[i].settings = settings;
        m_areas[i].dirty = true;
        applied = true;
    }
    return applied;
}

int QVideoLayerPos::bandsPainted() const
{
    int n = 0;
    for (const AreaEntry& entry : m_areas)
        n += entry.block.bandsPainted();
    return n;
}

int QVideoLayerPos::wholePaints() const
{
    int n = 0;
    for (const AreaEntry& entry : m_areas)
        n += entry.block.wholePaints();
    return n;
}

QSize QVideoLayerPos::textureSize(int area) const
{
    if (area < 0 || size_t(area) >= m_areas.size() || !m_areas[size_t(area)].texture)
        return QSize();
    return m_areas[size_t(area)].texture->size();
}

void QVideoLayerPos::stop()
{
    m_areas.clear();
    cancelTasks();
    m_queue = nullptr;
}
