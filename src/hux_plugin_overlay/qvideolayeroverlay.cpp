#include "qvideolayeroverlay.h"

#include "app/qhuxfiledialog.h"
#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/videorendererglinterface.h"
#include "qoverlayimagestore.h"

#include <QtCore/QMutexLocker>
#include <QtWidgets/QAction>

QVideoLayerOverlay::QVideoLayerOverlay(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display,
    QSharedPointer<QOverlayImageStore> store)
    : m_app(app)
    , m_widget(widget)
    , m_display(display)
    , m_store(std::move(store))
{
}

QVideoLayerOverlay::~QVideoLayerOverlay() { releaseAll(); }

void QVideoLayerOverlay::releaseAll()
{
    for (AreaEntry& entry : m_areas)
        m_toRelease << entry.key;
    m_areas.clear();
    for (const QString& key : m_toRelease)
        m_store->release(key);
    m_toRelease.clear();
}

bool QVideoLayerOverlay::overlaysDisabled() const
{
    VideoDisplayFactoryInterface* video = m_app ? m_app->video() : nullptr;
    return video && video->disableOverlays();
}

QString QVideoLayerOverlay::keyOf(int area) const
{
    VideoDisplayLayoutInterface* layout = m_display ? m_display->displayLayout() : nullptr;
    return layout ? layout->view(area) : QString();
}

void QVideoLayerOverlay::markDirty(int area)
{
    if (area >= 0 && size_t(area) < m_areas.size())
        m_areas[size_t(area)].dirty = true;
}

QList<QAction*> QVideoLayerOverlay::actions(const QPoint&, int area)
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (!admin || !admin->isLoggedIn() || !m_display || !m_display->hasVideoChannel(area))
        return {};
    IconManagerInterface* icons = m_app->icons();
    auto* set = new QAction(icons ? icons->icon(QStringLiteral("snapshot")) : QIcon(), tr("Set overlay image"), nullptr);
    connect(set, &QAction::triggered, this, [this, area] { changeOverlayImage(area); });
    auto* remove = new QAction(icons ? icons->icon(QStringLiteral("delete")) : QIcon(), tr("Delete overlay image"), nullptr);
    connect(remove, &QAction::triggered, this, [this, area] { deleteOverlayImage(area); });
    return { set, remove };
}

void QVideoLayerOverlay::changeOverlayImage(int area)
{
    const QString file = QHuxFileDialog::getOpenFileName(
        nullptr, tr("Choose overlay image"), QString(), tr("Images (*.png *.gif *.jpg *.bmp)"));
    if (file.isEmpty() || !m_display)
        return;
    // Display mutex first, then the store's: the order the render path takes them (a late
    // display's once it is back).
    m_display->whenLocked(this, [this, area, file] {
        m_store->setImagePath(keyOf(area), file);
        markDirty(area);
    });
}

void QVideoLayerOverlay::deleteOverlayImage(int area)
{
    if (!m_display)
        return;
    m_display->whenLocked(this, [this, area] {
        m_store->setImagePath(keyOf(area), QString());
        markDirty(area);
    });
}

bool QVideoLayerOverlay::wantsRedraw()
{
    if (overlaysDisabled() != m_drawnDisabled)
        return true;
    for (const AreaEntry& entry : m_areas) {
        if (entry.dirty || (entry.waiting && !m_store->pending(entry.key)))
            return true;
    }
    return false;
}

void QVideoLayerOverlay::render()
{
    m_drawnDisabled = overlaysDisabled();
    if (m_drawnDisabled || !m_display)
        return;
    VideoRendererGlInterface* renderer = m_display->glRenderer();
    for (size_t j = 0; j < m_areas.size(); ++j) {
        AreaEntry& entry = m_areas[j];
        const QRect rect = m_display->areaRect(int(j));
        if (entry.dirty || (entry.waiting && !m_store->pending(entry.key))) {
            entry.dirty = false;
            entry.texture.reset();
            const QString key = keyOf(int(j));
            if (key != entry.key) {
                m_store->retain(key);
                m_store->release(entry.key);
                entry.key = key;
            }
            const QImage picture = m_store->image(key, &entry.waiting);
            if (!picture.isNull() && renderer) {
                const int w = qMin(rect.width(), picture.width());
                const int h = qMin(rect.height(), picture.height());
                if (w > 0 && h > 0)
                    entry.texture.reset(renderer->createTextureRGB(w, h));
                if (entry.texture) {
                    const QImage scaled = picture.size() == QSize(w, h)
                        ? picture
                        : picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                    entry.texture->update(scaled);
                }
            }
        }
        if (entry.texture)
            entry.texture->draw(rect, 1.0);
    }
    for (const QString& key : m_toRelease)
        m_store->release(key);
    m_toRelease.clear();
}

QSize QVideoLayerOverlay::textureSize(int area) const
{
    if (area < 0 || size_t(area) >= m_areas.size() || !m_areas[size_t(area)].texture)
        return QSize();
    return m_areas[size_t(area)].texture->size();
}

void QVideoLayerOverlay::resized()
{
    for (AreaEntry& entry : m_areas)
        entry.dirty = true;
}

void QVideoLayerOverlay::areasChanged()
{
    for (AreaEntry& entry : m_areas)
        m_toRelease << entry.key;
    m_areas.clear();
    m_areas.resize(size_t(m_display ? qMax(0, m_display->areaCount()) : 0));
}

void QVideoLayerOverlay::stop() { releaseAll(); }

QVideoLayerOverlayFactory::QVideoLayerOverlayFactory(QSharedPointer<QOverlayImageStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
{
}

VideoLayerInterface* QVideoLayerOverlayFactory::create(
    HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
{
    if (!widget)
        return nullptr;
    return new QVideoLayerOverlay(app, widget, display, m_store);
}
